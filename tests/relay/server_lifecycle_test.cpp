#include "relay/server_lifecycle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "diag/log.h"
#include "diag/tell_user.h"
#include "log_entries.h"
#include "scratch_folder.h"

namespace varimux {
namespace {

using Steps = std::vector<std::string>;
using testing::entriesOf;
using testing::stoppedClock;

// Long enough to tell a server that ends on its input from one that runs on; only which
// of the two it was is checked, never how long it took.
constexpr std::chrono::milliseconds grace{20};
constexpr std::uint32_t serverId = 42;
const ServerEnd exited{0, 0}, killed{137, 9};

std::error_code refusal() {
    return std::make_error_code(std::errc::permission_denied);
}

// How the stand-in server behaves.
struct Script {
    bool startWorks = true;
    bool endsOnItsInput = true;
    // A process it left behind keeps its output open after it has ended.
    bool outputOutlivesIt = false;
};

// A server's process as the script says, and the reading of its output; each step the
// server's life takes on them is recorded. Its output closes as it ends, unless the
// script keeps it open; a drop ends the read at once.
class ScriptedServer final : public ServerChild, public ServerOutputReading {
  public:
    ScriptedServer(const Script& script, RunEvents& events) : script(script), events(events) {}

    Steps steps;

    ServerStart start(const ServerCommand&) override {
        steps.push_back("start");
        if (!script.startWorks) return {0, refusal(), {}};
        running = true;
        inputClosed = false;
        ended.reset();
        return {serverId, {}, {}};
    }
    void closeInput() override {
        steps.push_back("close input");
        inputClosed = true;
        if (script.endsOnItsInput) end(exited);
    }
    bool inputOpen() const override { return running && !inputClosed; }
    std::optional<ServerEnd> endIfOver() override { return ended; }
    ServerEnd terminateGroup() override {
        steps.push_back("terminate group");
        if (!ended) end(killed);
        return *ended;
    }
    std::uint32_t letGo() override {
        steps.push_back("let go");
        running = false;
        return serverId;
    }
    void release() override {
        steps.push_back("release");
        running = false;
    }

    bool readServerOutput() override {
        steps.push_back("read output");
        return true;
    }
    void dropServerOutput(bool relayWaiting) override {
        steps.push_back(relayWaiting ? "drop output, relaying what waits" : "drop output");
        events.serverOutputEnded();
    }

  private:
    void end(ServerEnd how) {
        ended = how;
        if (!script.outputOutlivesIt) events.serverOutputEnded();
    }

    const Script& script;
    RunEvents& events;
    bool running = false;
    bool inputClosed = false;
    std::optional<ServerEnd> ended;
};

// What is asked of the server's life after the run's first start.
enum class Ask { ruleStop, ruleStart, signal, endAsClientClosed, endAsClientGone, endAsSignalled };

struct LifecycleCase {
    std::string name;
    bool hard;
    Script script;
    std::vector<Ask> asks;
    Steps steps;
    std::vector<std::string> log;  // "mark text"
    int exitStatus;
};

void PrintTo(const LifecycleCase& row, std::ostream* out) {
    *out << row.name;
}

class ServerLifecycleTable : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(ServerLifecycleTable, EachAskTakesItsStepsAndLogsThem) {
    const LifecycleCase& row = GetParam();
    testing::ScratchFolder folder;
    Log log{stoppedClock};
    ASSERT_FALSE(log.open(folder.file("run.log")));
    RunEvents events(row.hard);
    ScriptedServer server(row.script, events);
    bool clientToldOfFailedStart = false;
    ServerLifecycle lifecycle(server, events, {ServerCommand::fromText("engine"), row.hard, grace},
                              log, server, [&] { clientToldOfFailedStart = true; });

    if (lifecycle.start({.announce = true})) server.readServerOutput();
    for (Ask ask : row.asks) {
        switch (ask) {
            case Ask::ruleStop:
                if (lifecycle.prepareStop()) lifecycle.stopServerAction();
                break;
            case Ask::ruleStart:
                lifecycle.startServerAction();
                break;
            case Ask::signal:
                events.requestEnd();
                break;
            case Ask::endAsClientClosed:
                lifecycle.endRun(RunEnd::clientEnded, std::nullopt);
                break;
            case Ask::endAsClientGone:
                lifecycle.endRun(RunEnd::clientGone, std::nullopt);
                break;
            case Ask::endAsSignalled:
                lifecycle.endRun(RunEnd::signalled, std::chrono::steady_clock::now() + grace);
                break;
        }
    }
    log.flush();

