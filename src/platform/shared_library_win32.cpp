#include <windows.h>

#include "platform/shared_library.h"

namespace varimux::platform {

SharedLibrary SharedLibrary::load(const char* name) {
    SharedLibrary loaded;
    loaded.library = ::LoadLibraryA(name);
    return loaded;
}

void* SharedLibrary::symbol(const char* name) const {
    if (library == nullptr) return nullptr;
    // A function's address, which the caller casts back to the function's own type.
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace varimux::platform
