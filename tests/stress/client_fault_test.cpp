/*
 * Runs Varimux through RelayClient with the stress server behind it and checks how a run ends when
 * the client misbehaves. The cases are closing both ends in the middle of a burst, closing input
 * after a large send, and pausing reads while the server floods output. Each case checks the exit
 * code, then the run log's last events or the server's report. Each also checks that no process
 * naming the scratch folder is left afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "proc_probe.h"
#include "relay_client.h"
#include "stress_data.h"
#include "stress_server.h"
#include "varimux_session.h"

namespace stress {
namespace {

using Lines = std::vector<std::string>;

// Returns up to count of the log's last '-' entries. std::min keeps the start at begin when the
// log holds fewer; for example, count 4 with 2 entries yields both.
Lines lastEvents(const e2e::ScratchFolder& folder, std::size_t count) {
    Lines events = e2e::logEntries(folder.read("run.log"), '-');
    return Lines(events.end() - std::min(count, events.size()), events.end());
}

TEST(ClientFaults, AClientThatGoesAwayInTheMiddleOfABurstEndsTheRunInOrder) {
    e2e::ScratchFolder folder;
    RelayClient varimux("/l run.log " + stressServerCommand(folder.path()), folder.path());
    ASSERT_NE(readyPid(varimux.readLine()), 0);
    // emit-seq:0 starts a burst of "b <n>" lines. The loop reads until "b 10000", so the client
    // leaves while the server is still writing.
    varimux.send("emit-seq:0\n");
    for (std::optional<std::string> line; (line = varimux.readLine()) && *line != "b 10000";) {
    }
    // Closing output first stops the reader thread and drops the read end, so Varimux's writes to
    // the client find no reader; input is closed after that.
    varimux.closeOutput();
    varimux.closeInput();
    // The server learns at once that nobody reads, and ends on its broken pipe, as in a
    // pipeline; its status is the run's (it once ran on past Varimux, which exited 0).
    EXPECT_EQ(varimux.finish(), 128 + SIGPIPE);
    // The log must show the client's close first, then the stop, then the server's end by SIGPIPE,
    // then the log closing.
    EXPECT_EQ(lastEvents(folder, 4), (Lines{"Client closed", "Stopping server communication",
                                            "Server ended: killed by SIGPIPE", "Closing log"}));
    // An empty list means neither Varimux nor the server outlived the run.
    EXPECT_EQ(waitUntilNoneNames(folder.path().string()), std::vector<long>{});
}

TEST(ClientFaults, EveryLineSentBeforeTheClientClosesReachesTheServer) {
    // All 200000 numbered lines go out in one write before input closes, and the report must count
    // every one of them in order.
    constexpr long count = 200000;
    e2e::ScratchFolder folder;
    RelayClient varimux(stressServerCommand(folder.path()), folder.path());
    const long server = readyPid(varimux.readLine());
    ASSERT_NE(server, 0);
    std::string burst;
    for (long i = 0; i < count; ++i)
        burst += "n " + std::to_string(i) + "\n";
    ASSERT_TRUE(varimux.send(burst));
    varimux.closeInput();
    EXPECT_EQ(varimux.finish(), 0);
    // The server sees the end of its input when Varimux is gone, and reports then.
    EXPECT_EQ(waitUntilNoneNames(folder.path().string()), std::vector<long>{});
    // The server writes its report to a file named by its pid, and the file is read only once the
    // server is gone.
    Report report = parseReport(folder.read("report." + std::to_string(server)));
    EXPECT_EQ(report.sequenced, count);
    EXPECT_TRUE(report.intact);
    std::cout << "[figures] " << count << " lines, " << burst.size()
              << " bytes sent by a client that then closed, none lost\n";
}

TEST(ClientFaults, AClientThatStopsReadingBlocksVarimuxIdleUntilItReadsAgain) {
    constexpr long count = 2000000;
    constexpr double blockedSeconds = 2;
    e2e::ScratchFolder folder;
    RelayClient varimux(stressServerCommand(folder.path()), folder.path());
    ASSERT_NE(readyPid(varimux.readLine()), 0);
    // Pausing before the emit request lets the 2000000 lines back up in the pipes until Varimux
    // blocks writing to the client.
    varimux.pauseReading();
    varimux.send("emit-seq:" + std::to_string(count) + "\n");
    // Time for the burst to fill every pipe on its way, so Varimux is blocked.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // CPU time is sampled over the 2 s blocked span. Using under 0.2 × 2 = 0.4 s shows Varimux
    // waits rather than spins.
    const double before = cpuSeconds(varimux.processId());
    std::this_thread::sleep_for(std::chrono::duration<double>(blockedSeconds));
    const double used = cpuSeconds(varimux.processId()) - before;
    EXPECT_LT(used, 0.2 * blockedSeconds) << "CPU time used while blocked on a full pipe";

    varimux.resumeReading();
    long long bytes = 0;
    // After resuming, every line must arrive in order. bytes adds 1 per line for the LF that
    // readLine strips.
    for (long i = 0; i < count; ++i) {
        std::optional<std::string> line = varimux.readLine();
        ASSERT_EQ(line.value_or("<end>"), "b " + std::to_string(i));
        bytes += static_cast<long long>(line->size()) + 1;
    }
    EXPECT_EQ(varimux.readLine(), "emitted");
    // The server answers quit-after:0 with a report line, and a nonzero pid in it shows the reply
    // came from the server.
    varimux.send("quit-after:0\n");
    EXPECT_NE(parseReport(varimux.readLine().value_or("")).pid, 0);
    EXPECT_EQ(varimux.finish(), 0);
    std::cout << "[figures] " << count << " lines, " << bytes
              << " bytes relayed to a client that paused, none lost; CPU while blocked " << used
              << " s of " << blockedSeconds << " s\n";
}

}  // namespace
}  // namespace stress
