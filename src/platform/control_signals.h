#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

namespace varimux::platform {

// The control events Varimux takes: Ctrl+C, Ctrl+Break, its console or terminal closing,
// the user logging off, the system shutting down, and where the system has job control, a
// stop asked for (Ctrl+Z) and the continuation after it; unknown stands for an event the
// system may send that has no name here.
enum class ControlType { ctrlC, ctrlBreak, close, logoff, shutdown, suspend, resume, unknown };

// An event as it arrived: what it asks, and the process that sent it (0 where the system
// does not tell, or a terminal's keys sent it).
struct ControlEvent {
    ControlType type;
    std::uint32_t sender = 0;
};

// Returns true when the event was handled and Varimux goes on; false lets the system's
// default handling take the process: it ends, or, for a suspend, stops until continued.
using ControlHandler = std::function<bool(const ControlEvent& event)>;

// The handler is called, one event at a time, from the installation's start until it
// goes; its destructor waits for a call under way and ends the thread that makes the
// calls, so nothing the handler uses is touched after that. One installation at a time,
// made and started before any other thread exists.
class ControlHandlerInstallation {
  public:
    explicit ControlHandlerInstallation(ControlHandler handler);
    ~ControlHandlerInstallation();
    // The system's reason when the signals cannot be taken; they keep their default
    // actions then.
    std::error_code start();
    ControlHandlerInstallation(const ControlHandlerInstallation&) = delete;
    ControlHandlerInstallation& operator=(const ControlHandlerInstallation&) = delete;

  private:
    ControlHandler handler;
#ifdef _WIN32
    static int __stdcall route(unsigned long type);
#else
    void run();
    std::thread waiter;  // takes the signals and calls the handler
#endif
};

// Sends the event to every process of the group.
void sendControlSignal(ControlType type, std::uint32_t processGroupId);

// The exit status of a process that the event ended.
int exitStatusAfter(ControlType type);

// The event's name as the system's users know it: the signal's (SIGTERM) on POSIX, the
// console event's (CTRL-C, CLOSE) on Windows.
std::string controlTypeName(ControlType type);

}  // namespace varimux::platform