    EXPECT_EQ(server.steps, row.steps);
    EXPECT_EQ(entriesOf(folder.path() / "run.log"), row.log);
    EXPECT_EQ(lifecycle.exitStatus(), row.exitStatus);
    EXPECT_EQ(clientToldOfFailedStart, !row.script.startWorks);
}

std::string caseName(const ::testing::TestParamInfo<LifecycleCase>& info) {
    return info.param.name;
}

const std::string starting = "- Starting server: engine",
                  softStop = "- Stopping server communication",
                  hardStop = "- Stopping server (hard)", closed = "- Server closed",
                  endedAsExited = "- Server ended: exit status 0",
                  endedAsKilled = "- Server ended: " + describeServerEnd(killed),
                  startRefused = "- Error starting server program engine: " + reasonText(refusal());

INSTANTIATE_TEST_SUITE_P(
    Sequences, ServerLifecycleTable,
    ::testing::Values(
        LifecycleCase{"ARuleStopsAServerThatEndsOnItsInputAndStartsTheNext",
                      false,
                      {},
                      {Ask::ruleStop, Ask::ruleStart},
                      {"start", "read output", "close input", "release", "start", "read output"},
                      {starting, softStop, closed, endedAsExited, starting},
                      0},
        // A soft stop lets a server that runs on go, and what it wrote is still relayed.
        LifecycleCase{
            "ASoftStopLetsAServerThatRunsOnGo",
            false,
            {.endsOnItsInput = false},
            {Ask::ruleStop},
            {"start", "read output", "close input", "let go", "drop output, relaying what waits"},
            {starting, softStop, "- Server let go: process 42", closed},
            0},
        LifecycleCase{"AHardStopEndsTheGroupOfAServerThatRunsOn",
                      true,
                      {.endsOnItsInput = false},
                      {Ask::ruleStop},
                      {"start", "read output", "close input", "terminate group"},
                      {starting, hardStop, closed, endedAsKilled},
                      137},
        // The server has ended, but what it left behind holds its output: after the grace
        // what waits is relayed and the output let go, so no line waits on it.
        LifecycleCase{
            "AnOutputHeldByWhatTheServerLeftIsLetGoAfterTheGrace",
            false,
            {.outputOutlivesIt = true},
            {Ask::ruleStop},
            {"start", "read output", "close input", "release", "drop output, relaying what waits"},
            {starting, softStop,
             "- Server output let go: still open the grace after the server's end", closed,
             endedAsExited},
            0},
        LifecycleCase{"AStartWhileAServerRunsIsRefused",
                      false,
                      {},
                      {Ask::ruleStart},
                      {"start", "read output"},
                      {starting},
                      0},
        // Each failed start is told; a rule may try again, and the run's status says the
        // last start failed.
        LifecycleCase{"AFailedStartIsToldAndARuleMayTryAgain",
                      false,
                      {.startWorks = false},
                      {Ask::ruleStart},
                      {"start", "release", "start", "release"},
                      {starting, startRefused, starting, startRefused},
                      1},
        // A client that closed its input still gets all the server writes.
        LifecycleCase{"TheRunsEndAfterTheClientClosedReadsTheServerToItsEnd",
                      false,
                      {},
                      {Ask::endAsClientClosed},
                      {"start", "read output", "close input", "release"},
                      {starting, softStop, endedAsExited},
                      0},
        // Nobody would read what the server writes: it learns so at once.
        LifecycleCase{"TheRunsEndWithTheClientGoneDropsTheOutputAtOnce",
                      false,
                      {.outputOutlivesIt = true},
                      {Ask::endAsClientGone},
                      {"start", "read output", "close input", "drop output", "release"},
                      {starting, softStop, endedAsExited},
                      0},
        // A signal turns even a soft stop hard, and once it asked the run's end no server
        // starts, since none would be ended.
        LifecycleCase{"ASignalEndsTheGroupAndNoServerStartsAfterIt",
                      false,
                      {.endsOnItsInput = false},
                      {Ask::signal, Ask::endAsSignalled, Ask::ruleStart},
                      {"start", "read output", "close input", "terminate group"},
                      {starting, hardStop, endedAsKilled},
                      137},
        LifecycleCase{"NoStartAfterARuleStopOnceASignalAskedTheEnd",
                      false,
                      {},
                      {Ask::ruleStop, Ask::signal, Ask::ruleStart},
                      {"start", "read output", "close input", "release"},
                      {starting, softStop, closed, endedAsExited},
                      0}),
    caseName);

}  // namespace
}  // namespace varimux
