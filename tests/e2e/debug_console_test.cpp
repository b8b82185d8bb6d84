#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "terminal_run.h"
#include "varimux_session.h"

namespace e2e {
namespace {

const std::string blue = "\x1b[94m", red = "\x1b[91m", green = "\x1b[92m", reset = "\x1b[0m";

// A line as the console shows it: its colour ends before its line end, so what the user
// types next on the terminal is not coloured.
std::string shown(const std::string& colour, const std::string& line,
                  const std::string& end = "\n") {
    return colour + line + reset + end;
}

TEST(DebugConsole, ShowsEachSidesTrafficInItsColourOnTheTerminal) {
    struct Case {
        int mask;
        std::string traffic;
    } cases[] = {
        {1, shown(red, "ready", "\r\n") + shown(blue, "hi") + shown(red, "got[HI\\x0d]", "\r\n") +
                shown(blue, "quit")},
        {2, shown(red, "ready") + shown(blue, "HI", "\r\n") + shown(red, "got[HI\\x0d]") +
                shown(blue, "quit", "\r\n")},
        {3, shown(red, "ready", "\r\n") + shown(blue, "HI", "\r\n") +
                shown(red, "got[HI\\x0d]", "\r\n") + shown(blue, "quit", "\r\n")},
    };
    for (const Case& test : cases) {
        ScratchFolder folder;
        folder.write("Varimux.ini",
                     "[Varimux]\nEndLineServer := \\r\\n\nEndLineClient := \\r\\n\n"
                     "[Client2Server]\nhi := HI\n");
        TerminalRun varimux("/d " + std::to_string(test.mask) + " " + testServerCommand(), folder);
        varimux.expect("ready\r\n");
        varimux.send("hi\n");
        varimux.expect("got[HI\\x0d]\r\n");
        varimux.send("quit\n");
        EXPECT_EQ(varimux.finish(), shown(green, "Starting server: " + testServerCommand()) +
                                        shown(green, "Priority class set to normal") +
                                        shown(green, "Thread priority set to normal") +
                                        test.traffic)
            << "mask " << test.mask;
    }
}

// A server's escape sequences (a window title, a cleared screen) are shown, not obeyed.
TEST(DebugConsole, ControlBytesAreShownVisibly) {
    ScratchFolder folder;
    TerminalRun varimux("/d 2 " + testServerCommand(), folder);
    varimux.expect("ready\n");
    // ESC ] 0 ; t BEL, ESC [ 2 J, DEL, and U+009B (a C1 control) between a and b, then
    // the byte 0x9B alone (CSI to an 8-bit terminal) and a character whose UTF-8 holds
    // 0x9B, which stays as it is.
    varimux.send("emit:1b5d303b7407411b5b324a7f61c29b629b63e2809b0a\nquit\n");
    varimux.expect(
        "\x1b]0;t\x07"
        "A\x1b[2J\x7f"
        "a\xc2\x9b"
        "b\x9b"
        "c\xe2\x80\x9b\n");
    const std::string screen = varimux.finish();
    EXPECT_NE(screen.find(shown(red, "^[]0;t^GA^[[2J^?aM-^[bM-^[c\xe2\x80\x9b")), std::string::npos)
        << screen;
}

// A NUL ends a line's text: the console shows what it cut beside the line, as the log does.
TEST(DebugConsole, ALineCutAtANulIsShownWithWhatItLost) {
    ScratchFolder folder;
    TerminalRun varimux("/d 1 " + testServerCommand(), folder);
    varimux.expect("ready\n");
    varimux.send(std::string("a\0bc\n", 5) + "quit\n");
    varimux.expect("got[a]\n");
    const std::string screen = varimux.finish();
    EXPECT_NE(screen.find(shown(blue, "a") +
                          shown(green, "Line cut at a NUL: 3 bytes dropped, the NUL included")),
              std::string::npos)
        << screen;
}

TEST(DebugConsole, NoColourGivesPlainTextWithTheLogsMarks) {
    ScratchFolder folder;
    folder.write("Varimux.ini", "[Client2Client]\nname := Varimux\n");
    TerminalRun varimux("/d 3 " + testServerCommand(), folder, {.noColour = true});
    varimux.expect("ready\n");
    // An answer of Varimux's own has a mark of its own, not the server's.
    varimux.send("name\n");
    varimux.expect("Varimux\n");
    varimux.send("hi\n");
    varimux.expect("got[hi]\n");
    varimux.send("quit\n");
    EXPECT_EQ(varimux.finish(), "- Starting server: " + testServerCommand() +
                                    "\n- Priority class set to normal\n"
                                    "- Thread priority set to normal\n"
                                    "< ready\n= Varimux\n> hi\n< got[hi]\n> quit\n");
}

// A terminal nobody reads must not hold up the relay: the console drops what the
// terminal does not take and says so once, when it is read again.
TEST(DebugConsole, ATerminalNobodyReadsHoldsNothingUp) {
    ScratchFolder folder;
    TerminalRun varimux("/d 3 " + testServerCommand(), folder, {.readScreen = false});
    varimux.expect("ready\n");
    varimux.send("burst:20000\n");
    std::string lines;
    for (int i = 0; i < 20000; ++i)
        lines += "line " + std::to_string(i) + "\n";
    varimux.expect(lines);
    varimux.readScreen();
    const std::string notice = "Debug output was dropped: nobody read this terminal for a while";
    for (int tries = 0; tries < 1000 && varimux.screenSoFar().find(notice) == std::string::npos;
         ++tries) {
        varimux.send("again\n");
        varimux.expect("got[again]\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    varimux.send("burst:20000\n");
    varimux.expect(lines);
    varimux.send("quit\n");
    const std::string screen = varimux.finish();
    const std::size_t first = screen.find(notice);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(screen.find(notice, first + 1), std::string::npos) << "told more than once";
}

// Ctrl+C typed on the terminal goes to its foreground group, Varimux's, which passes it
// on: the server, in a group of its own, gets it once, not a second time from the terminal.
TEST(Terminal, CtrlCTypedOnItReachesTheServerOnce) {
    ScratchFolder folder;
    TerminalRun varimux(testServerCommand("signals"), folder, {.signalKeys = true});
    varimux.expect("ready\n");
    varimux.type("\x03");
    varimux.expect("signal INT\n");
    varimux.send("still here\n");
    varimux.expect("got[still here]\n");
    varimux.send("quit\n");
    varimux.finish();
}

TEST(DebugConsole, WithoutATerminalVarimuxRunsWithoutOne) {
    ScratchFolder folder;
    VarimuxSession varimux("/d 3 " + testServerCommand(), folder.path());
    varimux.send("quit\n");
    EXPECT_EQ(varimux.finish(), "ready\n");
    EXPECT_EQ(varimux.exitCode(), 0);
}

}  // namespace
}  // namespace e2e
