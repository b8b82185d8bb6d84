#include <dlfcn.h>

#include "platform/shared_library.h"

namespace varimux::platform {

SharedLibrary SharedLibrary::load(const char* name) {
    SharedLibrary loaded;
    // Bound at once, so a missing function shows here and not in the middle of a scan;
    // local, so its names never stand in for the program's own.
    loaded.library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    return loaded;
}

void* SharedLibrary::symbol(const char* name) const {
    return library == nullptr ? nullptr : ::dlsym(library, name);
}

}  // namespace varimux::platform
