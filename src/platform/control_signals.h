#pragma once

#include <cstdint>
#include <string>

namespace varimux::platform {

// The control events Varimux takes: Ctrl+C, Ctrl+Break, its console or terminal closing,
// the user logging off, the system shutting down, and where the system has job control, a
// stop asked for (Ctrl+Z, or a background job's read or write of its terminal) and the
// continuation after it; unknown stands for an event the system may send that has no name
// here.
enum class ControlType {
    ctrlC,
    ctrlBreak,
    close,
    logoff,
    shutdown,
    suspend,
    suspendForInput,
    suspendForOutput,
    resume,
    unknown
};

// An event as it arrived: what it asks, and the process that sent it (0 where the system
// does not tell, or a terminal's keys sent it).
struct ControlEvent {
    ControlType type;
    std::uint32_t sender = 0;
};

// Sends the event to every process of the group.
void sendControlSignal(ControlType type, std::uint32_t processGroupId);

// The exit status of a process that the event ended.
int exitStatusAfter(ControlType type);
// The signal the event is on POSIX; 0 where it is none (Windows).
int signalOf(ControlType type);

// The event's name as the system's users know it: the signal's (SIGTERM) on POSIX, the
// console event's (CTRL-C, CLOSE) on Windows.
std::string controlTypeName(ControlType type);

}  // namespace varimux::platform
