#include "platform/pseudo_terminal.h"

namespace varimux::platform {

// The system's pseudo console (CreatePseudoConsole) draws the server's output anew as
// screen updates, line ends and wraps its own, and reads what it is given as key presses,
// a Ctrl+C among them: no byte would pass as it is.
const bool pseudoTerminalsAvailable = false;

}  // namespace varimux::platform
