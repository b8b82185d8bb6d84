#pragma once

#include "platform/priority.h"

namespace varimux::platform {

// The nice value that stands for a priority class and a thread priority together:
// the class gives the base, the thread priority moves the thread from it.
int niceForPriority(PriorityClass priorityClass, int threadPriority);

}  // namespace varimux::platform
