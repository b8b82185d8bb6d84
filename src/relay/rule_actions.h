#pragma once

#include <string_view>

#include "relay/action_table.h"

namespace varimux {

// What the rows of the table of actions do, each given the arguments that follow its word
// on its line.

// "<readfile>": the kept lines of a text file, each with one LF: trimmed, without blank
// lines and without lines that begin with ";". Nothing when the name is empty or the file
// does not open; both the attempt and a failure are events. Reading stops, with an event,
// before the text grows past the context's maxTextSize bytes; a file the memory cannot hold is
// not sent, with an event.
ActionDone readFileAction(std::string_view name, ActionContext& context);

// "<copy>": copies the file named by the second name to the first, replacing it; names
// are cut at blanks. A failure is an event.
ActionDone copyFileAction(std::string_view names, ActionContext& context);

// "<stop>" and "<start>": the server's restart, once the lines decided before have gone.
ActionDone stopServerAction(std::string_view, ActionContext& context);
ActionDone startServerAction(std::string_view, ActionContext& context);

}  // namespace varimux
