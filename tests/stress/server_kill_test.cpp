#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "proc_probe.h"
#include "relay_client.h"
#include "stress_server.h"
#include "varimux_session.h"

namespace stress {
namespace {

using Lines = std::vector<std::string>;

// Kills the server with SIGKILL once the client has seen lastSeen; gives every line the
// client received after "ready" and checks that Varimux ended in order.
Lines killServerAfter(const std::string& request, const std::string& lastSeen) {
    e2e::ScratchFolder folder;
    RelayClient varimux("/l run.log " + stressServerCommand(folder.path()), folder.path());
    const long server = readyPid(varimux.readLine());
    EXPECT_NE(server, 0);
    varimux.send(request);
    Lines lines;
    for (std::optional<std::string> line; (line = varimux.readLine());) {
        lines.push_back(*line);
        if (*line == lastSeen && server != 0) ::kill(static_cast<pid_t>(server), SIGKILL);
    }
    // The server's end ended the run, so Varimux now exits with the server's status (it
    // once exited with 0 whatever the server did).
    EXPECT_EQ(varimux.finish(), 128 + SIGKILL);
    std::vector<std::string> events = e2e::logEntries(folder.read("run.log"), '-');
    EXPECT_EQ(Lines(events.end() - std::min<std::size_t>(4, events.size()), events.end()),
              (Lines{"Server closed", "Stopping server communication",
                     "Server ended: killed by SIGKILL", "Closing log"}));
    EXPECT_EQ(waitUntilNoneNames(folder.path().string()), std::vector<long>{});
    return lines;
}

// The unfinished line was once dropped; what a server wrote before it died is still
// relayed, as the last line.
TEST(ServerKill, InTheMiddleOfALineRelaysTheUnfinishedLineLast) {
    EXPECT_EQ(killServerAfter("half\n", "whole line"), (Lines{"whole line", "half a li"}));
}

// The server writes its burst in large blocks, so the kill may land inside a line: every line
// but the last is whole and in order, and the last is the next line whole or a prefix of it.
TEST(ServerKill, InTheMiddleOfABurstRelaysEveryWholeLineBeforeIt) {
    const Lines lines = killServerAfter("emit-seq:0\n", "b 20000");
    ASSERT_GT(lines.size(), 20000u);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        ASSERT_EQ(lines[i], "b " + std::to_string(i));
    const std::string last = lines.back();
    const std::string expected = "b " + std::to_string(lines.size() - 1);
    EXPECT_FALSE(last.empty());
    EXPECT_EQ(expected.substr(0, last.size()), last);
}

}  // namespace
}  // namespace stress
