#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "busy_loops.h"
#include "varimux_session.h"

namespace e2e {
namespace {

using Entries = std::vector<std::string>;
using varimux::testing::BusyLoops;

Entries lastOf(const Entries& events, std::size_t count) {
    return Entries(events.end() - static_cast<std::ptrdiff_t>(std::min(count, events.size())),
                   events.end());
}

// The log's last entries when the client closed first and the server ended with status.
Entries clientClosed(int status) {
    return {"- Client closed", "- Stopping server communication",
            "- Server ended: exit status " + std::to_string(status), "- Closing log"};
}

// Lines of some length, so that they fill the pipes of a server that reads late, and
// what the echoing server says to them.
struct ManyLines {
    std::string sent;
    std::string echoed = "ready\n";
};

// What the echoing server writes for "burst:count".
std::string burst(int count) {
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += "line " + std::to_string(i) + "\n";
    return lines;
}

ManyLines manyLines() {
    ManyLines lines;
    for (int i = 0; i < 2000; ++i) {
        const std::string line = "line " + std::to_string(i) + std::string(80, '.');
        lines.sent += line + "\n";
        lines.echoed += "got[" + line + "]\n";
    }
    return lines;
}

// How a run ends, as the pipe it replaces would: all of its output arrives, the log
// closes with the reason, and the status is the server's.
struct EndCase {
    const char* name;
    Session session;
    std::string output;
    int status;
    // The log's last entries with the marks below, each as its mark, a blank and its text;
    // none for a run without a log.
    Entries lastEntries;
    bool underLoad = false;
    std::string_view marks = "-";
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<EndCase> endCases() {
    const ManyLines lines = manyLines();
    return {
        // The answers that come after the client's end are logged before the log closes.
        {"TheClientsEndReachesTheServerWhichAnswersAtItsEndOfInput",
         {.options = "/l run.log", .server = "reverse", .input = "c\nb\na\n", .closesInput = true},
         "a\nb\nc\n",
         0,
         {"- Client closed", "- Stopping server communication", "< a", "< b", "< c",
          "- Server ended: exit status 0", "- Closing log"},
         false,
         "<-"},
        // A client that closed its input but still reads is served as a pipe serves it, with
        // no timer: every line it sent reaches a server that starts reading only after longer
        // than any grace (they were once dropped after 5 s without progress), and the run
        // ends with the server's status.
        {"EveryLineReachesAServerThatReadsLate",
         {.options = "/l run.log", .server = "late", .input = lines.sent, .closesInput = true},
         lines.echoed,
         0,
         clientClosed(0),
         true},
        // What the server writes after the client closed arrives however long the server
        // takes (it was once lost after the stop's grace, with status 0), and its status is
        // the run's. The grace is short here; the late reader above outlasts the default one.
        {"ALateAnswerArrivesAndTheServersStatusIsTheRuns",
         {.options = "/l run.log",
          .server = "echo",
          .input = "late-exit:1500:3\n",
          .closesInput = true,
          .files = {{"Varimux.ini", "[Varimux]\nStopGrace := 300\n"}}},
         "ready\nlate\n",
         3,
         clientClosed(3),
         true},
        {"VarimuxExitsWithTheServersStatus",
         {.server = "echo", .input = "exit:7\n"},
         "ready\n",
         7,
         {}},
        {"AServerThatEndsByItselfEndsTheRun",
         {.options = "/l run.log", .server = "lines one two"},
         "one\ntwo\n",
         0,
         {"- Server closed", "- Stopping server communication", "- Server ended: exit status 0",
          "- Closing log"}},
        // The server goes right after a burst, which the log's writer may still be writing:
        // every entry reaches the file before the log closes.
        {"AServerThatEndsAfterABurstHasItsLastLineLogged",
         {.options = "/l run.log", .server = "echo", .input = "burst:20000\nexit:5\n"},
         "ready\n" + burst(20000),
         5,
         {"< line 19999", "- Server closed", "- Stopping server communication",
          "- Server ended: exit status 5", "- Closing log"},
         true,
         "<-"},
    };
}

class RunEnd : public testing::TestWithParam<EndCase> {};

TEST_P(RunEnd, EndsAsThePipeItReplaces) {
    const EndCase& c = GetParam();
    std::optional<BusyLoops> load;
    if (c.underLoad) load.emplace();
    const SessionEnd end = runSession(c.session);
    EXPECT_EQ(end.output, c.output);
    EXPECT_EQ(end.status, c.status);
    EXPECT_EQ(lastOf(markedLogEntries(end.log.value_or(""), c.marks), c.lastEntries.size()),
              c.lastEntries);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunEnd, testing::ValuesIn(endCases()),
                         [](const testing::TestParamInfo<EndCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ClientEnd, WhatTheServerWritesAfterTheClientClosedArrivesEveryTime) {
    BusyLoops load;
    for (int run = 0; run < 200; ++run) {
        const SessionEnd end =
            runSession({.server = "echo", .input = "a\nb\nquit\n", .closesInput = true});
        ASSERT_EQ(end.output, "ready\ngot[a]\ngot[b]\n")
            << "run " << run << ", standard error: " << end.errors;
    }
}

}  // namespace
}  // namespace e2e
