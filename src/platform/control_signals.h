#pragma once

#include <cstdint>

namespace varimux::platform {

// Control types, numbered as Windows numbers them.
enum ControlType : std::uint32_t {
    ctrlCEvent = 0,
    ctrlBreakEvent = 1,
    ctrlCloseEvent = 2,
    ctrlLogoffEvent = 5,
    ctrlShutdownEvent = 6,
};

// Returns true when the signal was handled and Varimux goes on; false lets the
// system's default handling end the process.
using ControlHandler = bool (*)(std::uint32_t type);

// Called before any other thread exists; the handler stays for the process's life.
void installControlHandler(ControlHandler handler);

// Sends the signal to every process of the group.
void sendControlSignal(std::uint32_t type, std::uint32_t processGroupId);

}  // namespace varimux::platform
