#include "relay/run_events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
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

// A run whose server has started.
struct Running : RunEvents {
    Running() : RunEvents(false) { serverLife(LifeEvent::started); }
};

TEST(RunEvents, OnlyTheEndOfTheServerInUseEndsTheRun) {
    Running events;
    ASSERT_EQ(events.serverLife(LifeEvent::stopAsked), LifeAction::closeInput);
    events.serverOutputEnded();
    EXPECT_EQ(events.wait(shortPeriod), Woken::periodPassed);
    events.serverLife(LifeEvent::childEnded);
    ASSERT_EQ(events.serverLife(LifeEvent::startAsked), LifeAction::startServer);
    events.serverLife(LifeEvent::started);
    events.serverOutputEnded();
    EXPECT_EQ(events.wait(std::nullopt), Woken::serverEnded);
}

TEST(RunEvents, TheServersEndWinsOverTheClientsAndAGoneClientOverAClosedOne) {
    Running events;
    events.requestEnd();
    events.clientReaderEnded();
    events.clientGone();
    EXPECT_EQ(events.wait(std::nullopt), Woken::clientGone);
    events.serverOutputEnded();
    EXPECT_EQ(events.wait(std::nullopt), Woken::serverEnded);

    Running asked;
    asked.requestEnd();
    EXPECT_EQ(asked.wait(shortPeriod), Woken::endRequested);
}

// Once the client has closed, main waits for the server's output to end, the client to go
// or a signal, whichever another thread tells.
TEST(RunEvents, TheWaitWhileEndingEndsWithTheOutputTheClientOrASignal) {
    Running events;
    std::thread reader([&] {
        std::this_thread::sleep_for(shortPeriod);
        events.serverOutputEnded();
    });
    EXPECT_EQ(events.waitWhileEnding(), Woken::serverEnded);
    reader.join();

    Running gone;
    std::thread client([&] {
        std::this_thread::sleep_for(shortPeriod);
        gone.clientGone();
    });
    EXPECT_EQ(gone.waitWhileEnding(), Woken::clientGone);
    client.join();

    Running asked;
    asked.requestEnd();
    EXPECT_EQ(asked.waitWhileEnding(), Woken::endRequested);
}

// A stop's wait for its server's end: the output's end, from the reader's thread, ends it;
// a gone client cuts it short only where that is allowed.
TEST(RunEvents, AStopWaitsForItsServersOutputUnlessCutShort) {
    Running events;
    events.serverLife(LifeEvent::stopAsked);
    events.serverLife(LifeEvent::childEnded);
    std::thread reader([&] {
        std::this_thread::sleep_for(shortPeriod);
        events.serverOutputEnded();
    });
    EXPECT_TRUE(events.waitForServerEnd(true, std::nullopt));
    reader.join();

    Running gone;
    gone.serverLife(LifeEvent::stopAsked);
    gone.serverLife(LifeEvent::childEnded);
    gone.clientGone();
    EXPECT_FALSE(gone.waitForServerEnd(true, std::nullopt));
    EXPECT_FALSE(gone.waitForServerEnd(false, soon()));
}

TEST(RunEvents, TheRunsEndWaitsForARulesStopUnderWay) {
    Running events;
    events.serverLife(LifeEvent::stopAsked);
    EXPECT_FALSE(events.waitForSettledServer(soon()));
    std::thread client([&] {
        std::this_thread::sleep_for(shortPeriod);
        events.serverLife(LifeEvent::childEnded);
        events.serverOutputEnded();
    });
    EXPECT_TRUE(events.waitForSettledServer(std::nullopt));
    client.join();
    EXPECT_EQ(events.serverState(), ServerState::ended);
}

// Main waits in its own wait, which takes what it watches (a signal here) meanwhile; a
// change from another thread wakes it, so nothing main waits for is missed.
TEST(RunEvents, MainWaitsInItsOwnWaitAndEveryChangeWakesIt) {
    Running events;
    std::atomic<int> wakes{0};
    std::atomic<int> waits{0};
    events.setMainWait(
        [&](std::optional<RunEvents::TimePoint>) {
            // A signal taken by main's first wait asks the run's end.
            if (waits++ == 0) events.requestEnd();
        },
        [&] { ++wakes; });
    EXPECT_EQ(events.wait(std::nullopt), Woken::endRequested);
    EXPECT_EQ(waits, 1);
    std::thread client([&] { events.clientGone(); });
    client.join();
    EXPECT_GE(wakes, 2);
    // On another thread a wait is the lock's own, which the same changes wake.
    std::thread other([&] { EXPECT_EQ(events.wait(std::nullopt), Woken::clientGone); });
    other.join();
    EXPECT_EQ(waits, 1);
}

}  // namespace
}  // namespace varimux
