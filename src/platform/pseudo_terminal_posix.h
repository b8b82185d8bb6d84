#pragma once

#include <memory>
#include <string>
#include <system_error>

#include "platform/cancellable_write.h"
#include "platform/handle.h"
#include "platform/pseudo_terminal.h"

namespace varimux::platform {

// A terminal made for a server that has yet to start on it: everything Varimux needs to
// serve it is had before the server starts.
struct OpenedTerminal {
    std::error_code error;  // the system's reason when it could not be made
    // The server's side, which the server opens as its controlling terminal.
    std::string deviceName;
    // Varimux's side for the output's reader, which never waits (see CancellableRead).
    OwnedHandle output;
    // Its side for the input, whose writes the terminal feeds (ServerTerminal::writeInput).
    std::shared_ptr<CancellableWrite> input;
    std::shared_ptr<ServerTerminal> terminal;
};

// Sized as Varimux's own terminal when its standard input is one, and following it.
OpenedTerminal openServerTerminal();

}  // namespace varimux::platform
