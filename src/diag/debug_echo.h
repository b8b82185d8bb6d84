#pragma once

namespace varimux {

// The "Debug" setting read as what the debug console shows. As a mask it names the
// outputs whose lines are shown; exactly one side also shows that side's received
// lines. Any other nonzero value opens the console and shows events only.
enum class DebugEcho : int {
    off = 0,
    clientSide = 1,  // lines written to the client; alone, also each received client line
    serverSide = 2,  // lines written to the server; alone, also each received server line
};

inline constexpr DebugEcho debugEcho(int setting) {
    return static_cast<DebugEcho>(setting);
}

// True when the setting shows the lines of that side's output.
inline constexpr bool showsOutput(DebugEcho setting, DebugEcho side) {
    return (static_cast<int>(setting) & static_cast<int>(side)) != 0;
}

}  // namespace varimux
