#include "platform/control_signals_posix.h"

#include <csignal>

#include "platform/control_signals.h"

namespace varimux::platform {

ControlType controlTypeOfSignal(int signal) {
    for (const SignalType& entry : signalTypes) {
        if (entry.signal == signal) return entry.type;
    }
    return ControlType::unknown;
}

void sendControlSignal(ControlType type, std::uint32_t processGroupId) {
    // The server has no terminal, so its group counts as orphaned, and the system throws
    // away a stop whose default would stop it: only SIGSTOP stops such a group.
    const bool stop = type == ControlType::suspend || type == ControlType::suspendForInput ||
                      type == ControlType::suspendForOutput;
    const int signal = stop ? SIGSTOP : signalOf(type);
    if (signal != 0) ::killpg(static_cast<pid_t>(processGroupId), signal);
}

int signalOf(ControlType type) {
    for (const SignalType& entry : signalTypes) {
        if (entry.type == type) return entry.signal;
    }
    return 0;
}

int exitStatusAfter(ControlType type) {
    const int signal = signalOf(type);
    return signal != 0 ? 128 + signal : 1;
}

std::string controlTypeName(ControlType type) {
    for (const SignalType& entry : signalTypes) {
        if (entry.type == type) return entry.name;
    }
    return "unknown";
}

}  // namespace varimux::platform
