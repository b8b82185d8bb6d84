#include "relay/line_handler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "diag/debug_console.h"
#include "diag/log.h"
#include "platform/files.h"
#include "process/server_process.h"
#include "relay/outputs.h"
#include "rules/translation_file.h"
#include "scratch_folder.h"

namespace varimux {
namespace {

std::uint32_t stoppedClock() {
    return 0;
}

// Lines that rules make long go out as they pass the bound of what is gathered, not at
// the end of the read: a read of many such lines must not gather them all.
TEST(LineHandler, GatheredOutputGoesOutOncePastItsBound) {
    testing::ScratchFolder folder;
    const std::filesystem::path outputName = folder.path() / "output";
    platform::OpenedFile output = platform::openForAppendShared(outputName.string());
    ASSERT_FALSE(output.error);
    TranslationRules rules;
    rules.server2Client.add("a", std::string(500, 'b'));
    rules.server2Client.add("b", std::string(500, 'c'));
    rules.server2Client.add("c", std::string(20, 'd'));
    rules.server2Client.seal();
    const RelaySettings settings;
    ServerProcess server;
    SharedOutputs outputs(server, output.handle.get(), nullptr);
    DebugConsole console;
    OutputWriter writer(settings, outputs, console);
    Log log(stoppedClock);
    LineHandler handler(serverDirection(rules), settings, rules.stringTagsPresent, writer, console,
                        log, nullptr);
    const std::uintmax_t lineSize = 500 * 500 * 20 + 1;
    handler.handleLine("a", LineEnd::lineFeed);
    EXPECT_EQ(std::filesystem::file_size(outputName), lineSize);
    handler.handleLine("a", LineEnd::lineFeed);
    EXPECT_EQ(std::filesystem::file_size(outputName), 2 * lineSize);
    handler.endOfBatch();
    EXPECT_EQ(std::filesystem::file_size(outputName), 2 * lineSize);
}

}  // namespace
}  // namespace varimux
