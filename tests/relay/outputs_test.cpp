#include "relay/outputs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "diag/log.h"
#include "platform/files.h"
#include "scratch_folder.h"
#include "string_sink.h"

namespace varimux {
namespace {

using testing::readFile;
using testing::StringSink;

std::uint32_t now = 0;
std::uint32_t ticks() {
    return now;
}

// The log's entries, each with the system's line end.
std::string entries(std::initializer_list<std::string_view> lines) {
    std::string all;
    for (std::string_view line : lines)
        all.append(line).append(platform::textLineEnd);
    return all;
}

// An answer held back while the other side writes a line is logged as it goes out: after
// what was logged meanwhile, stamped then, while the other entries of its batch are
// logged at once, in their order. Written at once, a batch stays as it was.
TEST(SharedOutputs, TheEntriesOfLinesHeldBackAreLoggedAsTheLinesGoOut) {
    testing::ScratchFolder folder;
    const std::string name = folder.file("run.log");
    now = 0;
    Log log(ticks);
    ASSERT_EQ(log.open(name), std::error_code());
    log.startClock();
    StringSink server;
    StringSink client;
    SharedOutputs outputs(server, client, log, nullptr);

    outputs.writePart(Output::clientOutput, "ask> ", false);
    now = 1;
    LogBatch answers;
    log.addLogEntry(answers, clientMark, "whoami");
    log.addHeldBackEntry(answers, answerMark, "you");
    log.addLogEntry(answers, clientMark, "name");
    log.addHeldBackEntry(answers, answerMark, "Varimux");
    log.addLogEntry(answers, eventMark, "after");
    outputs.write(Output::clientOutput, "you\nVarimux\n", {}, &answers);
    EXPECT_TRUE(answers.empty());
    log.flush();
    EXPECT_EQ(readFile(name), entries({"0.001: > whoami", "0.001: > name", "0.001: - after"}));

    now = 50;
    log.writeLogEntry(serverMark, "ask> done");
    now = 60;
    outputs.writePart(Output::clientOutput, "done\n", true);
    EXPECT_EQ(client.written, "ask> done\nyou\nVarimux\n");
    log.flush();
    EXPECT_EQ(readFile(name), entries({"0.001: > whoami", "0.001: > name", "0.001: - after",
                                       "0.050: < ask> done", "0.060: = you", "0.060: = Varimux"}));

    now = 70;
    log.addLogEntry(answers, clientMark, "whoami");
    log.addHeldBackEntry(answers, answerMark, "you");
    log.addLogEntry(answers, clientMark, "x");
    now = 80;
    outputs.write(Output::clientOutput, "you\n", {}, &answers);
    log.flush();
    EXPECT_EQ(client.written, "ask> done\nyou\nVarimux\nyou\n");
    EXPECT_EQ(readFile(name), entries({"0.001: > whoami", "0.001: > name", "0.001: - after",
                                       "0.050: < ask> done", "0.060: = you", "0.060: = Varimux",
                                       "0.070: > whoami", "0.070: = you", "0.070: > x"}));
}

}  // namespace
}  // namespace varimux
