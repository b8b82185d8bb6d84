#include "platform/cancellable_read.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "busy_loops.h"
#include "platform/io.h"
#include "platform/non_blocking_posix.h"

namespace varimux::platform {
namespace {

// Varimux reads its own end of the server's output before it waits, and a shared
// descriptor (its input) only after; a cancel must end either read, whenever it comes.
struct Mode {
    const char* name;
    bool nonBlocking;
};
constexpr Mode modes[] = {{"waits first", false}, {"reads first", true}};

struct TestPipe {
    explicit TestPipe(const Mode& mode) {
        EXPECT_TRUE(createPipe(readEnd, writeEnd));
        if (mode.nonBlocking) setNonBlocking(static_cast<int>(readEnd.get()));
    }
    OwnedHandle readEnd, writeEnd;
};

TEST(CancellableRead, ACancelEndsAReadThatWaitsWheneverItComes) {
    testing::BusyLoops busy;
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        TestPipe pipe(mode);
        CancellableRead reading;
        for (int run = 0; run < 300; ++run) {
            ASSERT_FALSE(reading.rearm());
            char buffer[16];
            auto read = std::async(std::launch::async, [&] {
                return reading.read(pipe.readEnd.get(), buffer, sizeof buffer).kind;
            });
            reading.cancel();  // before, during or after the read's wait begins
            ASSERT_EQ(read.get(), ReadOutcome::cancelled) << run;
        }
    }
}

TEST(CancellableRead, DataAndTheEndArriveAndACancelHoldsUntilRearmed) {
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        TestPipe pipe(mode);
        CancellableRead reading;
        ASSERT_FALSE(reading.rearm());
        ASSERT_TRUE(writeAll(pipe.writeEnd.get(), "abc"));
        char buffer[16];
        // Even with bytes waiting, a cancel is in force until the next rearm.
        reading.cancel();
        EXPECT_EQ(reading.read(pipe.readEnd.get(), buffer, sizeof buffer).kind,
                  ReadOutcome::cancelled);
        ASSERT_FALSE(reading.rearm());
        const ReadOutcome got = reading.read(pipe.readEnd.get(), buffer, sizeof buffer);
        EXPECT_EQ(got.kind, ReadOutcome::data);
        EXPECT_EQ(std::string(buffer, got.size), "abc");
        pipe.writeEnd.reset();
        EXPECT_EQ(reading.read(pipe.readEnd.get(), buffer, sizeof buffer).kind, ReadOutcome::end);
    }
}

}  // namespace
}  // namespace varimux::platform
