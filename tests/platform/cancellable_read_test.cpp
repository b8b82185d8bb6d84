#include "platform/cancellable_read.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "busy_loops.h"
#include "platform/io.h"
#include "platform/non_blocking_posix.h"

namespace varimux::platform {
namespace {

// Varimux's own end of the server's output never blocks; a shared pipe (its input) keeps
// blocking and is read without waiting by a flag of the read. Either is read before a wait
// while data flows, and a cancel must end either read, whenever it comes.
struct Mode {
    const char* name;
    bool nonBlocking;
};
constexpr Mode modes[] = {{"blocking", false}, {"non-blocking", true}};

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

// A read given a wait (the pause before a prompt passes) ends quietly when nothing comes,
// and takes what does come, or the cancel, at once.
TEST(CancellableRead, AReadGivenAWaitEndsQuietlyOrWithWhatCame) {
    using std::chrono::milliseconds;
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        TestPipe pipe(mode);
        CancellableRead reading;
        ASSERT_FALSE(reading.rearm());
        char buffer[4];
        EXPECT_EQ(reading.read(pipe.readEnd.get(), buffer, sizeof buffer, milliseconds(1)).kind,
                  ReadOutcome::quiet);
        ASSERT_TRUE(writeAll(pipe.writeEnd.get(), "abcdef"));
        // A full buffer leaves the rest to a read that comes before any wait.
        ReadOutcome got = reading.read(pipe.readEnd.get(), buffer, sizeof buffer, milliseconds(0));
        EXPECT_EQ(std::string(buffer, got.size), "abcd");
        got = reading.read(pipe.readEnd.get(), buffer, sizeof buffer, milliseconds(0));
        EXPECT_EQ(std::string(buffer, got.size), "ef");
        EXPECT_EQ(reading.read(pipe.readEnd.get(), buffer, sizeof buffer, milliseconds(0)).kind,
                  ReadOutcome::quiet);
        auto cancelled = std::async(std::launch::async, [&] {
            return reading.read(pipe.readEnd.get(), buffer, sizeof buffer, milliseconds(60000))
                .kind;
        });
        reading.cancel();
        EXPECT_EQ(cancelled.get(), ReadOutcome::cancelled);
    }
}

}  // namespace
}  // namespace varimux::platform
