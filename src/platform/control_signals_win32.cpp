#include <windows.h>

#include "platform/control_signals.h"

namespace varimux::platform {

void sendControlSignal(ControlType type, std::uint32_t processGroupId) {
    // Only the keyboard's events can be sent to a process group.
    if (type != ControlType::ctrlC && type != ControlType::ctrlBreak) return;
    ::GenerateConsoleCtrlEvent(type == ControlType::ctrlC ? CTRL_C_EVENT : CTRL_BREAK_EVENT,
                               processGroupId);
}

std::string controlTypeName(ControlType type) {
    switch (type) {
        case ControlType::ctrlC:
            return "CTRL-C";
        case ControlType::ctrlBreak:
            return "BREAK";
        case ControlType::close:
            return "CLOSE";
        case ControlType::logoff:
            return "LOGOFF";
        case ControlType::shutdown:
            return "SHUTDOWN";
        case ControlType::suspend:
        case ControlType::suspendForInput:
        case ControlType::suspendForOutput:
        case ControlType::resume:
        case ControlType::unknown:
            break;
    }
    return "unknown";
}

int signalOf(ControlType) {
    return 0;
}

int exitStatusAfter(ControlType) {
    // What Windows gives a console process that a control event ended.
    return static_cast<int>(STATUS_CONTROL_C_EXIT);
}

}  // namespace varimux::platform
