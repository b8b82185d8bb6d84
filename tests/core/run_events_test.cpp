/*
 * Tests RunEvents, which a waiter uses to learn that the client's or the server's reader ended or
 * that a restart event was set. wait(restarting, period) returns the slot that woke it, or
 * periodPassed when the period ran out. Without restarting, the server slot answers the server
 * reader's end, which stays set until cleared. With restarting, it answers only the restart event,
 * which the wait takes up. When both slots are set, the server slot is reported.
 */
#include "relay/run_events.h"

#include <gtest/gtest.h>

#include <thread>

namespace varimux {
namespace {

using Woken = RunEvents::Woken;
using std::chrono::milliseconds;

// Long enough that a wait which should not end by a signal ends by its period; only the
// outcome is checked, never how long it took.
constexpr milliseconds shortPeriod{20};

// The reader's end is a lasting state: two waits both see it, and only clearServerReaderEnd
// removes it.
TEST(RunEvents, ServerEndBeforeTheWaitIsSeenAndStaysUntilCleared) {
    RunEvents events;
    events.serverReaderEnded();
    EXPECT_EQ(events.wait(false, std::nullopt), Woken::serverSlot);
    EXPECT_EQ(events.wait(false, shortPeriod), Woken::serverSlot);
    events.clearServerReaderEnd();
    EXPECT_EQ(events.wait(false, shortPeriod), Woken::periodPassed);
}

TEST(RunEvents, SlotZeroWinsWhenBothAreSignalled) {
    RunEvents events;
    events.clientReaderEnded();
    events.serverReaderEnded();
    EXPECT_EQ(events.wait(false, std::nullopt), Woken::serverSlot);

    RunEvents restarting;
    restarting.clientReaderEnded();
    restarting.setRestartEvent();
    // With restarting, the restart event answers as the server slot and beats the client's end.
    EXPECT_EQ(restarting.wait(true, std::nullopt), Woken::serverSlot);
    // The restart event was taken up; the client's end is still there.
    EXPECT_EQ(restarting.wait(true, std::nullopt), Woken::clientSlot);
}

// requestRestart is true only for the first request until that restart has been taken up.
// restartAwaitsStart is true only between the request and setRestartEvent.
TEST(RunEvents, TakingUpTheRestartEventEndsTheRestartInOneStep) {
    RunEvents events;
    EXPECT_FALSE(events.restartAwaitsStart());
    EXPECT_TRUE(events.requestRestart());
    EXPECT_FALSE(events.requestRestart());
    EXPECT_TRUE(events.restartAwaitsStart());
    events.setRestartEvent();
    // Started once: a second start must wait for the next stop.
    EXPECT_FALSE(events.restartAwaitsStart());
    EXPECT_EQ(events.wait(true, std::nullopt), Woken::serverSlot);
    EXPECT_FALSE(events.restartPending());
    EXPECT_FALSE(events.restartAwaitsStart());
    EXPECT_EQ(events.wait(true, shortPeriod), Woken::periodPassed);
    // Once the event is taken up, a new restart can be requested.
    EXPECT_TRUE(events.requestRestart());
}

TEST(RunEvents, AWaitOnTheReaderLeavesTheRestartEventAlone) {
    RunEvents events;
    events.requestRestart();
    events.setRestartEvent();
    events.serverReaderEnded();
    // A wait without restarting ignores the restart event, so it is still pending for the next
    // restarting wait.
    EXPECT_EQ(events.wait(false, std::nullopt), Woken::serverSlot);
    EXPECT_TRUE(events.restartPending());
    EXPECT_EQ(events.wait(true, std::nullopt), Woken::serverSlot);
    EXPECT_FALSE(events.restartPending());
}

TEST(RunEvents, WhileWaitingForARestartOnlyTheClientOrTheEventCount) {
    RunEvents events;
    events.serverReaderEnded();
    // With restarting, the server reader's end does not count, so this wait ends only by its
    // period.
    EXPECT_EQ(events.wait(true, shortPeriod), Woken::periodPassed);
    events.clientReaderEnded();
    EXPECT_EQ(events.wait(true, std::nullopt), Woken::clientSlot);
}

TEST(RunEvents, AnotherThreadWakesAWaitWithoutPeriod) {
    RunEvents events;
    std::thread client([&] { events.clientReaderEnded(); });
    EXPECT_EQ(events.wait(false, std::nullopt), Woken::clientSlot);
    client.join();

    RunEvents restarting;
    std::thread starter([&] { restarting.setRestartEvent(); });
    // A signal from another thread wakes a wait that has no period; the event taken up here is not
    // seen by the next wait.
    EXPECT_EQ(restarting.wait(true, std::nullopt), Woken::serverSlot);
    starter.join();
    EXPECT_EQ(restarting.wait(true, shortPeriod), Woken::periodPassed);
}

}  // namespace
}  // namespace varimux
