/*
 * Tests TickTimer against a fake tick count held in a global. It covers start, stop and elapsed,
 * resume adding a new stretch to the total, reset, set presetting the total, and measuring across
 * the wrap of the 32-bit tick count.
 */
#include "diag/tick_timer.h"

#include <gtest/gtest.h>

#include <limits>

namespace varimux {
namespace {

// The timer takes a plain function, so the fake clock it reads has to be global.
std::uint32_t fakeNow = 0;
std::uint32_t fakeTicks() {
    return fakeNow;
}

class TickTimerTest : public ::testing::Test {
  protected:
    // Each test starts the clock at 1000, so a timer that counted from zero would show up as
    // wrong.
    void SetUp() override { fakeNow = 1000; }
    TickTimer timer{fakeTicks};
};

TEST_F(TickTimerTest, StartStopAndElapsed) {
    // A timer that has never been started reports nothing elapsed.
    EXPECT_EQ(timer.elapsed(), 0u);
    timer.start();
    fakeNow += 250;
    EXPECT_EQ(timer.elapsed(), 250u);
    EXPECT_EQ(timer.elapsed(), 250u);
    EXPECT_EQ(timer.stop(), 250u);
    fakeNow += 100;
    // Once stopped, the total is frozen: the 100 later ticks are not counted, and a second stop
    // returns the same 250.
    EXPECT_EQ(timer.elapsed(), 250u);
    EXPECT_EQ(timer.stop(), 250u);
}

TEST_F(TickTimerTest, ResumeAddsANewStretchAndStartBeginsAtZero) {
    timer.start();
    fakeNow += 250;
    timer.stop();
    fakeNow += 1000;
    timer.resume();
    fakeNow += 50;
    // 250 from the first stretch plus 50 since resume; the 1000 ticks while stopped are not
    // counted.
    EXPECT_EQ(timer.elapsed(), 300u);
    // Resuming a running timer drops the stretch that was running.
    timer.resume();
    // The resume restarted the current stretch at 1300 ticks, so only the stopped 250 remains, and
    // 7 more ticks make 257.
    EXPECT_EQ(timer.elapsed(), 250u);
    fakeNow += 7;
    EXPECT_EQ(timer.stop(), 257u);
    timer.start();
    EXPECT_EQ(timer.elapsed(), 0u);
}

TEST_F(TickTimerTest, ResetStopsAndClears) {
    timer.start();
    fakeNow += 40;
    timer.reset();
    fakeNow += 40;
    EXPECT_EQ(timer.elapsed(), 0u);
    EXPECT_EQ(timer.stop(), 0u);
}

TEST_F(TickTimerTest, SetPresetsTheTotal) {
    timer.set(500);
    fakeNow += 10;
    EXPECT_EQ(timer.elapsed(), 500u);

    timer.start();
    fakeNow += 10;
    // Setting the total while running keeps the timer running: 500, then 20 more ticks give 520.
    timer.set(500);
    EXPECT_EQ(timer.elapsed(), 500u);
    fakeNow += 20;
    EXPECT_EQ(timer.elapsed(), 520u);

    for (std::int32_t negative : {-1, std::numeric_limits<std::int32_t>::min()}) {
        // Negative presets are clamped to zero.
        timer.set(negative);
        EXPECT_EQ(timer.elapsed(), 0u) << negative;
    }
}

TEST_F(TickTimerTest, CountsAcrossTheWrapOfTheTickCount) {
    // The timer starts 256 ticks before the count wraps; adding 0x200 wraps the count to 0x100,
    // yet the unsigned difference is still 0x200.
    fakeNow = 0xFFFFFF00u;
    timer.start();
    fakeNow += 0x200u;
    EXPECT_EQ(timer.elapsed(), 0x200u);
    EXPECT_EQ(timer.stop(), 0x200u);
    timer.resume();
    fakeNow += 0xFFFFFFF0u;
    EXPECT_EQ(timer.elapsed(), 0x200u + 0xFFFFFFF0u);
}

}  // namespace
}  // namespace varimux
