/*
 * Checks the --show page from outside the binary: a hand-written log of two appended runs at 80
 * and 120 columns, an entry too long to keep, a log that cannot be opened and the log a real run
 * writes. Each test starts Varimux through runSession with the log among the session's files and
 * compares the page, standard error and status.
 */
#include <gtest/gtest.h>

#include <string>

#include "diag/tell_user.h"
#include "platform/files.h"
#include "test_platform.h"
#include "varimux_session.h"

namespace e2e {
namespace {

// Two runs appended to one log: the first as Windows writes it, with every kind of entry
// a log that shows what was sent holds, control bytes and backslashes as the log escapes
// them, lines sent ahead of their replies and replies of several lines; the second as
// POSIX writes it, with the lines a page must show as they stand (a second line of an
// older log's entry, an unknown mark) and a last line without its line end.
const std::string everyKindOfEntry =
    "0.000: - Starting server: srv --mode echo\r\n"
    "0.003: - Priority class set to normal\r\n"
    "0.004: < ready\r\n"
    "0.004: { ready\r\n"
    "0.010: > hello\r\n"
    "0.010: } bonjour\r\n"
    "0.011: > name\r\n"
    "0.011: = Varimux\r\n"
    "0.015: < salut\r\n"
    "0.015: { salut\r\n"
    "0.016: < ping\r\n"
    "0.016: = pong\r\n"
    "0.016: - Line dropped: the rules left nothing to send\r\n"
    "0.020: > go\r\n"
    "0.024: < info depth 1\r\n"
    "0.150: < info depth 2 and a line much longer than the server's column, which wraps at "
    "its blanks\r\n"
    "0.190: < bestmove e2e4\r\n"
    "1.500: > \\x1b[?2004l42 &\"Quit\\\\n\" C:\\dir\ttab\r\n"
    "1.500: - Rule action: stop the server\r\n"
    "1.502: - Server stopped\r\n"
    "1.600: - Closing log\r\n"
    "0.001: - Starting server: srv\n"
    "0.002: - Error opening file: No such\n"
    "file or directory\n"
    "0.005: x an unknown mark\n"
    "0.008: > a line longer than the client's column, wrapped below it at a blank\n"
    "0.009: - Closing log";

// The client's cell is (width - 24) / 2 columns, 28 here and 48 at 120. An answer time counts from
// the other side's latest line: "> go" gets +0.004 (0.020 - 0.016), and the three server lines
// after it count from 0.020, so "< bestmove" gets +0.170 (0.190 - 0.020). The "{", "}" and "="
// entries never get one. "\x1b" shows as "^[", the tab as "^I" and a doubled backslash as one. In
// the second run, the error's second line and the unknown mark stand as they are. A blank line and
// a new heading divide the two runs.
const std::string everyKindOfEntryAt80 =
    "     time   answer  client                       | server\n"
    "    0.000           - Starting server: srv --mode echo\n"
    "    0.003           - Priority class set to normal\n"
    "    0.004                                        | < ready\n"
    "    0.004           { ready                      |\n"
    "    0.010   +0.006  > hello                      |\n"
    "    0.010                                        | } bonjour\n"
    "    0.011   +0.007  > name                       |\n"
    "    0.011           = Varimux                    |\n"
    "                    server waited +0.006 for the first of 2 lines, +0.007 for\n"
    "                      the last\n"
    "    0.015   +0.004                               | < salut\n"
    "    0.015           { salut                      |\n"
    "    0.016   +0.005                               | < ping\n"
    "    0.016                                        | = pong\n"
    "    0.016           - Line dropped: the rules left nothing to send\n"
    "                    client waited +0.005, +0.005 for its 2 lines' replies, a\n"
    "                      line each, paired in order\n"
    "    0.020   +0.004  > go                         |\n"
    "    0.024   +0.004                               | < info depth 1\n"
    "    0.150   +0.130                               | < info depth 2 and a line\n"
    "                                                 |   much longer than the\n"
    "                                                 |   server's column, which\n"
    "                                                 |   wraps at its blanks\n"
    "    0.190   +0.170                               | < bestmove e2e4\n"
    "                    client waited +0.004 for the first of 3 lines, +0.170 for\n"
    "                      the last\n"
    "    1.500   +1.310  > ^[[?2004l42 &\"Quit\\n\"      |\n"
    "                      C:\\dir^Itab                |\n"
    "    1.500           - Rule action: stop the server\n"
    "    1.502           - Server stopped\n"
    "    1.600           - Closing log\n"
    "\n"
    "     time   answer  client                       | server\n"
    "    0.001           - Starting server: srv\n"
    "    0.002           - Error opening file: No such\n"
    "file or directory\n"
    "0.005: x an unknown mark\n"
    "    0.008           > a line longer than the     |\n"
    "                      client's column, wrapped   |\n"
    "                      below it at a blank        |\n"
    "    0.009           - Closing log\n";
// The same log with a 48-column client cell: wrapped entries and summaries need fewer rows, and
// the escaped line fits on one.
const std::string everyKindOfEntryAt120 =
    "     time   answer  client                                           | server\n"
    "    0.000           - Starting server: srv --mode echo\n"
    "    0.003           - Priority class set to normal\n"
    "    0.004                                                            | < ready\n"
    "    0.004           { ready                                          |\n"
    "    0.010   +0.006  > hello                                          |\n"
    "    0.010                                                            | } bonjour\n"
    "    0.011   +0.007  > name                                           |\n"
    "    0.011           = Varimux                                        |\n"
    "                    server waited +0.006 for the first of 2 lines, +0.007 for the last\n"
    "    0.015   +0.004                                                   | < salut\n"
    "    0.015           { salut                                          |\n"
    "    0.016   +0.005                                                   | < ping\n"
    "    0.016                                                            | = pong\n"
    "    0.016           - Line dropped: the rules left nothing to send\n"
    "                    client waited +0.005, +0.005 for its 2 lines' replies, a line each, "
    "paired in order\n"
    "    0.020   +0.004  > go                                             |\n"
    "    0.024   +0.004                                                   | < info depth 1\n"
    "    0.150   +0.130                                                   | < info depth 2 and a "
    "line much longer than the\n"
    "                                                                     |   server's column, "
    "which wraps at its blanks\n"
    "    0.190   +0.170                                                   | < bestmove e2e4\n"
    "                    client waited +0.004 for the first of 3 lines, +0.170 for the last\n"
    "    1.500   +1.310  > ^[[?2004l42 &\"Quit\\n\" C:\\dir^Itab              |\n"
    "    1.500           - Rule action: stop the server\n"
    "    1.502           - Server stopped\n"
    "    1.600           - Closing log\n"
    "\n"
    "     time   answer  client                                           | server\n"
    "    0.001           - Starting server: srv\n"
    "    0.002           - Error opening file: No such\n"
    "file or directory\n"
    "0.005: x an unknown mark\n"
    "    0.008           > a line longer than the client's column,        |\n"
    "                      wrapped below it at a blank                    |\n"
    "    0.009           - Closing log\n";

// The page as wide as COLUMNS says, plain off a terminal; 80 columns where nothing says.
TEST(ShowLog, ShowsEveryKindOfEntryAsAConversation) {
    // An empty COLUMNS is expected to give the same page as 80.
    for (const auto& [columns, shown] :
         {std::pair{"80", everyKindOfEntryAt80}, std::pair{"120", everyKindOfEntryAt120},
          std::pair{"", everyKindOfEntryAt80}}) {
        varimux::testing::setEnvironment("COLUMNS", columns);
        const SessionEnd end =
            runSession({.words = {"--show", "run.log"}, .files = {{"run.log", everyKindOfEntry}}});
        EXPECT_EQ(end.output, shown) << columns;
        EXPECT_EQ(end.errors, "");
        EXPECT_EQ(end.status, 0);
    }
}

// Of an entry longer than the page keeps, its start is shown and the rest is counted,
// whichever line end the log has.
TEST(ShowLog, ShowsTheStartOfAnEntryTooLongToKeep) {
    // The log line "0.001: - " plus 70000 x's is 70009 bytes. The page keeps 4096 of them: 9 of
    // the prefix and 4087 x's. The other 70000 - 4087 = 65913 are counted, with the line end in
    // neither part.
    const std::string entry = "0.001: - " + std::string(70000, 'x');
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        const SessionEnd end = runSession(
            {.words = {"--show", "run.log"}, .files = {{"run.log", entry + lineEnd + entry}}});
        // The event's text over its rows, without the times and the wrapped rows' indent, a
        // row that wrapped at a blank ended by one.
        std::string shown;
        // Rows are read from after the heading. Text starts at column 20, or 22 on a continuation
        // row, which opens with 22 blanks. A blank is put back only where the text so far ends in
        // something other than an x. A break inside the run of x's, which has no blanks, joins
        // with none.
        for (std::size_t row = end.output.find('\n') + 1; row < end.output.size();) {
            const std::size_t rowEnd = end.output.find('\n', row);
            const bool wrapped = end.output.compare(row, 22, std::string(22, ' ')) == 0;
            const std::size_t text = row + (wrapped ? 22 : 20);
            if (wrapped && !shown.empty() && shown.back() != 'x') shown += ' ';
            shown += end.output.substr(text, rowEnd - text);
            row = rowEnd + 1;
        }
        const std::string kept =
            "- " + std::string(4096 - 9, 'x') + " [65913 more bytes not shown]";
        // Both entries keep the same text, and their rows are joined with nothing between them, so
        // the two kept texts follow each other directly.
        EXPECT_EQ(shown, kept + kept);
    }
}

TEST(ShowLog, ALogThatCannotBeReadIsToldWithTheSystemsReason) {
    ScratchFolder folder;
    // The reason is taken from the platform layer's own attempt to open the same path, so the
    // expected message holds whatever words this system uses for the error.
    const std::string missing = folder.file("missing.log");
    const std::string reason =
        varimux::reasonText(varimux::platform::openForReading(missing).error);
    ASSERT_NE(reason, "");
    const SessionEnd end = runSession({.words = {"--show", missing}}, folder);
    EXPECT_EQ(end.output, "");
    EXPECT_EQ(end.errors, "varimux: the log " + missing + " cannot be read (" + reason + ").\n");
    EXPECT_EQ(end.status, 1);
}

// What a real run writes, on this system, reads back as entries, each on its side.
TEST(ShowLog, ReadsTheLogOfARun) {
    ScratchFolder folder;
    // The Client2Client rule answers "name" on the client's side, which the page is expected to
    // show as an "=" cell. With --log-sent, the page is also expected to hold "}" and "{" cells
    // for what was sent.
    const SessionEnd run =
        runSession({.options = "-l run.log --log-sent",
                    .server = "echo",
                    .input = "name\nhi\nquit\n",
                    .files = {{"Varimux.ini", "[Client2Client]\nname := Varimux\n"}}},
                   folder);
    ASSERT_TRUE(run.log);
    const SessionEnd shown = runSession({.words = {"--show", "run.log"}}, folder);
    for (const std::string cell : {"| < ready\n", "  > name ", "  = Varimux ", "  > hi ",
                                   "| } hi\n", "| < got[hi]\n", "  { got[hi] "}) {
        EXPECT_NE(shown.output.find(cell), std::string::npos) << cell << "\n" << shown.output;
    }
    // Every line of the page after its heading is an entry's row: none stands as it is.
    for (std::size_t row = shown.output.find('\n') + 1; row < shown.output.size();
         row = shown.output.find('\n', row) + 1)
        EXPECT_EQ(shown.output[row], ' ') << shown.output.substr(row, 60);
}

}  // namespace
}  // namespace e2e
