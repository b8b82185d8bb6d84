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

}  // namespace
}  // namespace e2e
