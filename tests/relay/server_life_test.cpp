#include "relay/server_life.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace varimux {
namespace {

using E = LifeEvent;
using A = LifeAction;
using S = ServerState;

struct LifeCase {
    std::string name;
    bool hard;
    // Each event and what the one who saw it must do next.
    std::vector<std::pair<E, A>> steps;
    S last;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const LifeCase& row, std::ostream* out) {
    *out << row.name;
}

class ServerLifeTable : public ::testing::TestWithParam<LifeCase> {};

TEST_P(ServerLifeTable, EachEventGivesItsAction) {
    const LifeCase& row = GetParam();
    ServerLife life(row.hard);
    ASSERT_EQ(life.on(E::started), A::none);
    for (std::size_t i = 0; i < row.steps.size(); ++i)
        EXPECT_EQ(life.on(row.steps[i].first), row.steps[i].second) << "step " << i;
    EXPECT_EQ(life.state(), row.last);
}

std::string caseName(const ::testing::TestParamInfo<LifeCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ServerLifeTable,
    ::testing::Values(
        // The server ends on its end of input: its output is read to the end, whichever
        // comes first, and a start may follow at once.
        LifeCase{"StopOfAServerThatEndsOnItsInput",
                 false,
                 {{E::stopAsked, A::closeInput},
                  {E::childEnded, A::awaitOutput},
                  {E::outputEnded, A::stopped},
                  {E::startAsked, A::startServer},
                  {E::started, A::none}},
                 S::running},
        LifeCase{
            "OutputEndsBeforeTheProcess",
            false,
            {{E::stopAsked, A::closeInput}, {E::outputEnded, A::none}, {E::childEnded, A::stopped}},
            S::ended},
        // A server that outlives a soft stop is let go; its life ends with its read.
        LifeCase{"SoftStopLetsGo",
                 false,
                 {{E::stopAsked, A::closeInput},
                  {E::graceOver, A::letGo},
                  {E::outputEnded, A::stopped},
                  {E::stopAsked, A::refuseStop}},
                 S::ended},
        // Its output ended, but the process outlived the grace: nothing is left to read.
        LifeCase{
            "LetGoAfterItsOutputEnded",
            false,
            {{E::outputEnded, A::runEnds}, {E::runEnding, A::closeInput}, {E::graceOver, A::letGo}},
            S::ended},
        LifeCase{"HardStopEndsTheGroupEvenOfAnEndedServer",
                 true,
                 {{E::stopAsked, A::closeInput},
                  {E::childEnded, A::terminateGroup},
                  {E::groupEnded, A::awaitOutput},
                  {E::outputEnded, A::stopped}},
                 S::ended},
        // A signal during a soft stop's grace turns it hard.
        LifeCase{"SignalDuringTheGraceMakesTheStopHard",
                 false,
                 {{E::stopAsked, A::closeInput},
                  {E::signalled, A::none},
                  {E::graceOver, A::terminateGroup},
                  {E::outputEnded, A::none},
                  {E::groupEnded, A::stopped}},
                 S::ended},
        // Only the server in use ends the run by its end; one being stopped does not.
        LifeCase{"TheRunningServersEndEndsTheRun",
                 false,
                 {{E::outputEnded, A::runEnds},
                  {E::runEnding, A::closeInput},
                  {E::childEnded, A::stopped}},
                 S::ended},
        // Starts and stops out of turn do nothing, and a start is refused once the run ends.
        LifeCase{"OutOfTurn",
                 false,
                 {{E::startAsked, A::refuseStart},
                  {E::stopAsked, A::closeInput},
                  {E::stopAsked, A::refuseStop},
                  {E::startAsked, A::refuseStart},
                  {E::childEnded, A::awaitOutput},
                  {E::outputEnded, A::stopped},
                  {E::runEnding, A::refuseStop},
                  {E::startAsked, A::refuseStart}},
                 S::ended},
        // Once a signal has asked the run's end, a rule's stop may finish but no server
        // starts after it: none would be ended.
        LifeCase{"NoStartOnceASignalAskedTheEnd",
                 false,
                 {{E::stopAsked, A::closeInput},
                  {E::childEnded, A::awaitOutput},
                  {E::signalled, A::none},
                  {E::outputEnded, A::stopped},
                  {E::startAsked, A::refuseStart}},
                 S::ended},
        // A failed start leaves no server, and may be tried again.
        LifeCase{"FailedStartMayBeTriedAgain",
                 false,
                 {{E::stopAsked, A::closeInput},
                  {E::childEnded, A::awaitOutput},
                  {E::outputEnded, A::stopped},
                  {E::startAsked, A::startServer},
                  {E::startFailed, A::reportFailure},
                  {E::stopAsked, A::refuseStop},
                  {E::startAsked, A::startServer}},
                 S::starting}),
    caseName);

TEST(ServerLife, AFailedStartIsRememberedUntilOneWorks) {
    ServerLife life(false);
    life.on(E::started);
    life.on(E::stopAsked);
    life.on(E::childEnded);
    life.on(E::outputEnded);
    life.on(E::startAsked);
    life.on(E::startFailed);
    EXPECT_TRUE(life.startHasFailed());
    life.on(E::startAsked);
    life.on(E::started);
    EXPECT_FALSE(life.startHasFailed());
    EXPECT_FALSE(life.outputHasEnded());
}

}  // namespace
}  // namespace varimux
