#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "varimux_session.h"

namespace e2e {
namespace {

using Entries = std::vector<std::string>;

// A peer's text reaches the log through a line, a file name and the reason a file did not
// open; line ends a rule made and control bytes in it stay inside their entry, where a
// stamped line of the peer's choosing used to start a forged entry.
TEST(LogFile, NoPeerTextEndsItsEntryOrStartsAnother) {
    ScratchFolder folder;
    folder.write("Varimux.ini", "[Client2Server]\n| := \\n\nget := <readfile>\n");
    const SessionEnd end =
        runSession({.options = "/l run.log",
                    .server = "echo",
                    .input = "get nofile|9.999: < forged server line\nesc \x1b[1Aup\x7f\nquit\n"},
                   folder);
    ASSERT_TRUE(end.log.has_value());
    // Every line of the log is stamped (entries() throws otherwise), and none is forged.
    EXPECT_EQ(("\n" + *end.log).find("\n9.999: "), std::string::npos) << *end.log;
    EXPECT_EQ(end.entries('>'),
              (Entries{"get nofile|9.999: < forged server line", "esc \\x1b[1Aup\\x7f", "quit"}));
}

// A burst of lines that nothing changes passes in blocks; its log is still every line as
// received and, with --log-sent, as sent right after it, each shown as one line.
TEST(LogFile, LinesThatPassInBlocksAreLoggedEachAsReceivedAndAsSent) {
    std::string input;
    Entries lines;
    for (int i = 0; i < 2000; ++i) {
        lines.push_back("line " + std::to_string(i) + (i % 7 == 0 ? "\twith a tab" : "") +
                        (i % 11 == 0 ? " and \x1b" : ""));
        input += lines.back() + "\n";
    }
    const SessionEnd end = runSession(
        {.options = "/l run.log --log-sent", .server = "echo", .input = input + "quit\n"});
    Entries shown;
    for (const std::string& line : lines) {
        std::string text = line;
        if (const std::size_t esc = text.find('\x1b'); esc != std::string::npos)
            text.replace(esc, 1, "\\x1b");
        shown.push_back("> " + text);
        shown.push_back("} " + text);
    }
    shown.push_back("> quit");
    shown.push_back("} quit");
    EXPECT_EQ(markedLogEntries(end.log.value_or(""), ">}"), shown);
}

// A NUL ends a line's text, as it always did, but no longer without a word: the log says
// how many bytes of the line it dropped, right after the line, on either side (the routes
// of a line in parts are in the handler's table). It used to log the text before the NUL
// as if that were the line that came.
TEST(LogFile, ALineCutAtANulSaysHowManyBytesItLost) {
    const auto cut = [](std::size_t dropped) {
        return "- Line cut at a NUL: " + std::to_string(dropped) +
               (dropped == 1 ? " byte" : " bytes") + " dropped, the NUL included";
    };
    using namespace std::string_literals;
    struct Case {
        std::string name;
        std::string input;
        char side;  // the mark of the side whose lines the case sends
        Entries entries;
    } cases[] = {
        {"client", "abc\0def\n"s, '>', {"> abc", cut(4), "> quit"}},
        {"client, NUL alone", "\0\n"s, '>', {"> ", cut(1), "> quit"}},
        {"client, two NULs and a CR", "a\0b\0c\r\n"s, '>', {"> a", cut(4), "> quit"}},
        {"server", "emit:" + asHex("x\0yz\n"s) + "\n", '<', {"< ready", "< x", cut(3)}},
    };
    for (const Case& test : cases) {
        const SessionEnd end =
            runSession({.options = "/l run.log", .server = "echo", .input = test.input + "quit\n"});
        Entries shown;
        for (const std::string& entry : markedLogEntries(end.log.value_or(""), "<>-")) {
            if (entry[0] == test.side || entry.starts_with("- Line ")) shown.push_back(entry);
        }
        EXPECT_EQ(shown, test.entries) << test.name;
    }
}

}  // namespace
}  // namespace e2e
