/*
 * Exposes the Windows priority class constant for each PriorityClass.
 */
#pragma once

#include <windows.h>

#include "platform/priority.h"

namespace varimux::platform {

DWORD toWin32(PriorityClass priorityClass);

}  // namespace varimux::platform
