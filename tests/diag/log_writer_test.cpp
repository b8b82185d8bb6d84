#include "diag/log_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/io.h"

namespace varimux {
namespace {

// Every entry names its writer and its number, padded to a length of its own; some are
// longer than the tiny bound below and must still go through.
std::string entry(int writer, int number) {
    std::string text = "w" + std::to_string(writer) + " " + std::to_string(number) + " ";
    text.resize(text.size() + static_cast<std::size_t>(number * 37 % 300), '.');
    return text + "\n";
}

// The file is a pipe that the test empties slowly, so the queue fills up and the writes
// of the threads that fill it block: they must wait, yet every entry arrives, whole and
// in each writer's order.
TEST(LogWriter, AFullQueueMakesWritersWaitAndLosesNothing) {
    constexpr std::size_t bound = 200;
    constexpr int writers = 2;
    constexpr int entries = 20000;
    // More than any pipe of the systems here holds, and more than the largest entry.
    constexpr std::uint64_t pipeSlack = 1 << 20;
    platform::OwnedHandle readEnd, writeEnd;
    ASSERT_TRUE(platform::createPipe(readEnd, writeEnd));
    TickTimer clock(platform::tickCount);
    std::optional<LogWriter> log(std::in_place, std::move(writeEnd), "pipe", bound, clock);
    std::atomic<std::uint64_t> handed{0};
    std::thread feeding([&] {
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; ++w) {
            threads.emplace_back([&, w] {
                for (int i = 0; i < entries; ++i) {
                    std::string bytes = entry(w, i);
                    const std::size_t size = bytes.size();
                    log->hand(bytes);
                    handed += size;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        // Writes what is left and closes the pipe.
        log.reset();
    });

    std::string received;
    char buffer[512];
    std::uint64_t mostAhead = 0;
    for (long got; (got = platform::readFile(readEnd.get(), buffer, sizeof buffer)) > 0;) {
        received.append(buffer, static_cast<std::size_t>(got));
        // The count lags the handing, so it may even trail what arrived.
        const std::uint64_t counted = handed.load();
        if (counted > received.size()) mostAhead = std::max(mostAhead, counted - received.size());
    }
    feeding.join();
    EXPECT_LE(mostAhead, bound + pipeSlack);

    std::istringstream lines(received);
    std::vector<int> next(writers, 0);
    std::string line;
    while (std::getline(lines, line)) {
        const int w = line[1] - '0';
        ASSERT_TRUE(w >= 0 && w < writers) << line;
        ASSERT_EQ(line + "\n", entry(w, next[w])) << "writer " << w;
        ++next[w];
    }
    EXPECT_EQ(next, std::vector<int>(writers, entries));
}

}  // namespace
}  // namespace varimux
