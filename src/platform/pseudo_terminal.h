#pragma once

#include <string_view>

#include "platform/control_signals.h"

namespace varimux::platform {

// True where the system can give a server a terminal that passes every byte unchanged
// both ways; a start that asks for one is refused elsewhere.
extern const bool pseudoTerminalsAvailable;

// The terminal of a server that runs on one of its own (see SpawnRequest::ownTerminal),
// as Varimux holds it once the server has started. It changes no byte: nothing is echoed,
// no CR is added, no data byte signals or erases, and no line is cut short; where the
// server sets modes of its own, it gets the bytes as they are.
class ServerTerminal {
  public:
    virtual ~ServerTerminal() = default;
    // Writes to the server's input as the child's stdinWrite does, fed so that the server
    // reads these bytes exactly; false when the write failed or was cancelled.
    virtual bool writeInput(std::string_view bytes) = 0;
    // The end of the server's input, as the terminal's end of file, after everything
    // written before. Returns at once; a server that reads nothing meanwhile gets it when
    // it has read the rest.
    virtual void endInput() = 0;
    // Ctrl+C and Ctrl+Break as the terminal's interrupt and quit: to its foreground
    // process group. False for any other event, or when the terminal has no such group.
    virtual bool passInterrupt(ControlType type) const = 0;
};

}  // namespace varimux::platform
