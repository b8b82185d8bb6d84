#include "relay/run_events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace varimux {
namespace {

using Woken = RunEvents::Woken;
using std::chrono::milliseconds;

// Long enough that a wait which should not end by a signal ends by its period; only the
// outcome is checked, never how long it took.
constexpr milliseconds shortPeriod{20};

std::chrono::steady_clock::time_point soon() {
    return std::chrono::steady_clock::now() + shortPeriod;
}

// One restart as the client's actions run it, with the old reader's end in between.
void restart(RunEvents& events) {
    ASSERT_TRUE(events.beginStop());
    events.serverReaderEnded();
    events.stopDone();
    ASSERT_TRUE(events.beginStart());
    events.serverReaderStarting();
}

TEST(RunEvents, OnlyTheEndOfTheServerInUseEndsTheRun) {
    RunEvents events;
    events.serverReaderStarting();
    restart(events);
    // The stopped server's end and the new server's start, each once.
    EXPECT_EQ(events.wait(shortPeriod), Woken::serverReplaced);
    EXPECT_EQ(events.wait(shortPeriod), Woken::serverReplaced);
    EXPECT_EQ(events.wait(shortPeriod), Woken::periodPassed);
    events.serverReaderEnded();
    EXPECT_EQ(events.wait(std::nullopt), Woken::serverEnded);
    // The run has ended: no restart begins any more.
    EXPECT_FALSE(events.beginStop());
}

TEST(RunEvents, StopsAndStartsOutOfTurnDoNothing) {
    RunEvents events;
    EXPECT_FALSE(events.beginStart());
    EXPECT_TRUE(events.beginStop());
    EXPECT_FALSE(events.beginStop());
    EXPECT_FALSE(events.beginStart());  // the stop is still under way
    events.stopDone();
    EXPECT_FALSE(events.beginStop());
    EXPECT_TRUE(events.beginStart());
    EXPECT_FALSE(events.beginStart());
    events.startFailed();
    EXPECT_TRUE(events.beginStart());  // a failed start may be tried again
    events.serverReaderStarting();
    EXPECT_FALSE(events.beginStart());
    EXPECT_TRUE(events.beginStop());
}

TEST(RunEvents, AServerThatEndedJustBeforeAStopCountsAsStopped) {
    RunEvents events;
    events.serverReaderEnded();
    ASSERT_TRUE(events.beginStop());
    events.stopDone();
    EXPECT_EQ(events.wait(std::nullopt), Woken::serverReplaced);
    events.clientReaderEnded();
    EXPECT_EQ(events.wait(std::nullopt), Woken::clientEnded);
}

TEST(RunEvents, TheServersEndWinsOverTheClientsAndAnAskedEnd) {
    RunEvents events;
    events.requestEnd();
    events.clientReaderEnded();
    events.serverReaderEnded();
    EXPECT_EQ(events.wait(std::nullopt), Woken::serverEnded);

    RunEvents asked;
    asked.requestEnd();
    EXPECT_EQ(asked.wait(shortPeriod), Woken::endRequested);
}

TEST(RunEvents, TheEndOfTheRunWaitsForAStopUnderWay) {
    RunEvents events;
    ASSERT_TRUE(events.beginStop());
    std::atomic<bool> stopDone{false};
    std::thread client([&] {
        std::this_thread::sleep_for(shortPeriod);
        stopDone = true;
        events.stopDone();
    });
    events.requestEnd();
    EXPECT_EQ(events.wait(std::nullopt), Woken::endRequested);
    EXPECT_TRUE(stopDone);
    client.join();
    EXPECT_FALSE(events.beginStart());
}

TEST(RunEvents, AGoneClientEndsTheRunBeforeAClosedOneOrAnAskedEnd) {
    RunEvents events;
    events.requestEnd();
    events.clientReaderEnded();
    events.clientGone();
    EXPECT_EQ(events.wait(std::nullopt), Woken::clientGone);
}

// Once the run ends, main waits for the server's output to end, the client to go or a
// signal, whichever another thread tells.
TEST(RunEvents, TheWaitWhileEndingEndsWithTheReaderTheClientOrASignal) {
    RunEvents events;
    events.serverReaderStarting();
    std::thread reader([&] {
        std::this_thread::sleep_for(shortPeriod);
        events.serverReaderEnded();
    });
    EXPECT_EQ(events.waitWhileEnding(), Woken::serverEnded);
    reader.join();

    RunEvents gone;
    gone.serverReaderStarting();
    std::thread client([&] {
        std::this_thread::sleep_for(shortPeriod);
        gone.clientGone();
    });
    EXPECT_EQ(gone.waitWhileEnding(), Woken::clientGone);
    client.join();

    RunEvents asked;
    asked.serverReaderStarting();
    asked.requestEnd();
    EXPECT_EQ(asked.waitWhileEnding(), Woken::endRequested);
}

TEST(RunEvents, AStartWaitsUntilMainHasToldTheStoppedServersEnd) {
    RunEvents events;
    ASSERT_TRUE(events.beginStop());
    events.serverReaderEnded();
    events.stopDone();
    ASSERT_TRUE(events.beginStart());
    EXPECT_FALSE(events.waitForServerReaderEndTakenUp(soon()));
    std::thread main([&] {
        EXPECT_EQ(events.wait(std::nullopt), Woken::serverReplaced);
        events.wait(shortPeriod);  // back at its wait: the end has been told
    });
    EXPECT_TRUE(events.waitForServerReaderEndTakenUp(soon() + std::chrono::seconds(30)));
    main.join();
}

}  // namespace
}  // namespace varimux
