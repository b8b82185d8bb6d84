#pragma once

#include <windows.h>

#include "platform/handle.h"

namespace varimux::platform {

inline HANDLE toWin32(Handle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Windows reports "no handle" as NULL from some calls and INVALID_HANDLE_VALUE from
// others; the rest of Varimux knows only noHandle.
inline Handle fromWin32(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return noHandle;
    return reinterpret_cast<Handle>(handle);
}

}  // namespace varimux::platform
