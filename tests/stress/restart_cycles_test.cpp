#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "proc_probe.h"
#include "relay_client.h"
#include "stress_data.h"
#include "stress_server.h"
#include "varimux_session.h"

namespace stress {
namespace {

constexpr int cycles = 1000;
constexpr int warmUpCycles = 50;
constexpr long linesPerCycle = 20;
constexpr long memoryGrowthBoundKiB = 8 * 1024;

struct Usage {
    int descriptors;
    long residentKiB;
};

Usage usageOf(long pid) {
    return {openDescriptors(pid), residentKiB(pid)};
}

TEST(RestartCycles, EveryLineSentToARunningServerReachesItAndNothingPilesUp) {
    e2e::ScratchFolder folder;
    folder.write("Varimux.ini", "[Client2Server]\nSTOP := <stop>\nSTART := <start>\n");
    RelayClient varimux("/l run.log " + stressServerCommand(folder.path()), folder.path());
    const long relay = varimux.processId();
    long server = readyPid(varimux.readLine());
    ASSERT_NE(server, 0);

    Usage warm{};
    long number = 0;
    long long bytes = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        const long first = number;
        std::string burst;
        for (long i = 0; i < linesPerCycle; ++i)
            burst += "n " + std::to_string(number++) + "\n";
        // The server leaves by itself a little after the stop has begun to wait for it;
        // leaving sooner would end the run, as a server that ends on its own does.
        burst += "quit-after:100\nSTOP\nSTART\n";
        bytes += static_cast<long long>(burst.size());
        ASSERT_TRUE(varimux.send(burst));

        Report report = parseReport(varimux.readLine().value_or(""));
        ASSERT_EQ(report.pid, server) << "cycle " << cycle;
        ASSERT_TRUE(report.intact) << "cycle " << cycle;
        ASSERT_EQ(report.first, first) << "cycle " << cycle;
        ASSERT_EQ(report.sequenced, linesPerCycle) << "cycle " << cycle;
        server = readyPid(varimux.readLine());
        ASSERT_NE(server, 0) << "cycle " << cycle;
        if (cycle == warmUpCycles) warm = usageOf(relay);
    }
    const Usage end = usageOf(relay);
    EXPECT_EQ(end.descriptors, warm.descriptors);
    EXPECT_LE(end.residentKiB, warm.residentKiB + memoryGrowthBoundKiB);
    // Every stopped server has been waited for: no zombie beside the running one.
    EXPECT_EQ(childrenOf(relay), std::vector<long>{server});

    ASSERT_TRUE(varimux.send("quit-after:0\n"));
    EXPECT_EQ(parseReport(varimux.readLine().value_or("")).pid, server);
    EXPECT_EQ(varimux.finish(), 0);
    EXPECT_EQ(waitUntilNoneNames(folder.path().string()), std::vector<long>{});

    std::vector<std::string> events = e2e::logEntries(folder.read("run.log"), '-');
    // Each stopped server's output ends once, and the last server's; a start is no end.
    EXPECT_EQ(std::count(events.begin(), events.end(), "Server closed"), cycles + 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "Server ended: exit status 0"), cycles + 1);
    std::cout << "[figures] " << cycles << " stop/start cycles, " << number << " numbered lines, "
              << bytes << " bytes sent, none lost; descriptors " << warm.descriptors << " -> "
              << end.descriptors << ", resident KiB " << warm.residentKiB << " -> "
              << end.residentKiB << "\n";
}

}  // namespace
}  // namespace stress
