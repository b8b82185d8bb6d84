/*
 * Sends three payloads through Varimux in both directions and checks that they cross whole: a line
 * at the length limit, one line per byte value, and a million empty lines. The expected report is
 * built locally by folding each line's relayed() form, then an LF, into fingerprint. That report
 * is compared with the server's line count, byte count and hash. The server is then asked to emit
 * the same lines back, and each one must equal relayed(make(i)) in turn.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <ostream>
#include <string>

#include "relay_client.h"
#include "stress_data.h"
#include "stress_server.h"
#include "varimux_session.h"

namespace stress {
namespace {

// The longest line the rules work on: a longer one passes whole but untranslated, so this
// case keeps to lines that every path takes as lines.
constexpr std::size_t bigLineSize = std::size_t(1) << 20;

// The index is ignored. The line is built once as 1 << 20 = 1048576 letters cycling a..z and is
// returned as a copy on every call.
std::string bigLine(long) {
    static const std::string line = [] {
        std::string letters(bigLineSize, '\0');
        for (std::size_t i = 0; i < letters.size(); ++i)
            letters[i] = static_cast<char>('a' + i % 26);
        return letters;
    }();
    return line;
}

// Line i is binaryLine of byte value i, so the 256 cases of EveryByteValue go through values 0 to
// 255 once each.
std::string everyByte(long i) {
    return binaryLine(static_cast<unsigned char>(i));
}

std::string empty(long) {
    return {};
}

// Lines that the client sends and that the server, asked with emitRequest, sends back.
struct Payload {
    // Names the case in listings and in the figures line.
    const char* name;
    // How many lines are sent, and how many the emit request must bring back.
    long count;
    // Gives line i without its LF.
    std::string (*make)(long);
    // The server request that emits the same lines; its number is bigLineSize for the long line
    // and count for the empty lines.
    const char* emitRequest;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Payload& value, std::ostream* out) {
    *out << value.name;
}

class Payloads : public testing::TestWithParam<Payload> {};

TEST_P(Payloads, CrossBothWaysWhole) {
    const Payload& payload = GetParam();
    e2e::ScratchFolder folder;
    RelayClient varimux("/l run.log " + stressServerCommand(folder.path()), folder.path());
    ASSERT_NE(readyPid(varimux.readLine()), 0);

    std::string sent;
    Report expected;
    // The hash starts from the fingerprint of "" and chains each arriving line and then "\n", so
    // both order and line breaks affect it.
    expected.hash = fingerprint("");
    for (long i = 0; i < payload.count; ++i) {
        const std::string line = payload.make(i);
        sent += line + "\n";
        const std::string arrives = relayed(line);
        ++expected.lines;
        // bytes counts only the relayed text, not the LF.
        expected.bytes += static_cast<long long>(arrives.size());
        expected.hash = fingerprint("\n", fingerprint(arrives, expected.hash));
    }
    // report goes in the same write after the payload, so the server reports only after it has
    // read every line.
    ASSERT_TRUE(varimux.send(sent + "report\n"));
    Report report = parseReport(varimux.readLine().value_or(""));
    EXPECT_EQ(report.lines, expected.lines);
    EXPECT_EQ(report.bytes, expected.bytes);
    EXPECT_EQ(report.hash, expected.hash);

    ASSERT_TRUE(varimux.send(std::string(payload.emitRequest) + "\n"));
    long long received = 0;
    for (long i = 0; i < payload.count; ++i) {
        std::optional<std::string> line = varimux.readLine();
        ASSERT_TRUE(line) << "line " << i;
        ASSERT_EQ(*line, relayed(payload.make(i))) << "line " << i;
        // received adds the LF that readLine strips, so the figures total counts bytes as they
        // crossed.
        received += static_cast<long long>(line->size()) + 1;
    }
    EXPECT_EQ(varimux.readLine(), "emitted");
    ASSERT_TRUE(varimux.send("quit-after:0\n"));
    EXPECT_NE(parseReport(varimux.readLine().value_or("")).pid, 0);
    EXPECT_EQ(varimux.finish(), 0);
    // Both directions carry count lines, hence 2 * count.
    std::cout << "[figures] " << payload.name << ": " << 2 * payload.count << " lines, "
              << sent.size() + static_cast<std::size_t>(received)
              << " bytes relayed both ways, none lost\n";
}

INSTANTIATE_TEST_SUITE_P(
    Stress, Payloads,
    testing::Values(Payload{"LineOfTheLengthLimit", 1, bigLine, "emit-big:1048576"},
                    Payload{"EveryByteValue", 256, everyByte, "emit-binary"},
                    Payload{"MillionEmptyLines", 1000000, empty, "emit-empty:1000000"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stress
