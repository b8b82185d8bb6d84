#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "busy_loops.h"
#include "relay/line_cutter.h"
#include "varimux_session.h"

namespace e2e {
namespace {

using varimux::testing::BusyLoops;

// Lines of random length whose bytes are plain text, but in some stretches now and then
// one holds what only the careful path may handle (CR, NUL, "<", a rule's or an answer's
// key), so some reads have nothing to change and others do.
std::string generatedLines(std::uint32_t seed, std::size_t size) {
    static const std::string specials[] = {"\r", std::string(1, '\0'), "<", "zq", "zqx", "\r\n"};
    // One kind per text, so each kind alone must send a read down the careful path.
    const std::string& special = specials[seed % 6];
    std::string text;
    while (text.size() < size) {
        seed = seed * 1103515245u + 12345u;
        std::uint32_t length = (seed >> 8) % 200;
        // No line is an answer's key as a whole.
        if (length != 0) text += 'l';
        for (std::uint32_t i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            std::uint32_t pick = seed >> 12;
            // Stretches of a read's size without them come between the others.
            bool careful = text.size() / 65536 % 2 == 1;
            if (careful && pick % 4000 == 0) {
                text += special;
            } else {
                text += static_cast<char>('a' + pick % 26);
            }
        }
        text += '\n';
    }
    return text;
}

// What a line-by-line relay sends on: CRs dropped, each line cut at its first NUL.
std::string relayedLines(const std::string& text) {
    std::string relayed;
    std::size_t start = 0;
    for (std::size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1) {
        std::string line = text.substr(start, lf - start);
        std::erase(line, '\r');
        relayed += line.substr(0, line.find('\0')) + '\n';
    }
    return relayed;
}

// The server's lines reach the client through Varimux.
std::string relayedByVarimux(const std::string& arguments, ScratchFolder& folder,
                             const std::string& text) {
    VarimuxSession varimux(arguments + " " + testServerCommand(), folder.path());
    const std::string expected = "ready\n" + relayedLines(text);
    varimux.waitForOutput("ready\n");
    varimux.send("emit:" + asHex(text) + "\n");
    std::string received = varimux.waitForOutput(expected);
    varimux.send("quit\n");
    varimux.finish();
    return received;
}

// A read that goes on as it came and one cut line by line must give the same bytes:
// the same lines pass with nothing in the way, with a log (every line cut), and with
// rules and answers whose keys occur in some reads and change nothing.
TEST(RelayPaths, EveryPathSendsTheSameBytes) {
    ScratchFolder folder;
    folder.write("rules.ini",
                 "[Server2Client]\n"
                 "zq := zq\n"
                 "[Server2Server]\n"
                 "zqx := never a whole line\n");
    for (std::uint32_t seed = 0; seed < 6; ++seed) {
        const std::string text = generatedLines(seed, 300000);
        const std::string expected = "ready\n" + relayedLines(text);
        EXPECT_EQ(relayedByVarimux("", folder, text), expected) << "seed " << seed;
        EXPECT_EQ(relayedByVarimux("/l run.log", folder, text), expected) << "seed " << seed;
        EXPECT_EQ(relayedByVarimux("/t rules.ini", folder, text), expected) << "seed " << seed;
    }
}

// A line past the bound the rules work on goes on whole and untranslated whatever
// watches it or could change it, and a NUL ends its text wherever it stands. (With a log,
// rules or the console it was once cut into lines of the bound, and bytes after a NUL then
// became a line of their own.)
TEST(RelayPaths, AnOverLongLineGoesOnWholeWhateverIsSwitchedOn) {
    const std::size_t bound = varimux::maxLineLength;
    const std::string line = std::string(bound + 5, 'x') + std::string(bound, 'y') + "zq";
    const std::string withNul = std::string(bound + 5, 'x') + '\0' + std::string(bound, 'y');
    struct Case {
        const char* arguments;
        std::string emitted;
        std::string expected;
    } cases[] = {
        {"", line, line},
        {"/l run.log", line, line},
        {"/l run.log --log-sent", line, line},
        {"/t rules.ini", line, line},
        {"", withNul, std::string(bound + 5, 'x')},
        {"/t rules.ini", withNul, std::string(bound + 5, 'x')},
    };
    for (const Case& test : cases) {
        ScratchFolder folder;
        folder.write("rules.ini", "[Server2Client]\nzq := QZ\nx := y\n");
        VarimuxSession varimux(std::string(test.arguments) + " " + testServerCommand(),
                               folder.path());
        varimux.waitForOutput("ready\n");
        varimux.send("emit:" + asHex(test.emitted + "\n") + "\n");
        const std::string expected = "ready\n" + test.expected + "\n";
        EXPECT_EQ(varimux.waitForOutput(expected).size(), expected.size()) << test.arguments;
        varimux.send("quit\n");
        EXPECT_TRUE(varimux.finish() == expected) << test.arguments;
    }
}

// A line sent on in parts as it comes is one line to the server: no answer the other side
// makes meanwhile lands between its parts.
TEST(RelayPaths, NoLineLandsInsideALineSentInParts) {
    BusyLoops load;
    ScratchFolder folder;
    folder.write("Varimux.ini", "[Server2Server]\nPING := PONG\n");
    const std::string line = std::string(5 << 20, 'x') + "\n";
    const std::size_t piece = 128 << 10;
    for (int run = 0; run < 3; ++run) {
        VarimuxSession varimux(testServerCommand("pinger"), folder.path());
        varimux.waitForOutput("ready\n");
        for (std::size_t at = 0; at < line.size(); at += piece)
            varimux.send(line.substr(at, piece));
        const std::string expected = "ready\nline " + std::to_string(line.size() - 1) + " 0\n";
        EXPECT_EQ(varimux.waitForOutput(expected), expected) << "run " << run;
        varimux.send("quit\n");
        EXPECT_EQ(varimux.finish(), expected) << "run " << run;
    }
}

}  // namespace
}  // namespace e2e
