#pragma once

#include <cstddef>
#include <string>

// The test binary doubles as the server that Varimux starts: run with "--server" it
// plays the server's part instead of running the tests.
int runTestServer(int argc, char** argv);

// The command "flood:<count>" makes the server write lines 0 to count-1 of this kind:
// numbered, LF included, each floodLineLength bytes before its LF, long enough that a
// pipe takes few of them at once.
inline constexpr std::size_t floodLineLength = 300;
std::string floodLine(int number);
