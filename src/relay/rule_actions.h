#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rules/requested_action.h"

namespace varimux {

class Log;

// What a read of a file gave: its kept lines, and what the log is to say of the read.
struct FileLines {
    std::string text;
    std::vector<std::string> events;
};

// The kept lines of a text file, each with one LF: trimmed, without blank lines and
// without lines that begin with ";". Empty when the name is empty or the file does not
// open; both the attempt and a failure are events. Reading stops, with an event, before
// the text grows past maxSize bytes.
FileLines readFileAction(const std::string& name, std::size_t maxSize);

// Copies the file named by the second name to the first, replacing it: names are what
// follows the word "<copy>", cut at blanks. A failure is logged; false then.
bool copyFileAction(std::string_view names, Log& log);

// The log's entry for an action a rule asked for, when the log shows what was done.
std::string actionEntry(ActionKind kind, std::string_view rest);

}  // namespace varimux
