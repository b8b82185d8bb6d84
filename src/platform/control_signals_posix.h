#pragma once

#include <csignal>

#include "platform/control_signals.h"

namespace varimux::platform {

struct SignalType {
    int signal;
    ControlType type;
    const char* name;
};

// Ctrl+C, Ctrl+\ (the terminal's break), the terminal hanging up, a request to end, and
// job control: Ctrl+Z, a background job's read and write of its terminal, and the
// continuation after a stop.
inline constexpr SignalType signalTypes[] = {
    {SIGINT, ControlType::ctrlC, "SIGINT"},
    {SIGQUIT, ControlType::ctrlBreak, "SIGQUIT"},
    {SIGHUP, ControlType::close, "SIGHUP"},
    {SIGTERM, ControlType::shutdown, "SIGTERM"},
    {SIGTSTP, ControlType::suspend, "SIGTSTP"},
    {SIGTTIN, ControlType::suspendForInput, "SIGTTIN"},
    {SIGTTOU, ControlType::suspendForOutput, "SIGTTOU"},
    {SIGCONT, ControlType::resume, "SIGCONT"},
};

ControlType controlTypeOfSignal(int signal);

}  // namespace varimux::platform
