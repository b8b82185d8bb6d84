#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "varimux_session.h"

namespace e2e {
namespace {

// Every rule section, each kind of action, a drop, an answer with a line end in it and
// settings that would log: a run would write run.log and copy.txt, a dry run neither.
const std::string rules =
    "[Varimux]\n"
    "Log := run.log\n"
    "[Client2Server]\n"
    "go infinite := go movetime 500\n"
    "movetime := wtime\n"
    "secret := \n"
    "load := <readfile> moves.txt\n"
    "halt := <STOP>\n"
    "resume := <start>\n"
    "backup := <copy> copy.txt moves.txt\n"
    "hello := <string2> there\n"
    "restart := <stop>\\n<start>\n"
    "fetch := <readfile> moves.txt\\nafter\n"
    "&lt; := <\n"
    "&gt; := >\n"
    "end := stop\n"
    "[Client2Client]\n"
    "version := = 3.8\\n\n"
    "[Server2Client]\n"
    "id name Engine := id name Renamed\n"
    "[Server2Server]\n"
    "ping := pong\n";

struct Line {
    const char* side;
    std::string received;
    std::string report;  // the report's lines after the line's own
};

const Line lines[] = {
    {"client", "go infinite",
     "  rule: go infinite := go movetime 500\n"
     "  rule: movetime := wtime\n"  // rules apply in key order to what the ones before left
     "  to server: go wtime 500\n"},
    {"client", "version", "  answer to client: = 3.8\\n\n"},
    {"client", "secret", "  rule: secret := \n  dropped\n"},
    {"client", "load",
     "  rule: load := <readfile> moves.txt\n"
     "  action: <readfile> moves.txt\n"
     "  to server: e2e4\n"
     "  to server: d2d4\n"},
    {"client", "halt", "  rule: halt := <STOP>\n  action, not run: <STOP>\n"},
    {"client", "resume", "  rule: resume := <start>\n  action, not run: <start>\n"},
    {"client", "backup",
     "  rule: backup := <copy> copy.txt moves.txt\n"
     "  action, not run: <copy> copy.txt moves.txt\n"},
    // Each line of a rule's text that is an action runs in its place; a read's name ends
    // at its line.
    {"client", "restart",
     "  rule: restart := <stop>\\n<start>\n"
     "  action, not run: <stop>\n"
     "  action, not run: <start>\n"},
    {"client", "fetch",
     "  rule: fetch := <readfile> moves.txt\\nafter\n"
     "  action: <readfile> moves.txt\n"
     "  to server: e2e4\n"
     "  to server: d2d4\n"
     "  to server: after\n"},
    // An action is the translation file's to ask for: from the peer it is only text, and
    // so are the pieces of several rules put side by side.
    {"client", "<stop>", "  to server: <stop>\n"},
    {"client", "&lt;end&gt;",
     "  rule: &gt; := >\n"
     "  rule: &lt; := <\n"
     "  rule: end := stop\n"
     "  to server: <stop>\n"},
    {"client", "hello world x", "  rule: hello := <string2> there\n  to server: world there\n"},
    {"server", "id name Engine",
     "  rule: id name Engine := id name Renamed\n  to client: id name Renamed\n"},
    {"server", "ping", "  answer to server: pong\n"},
    {"server", "<readfile> moves.txt", "  to client: <readfile> moves.txt\n"},
    // The server side has no server actions: what asks for one is sent as it is.
    {"server", "go infinite", "  to client: go infinite\n"},
};

TEST(Translate, ShowsWhatEachLineComesToWithoutRunningAnything) {
    for (const char* side : {"client", "server"}) {
        std::string input;
        std::string report;
        for (const Line& line : lines) {
            if (std::string(line.side) != side) continue;
            input += line.received + "\n";
            report += std::string(side) + ": " + line.received + "\n" + line.report;
        }
        ScratchFolder folder;
        const SessionEnd end = runSession(
            {.options = std::string("--translate ") + side + " rules.ini",
             .input = input,
             .closesInput = true,
             .files = {{"rules.ini", rules}, {"moves.txt", "e2e4\n; a comment\n\nd2d4\n"}}},
            folder);
        EXPECT_EQ(end.output, report) << side;
        EXPECT_EQ(end.errors, "") << side;
        EXPECT_EQ(end.status, 0) << side;
        EXPECT_FALSE(end.log.has_value()) << side;
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "copy.txt")) << side;
    }
}

// What a request to translate says on each output, and its status.
struct ReportCase {
    const char* name;
    Session session;
    std::string output;
    std::string errors;
    int status;
};

void PrintTo(const ReportCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string usageError =
    "varimux: --translate needs the side the lines come from: client or server.\n"
    "Usage: varimux --translate client|server [file]\n"
    "See varimux --help for every option.\n";

const ReportCase reportCases[] = {
    // Lines that no rule, answer or action can touch are reported one by one too, not
    // passed on as a read the relay would send unchanged.
    {"ReportsLinesNothingChanges",
     {.options = "--translate client rules.ini",
      .input = "plain\nwords\n",
      .closesInput = true,
      .files = {{"rules.ini", rules}}},
     "client: plain\n  to server: plain\nclient: words\n  to server: words\n",
     "",
     0},
    {"WithoutASideItIsAUsageError", {.options = "--translate"}, "", usageError, 2},
    {"WithAnUnknownSideItIsAUsageError",
     {.options = "--translate both rules.ini"},
     "",
     usageError,
     2},
    // The file loads as a run loads it: its warnings go to standard error, the report
    // still to standard output.
    {"TellsTheWarningsOfTheFile",
     {.options = "--translate client rules.ini",
      .input = "hello\n",
      .closesInput = true,
      .files = {{"rules.ini", "[Client2Server]\nhello:=bonjour\n"}}},
     "client: hello\n  rule: hell := bonjour\n  to server: bonjouro\n",
     "varimux: rules.ini, line 2: no blank stands before ':=', so its last character is lost "
     "and the key reads 'hell'.\n",
     0},
};

class TranslateReport : public testing::TestWithParam<ReportCase> {};

TEST_P(TranslateReport, SaysWhatItShould) {
    const ReportCase& c = GetParam();
    const SessionEnd end = runSession(c.session);
    EXPECT_EQ(end.output, c.output);
    EXPECT_EQ(end.errors, c.errors);
    EXPECT_EQ(end.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, TranslateReport, testing::ValuesIn(reportCases),
                         [](const testing::TestParamInfo<ReportCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
