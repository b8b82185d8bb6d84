#pragma once

#include <string>
#include <string_view>

namespace varimux {

class Log;

// The kept lines of a text file, each with one LF: trimmed, without blank lines and
// without lines that begin with ";". Empty when the name is empty or the file does not
// open; both the attempt and a failure are logged. Reading stops, logged, before the
// text grows past maxSize bytes.
std::string readFileAction(const std::string& name, std::size_t maxSize, Log& log);

// Copies the file named by token 3 of text to the name in token 2, replacing it; a
// failure is logged.
void copyFileAction(std::string_view text, Log& log);

}  // namespace varimux
