#include "platform/cancellable_write.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "busy_loops.h"
#include "platform/cancellable_read.h"
#include "platform/io.h"

namespace varimux::platform {
namespace {

// Reads the pipe to its end in small pieces, so the writer meets a full pipe again and again.
std::string readToEnd(Handle from) {
    CancellableRead reading;
    EXPECT_FALSE(reading.rearm());
    std::string got;
    char buffer[4096];
    for (;;) {
        const ReadOutcome outcome = reading.read(from, buffer, sizeof buffer);
        if (outcome.kind != ReadOutcome::data) return got;
        got.append(buffer, outcome.size);
    }
}

// Two pieces, each larger than a pipe holds, go out in writes that take part of them at a
// time; every byte arrives once and in order, the second piece right after the first.
TEST(CancellableWrite, PiecesLargerThanThePipeArriveWholeAndInOrder) {
    testing::BusyLoops busy;
    std::string first(3 << 20, '\0');
    std::string second(2 << 20, '\0');
    for (std::size_t i = 0; i < first.size(); ++i)
        first[i] = static_cast<char>('a' + i % 23);
    for (std::size_t i = 0; i < second.size(); ++i)
        second[i] = static_cast<char>('A' + i % 19);
    for (int run = 0; run < 3; ++run) {
        OwnedHandle readEnd, writeEnd;
        ASSERT_TRUE(createPipe(readEnd, writeEnd));
        auto received = std::async(std::launch::async, [&] { return readToEnd(readEnd.get()); });
        {
            CancellableWrite writing(std::move(writeEnd));
            ASSERT_FALSE(writing.open());
            ASSERT_TRUE(writing.writeAll(first, second));
            ASSERT_TRUE(writing.writeAll("", "last\n"));
        }
        ASSERT_TRUE(received.get() == first + second + "last\n") << run;
    }
}

// A write that waits for room in a pipe nobody reads ends with the cancel.
TEST(CancellableWrite, ACancelEndsAWriteThatWaitsForRoom) {
    OwnedHandle readEnd, writeEnd;
    ASSERT_TRUE(createPipe(readEnd, writeEnd));
    CancellableWrite writing(std::move(writeEnd));
    ASSERT_FALSE(writing.open());
    const std::string more(8 << 20, 'x');
    auto written = std::async(std::launch::async, [&] { return writing.writeAll(more, more); });
    writing.cancel();
    EXPECT_FALSE(written.get());
}

}  // namespace
}  // namespace varimux::platform
