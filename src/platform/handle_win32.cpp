/*
 * Closes a Varimux Handle as the Windows HANDLE it holds.
 */
#include "platform/handle_win32.h"

namespace varimux::platform {

void closeHandle(Handle handle) {
    ::CloseHandle(toWin32(handle));
}

}  // namespace varimux::platform
