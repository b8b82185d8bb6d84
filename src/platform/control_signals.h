#pragma once

#include <cstdint>
#include <functional>
#include <system_error>
#include <thread>

namespace varimux::platform {

// The control events Varimux takes: Ctrl+C, Ctrl+Break, its console or terminal closing,
// the user logging off, the system shutting down; unknown stands for an event the
// system may send that has no name here.
enum class ControlType { ctrlC, ctrlBreak, close, logoff, shutdown, unknown };

// Returns true when the signal was handled and Varimux goes on; false lets the
// system's default handling end the process.
using ControlHandler = std::function<bool(ControlType type)>;

// The handler is called, one signal at a time, from the installation's start until it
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

// Sends the signal to every process of the group.
void sendControlSignal(ControlType type, std::uint32_t processGroupId);

// The exit status of a process that the signal ended.
int exitStatusAfter(ControlType type);

}  // namespace varimux::platform
