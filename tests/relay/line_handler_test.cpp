#include "relay/line_handler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "diag/debug_console.h"
#include "diag/log.h"
#include "plain_rules.h"
#include "relay/byte_sink.h"
#include "relay/outputs.h"
#include "rules/translation_file.h"
#include "scratch_folder.h"

namespace varimux {
namespace {

using Entries = std::vector<std::string>;
using testing::RulePairs;

std::uint32_t stoppedClock() {
    return 0;
}

class StringSink final : public ByteSink {
  public:
    bool write(std::string_view bytes) override {
        written.append(bytes);
        return true;
    }
    std::string written;
};

// What the server side's lines became: the client's bytes, the server's (answers), and
// the log's entries as "mark text".
struct Relayed {
    std::string client;
    std::string server;
    Entries log;
};

Entries entriesOf(const std::filesystem::path& file) {
    Entries entries;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        entries.push_back(line.substr(line.find(": ") + 2));
    }
    return entries;
}

struct HandlerSetup {
    RulePairs toClient = {};  // [Server2Client]
    RulePairs answers = {};   // [Server2Server]
    bool sealed = true;
    bool logged = false;
    bool logSent = false;
    std::size_t lineLimit = maxLineLength;
};

// The server side's handler over string outputs, given reads as its reader gives them.
Relayed relayed(const HandlerSetup& setup, const std::vector<std::string>& reads) {
    testing::ScratchFolder folder;
    TranslationRules rules;
    rules.server2Client = testing::tableOf(setup.toClient, setup.sealed);
    rules.server2Server = testing::tableOf(setup.answers, setup.sealed);
    RelaySettings settings;
    settings.logSent = setup.logSent;
    StringSink server;
    StringSink client;
    SharedOutputs outputs(server, client, nullptr);
    DebugConsole console;
    OutputWriter writer(settings, outputs, console);
    Log log(stoppedClock);
    if (setup.logged) {
        EXPECT_FALSE(log.open((folder.path() / "run.log").string()));
    }
    LineHandler handler(serverDirection(rules), settings, rules.stringTagsPresent, writer, console,
                        log, nullptr);
    LineCutter cutter(setup.lineLimit);
    for (const std::string& read : reads)
        handRead(cutter, handler, read);
    handEnd(cutter, handler);
    log.flush();
    return {client.written, server.written,
            setup.logged ? entriesOf(folder.path() / "run.log") : Entries{}};
}

const std::string overLongEntry = "- Line longer than " + std::to_string(maxLineLength) +
                                  " bytes: passed on whole and untranslated; the log shows its "
                                  "first " +
                                  std::to_string(maxLineLength) + " bytes";

struct RouteCase {
    const char* name;
    HandlerSetup setup;
    std::vector<std::string> reads;
    Relayed expected;
};

void PrintTo(const RouteCase& c, std::ostream* os) {
    *os << c.name;
}

class LineHandlerRoutes : public ::testing::TestWithParam<RouteCase> {};

// Reads in, each output's bytes and the log out, over every route a line can take.
TEST_P(LineHandlerRoutes, SendsAndLogsWhatEachLinesRouteGives) {
    const RouteCase& c = GetParam();
    const Relayed got = relayed(c.setup, c.reads);
    EXPECT_EQ(got.client, c.expected.client);
    EXPECT_EQ(got.server, c.expected.server);
    EXPECT_EQ(got.log, c.expected.log);
}

const RulePairs toClient = {{"zq", "QZ"}};
const RulePairs answers = {{"ping", "pong"}};

INSTANTIATE_TEST_SUITE_P(
    Table, LineHandlerRoutes,
    ::testing::Values(
        RouteCase{"WholeReadsPassAsTheyCame", {}, {"a\nb", "c\nd\n"}, {"a\nbc\nd\n", "", {}}},
        RouteCase{"OnlyLinesWithKeysAreTranslated",
                  {.toClient = toClient, .answers = answers},
                  {"a\nzq1\nb\n", "ping\nc\nd"},
                  {"a\nQZ1\nb\nc\nd\n", "pong\n", {}}},
        RouteCase{"CrDroppedAndNulEndsTheText",
                  {.toClient = toClient},
                  {"a\r\nz\rq\nb", std::string("\0x\nc\n", 5)},
                  {"a\nQZ\nb\nc\n", "", {}}},
        RouteCase{"ALineOverTheBoundGoesOnWholeUntranslated",
                  {.toClient = toClient, .lineLimit = 4},
                  {"zqzqzq", "zq\nzq\n"},
                  {"zqzqzqzq\nQZ\n", "", {}}},
        RouteCase{"ANulEndsAnOverLongLineInWhicheverPiece",
                  {.toClient = toClient, .lineLimit = 4},
                  {std::string("zqzqz\0zq\nzq\0q\n", 14)},
                  {"zqzqz\nQZ\n", "", {}}},
        RouteCase{"LoggedLinesAreDecidedOneByOne",
                  {.toClient = toClient, .logged = true},
                  {"a\nzq\n"},
                  {"a\nQZ\n", "", {"< a", "< zq"}}},
        RouteCase{"ALoggedOverLongLineShowsItsFirstPieceOnce",
                  {.toClient = toClient, .logged = true, .lineLimit = 4},
                  {"abcdefghij\nzq\n"},
                  {"abcdefghij\nQZ\n", "", {"< abcd", overLongEntry, "< zq"}}},
        RouteCase{"LogSentShowsTheLinesAsSentAndTheAnswers",
                  {.toClient = toClient, .answers = answers, .logged = true, .logSent = true},
                  {"zq\nping\n"},
                  {"QZ\n", "pong\n", {"< zq", "{ QZ", "< ping", "= pong"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// However a stream is cut into reads, lines that the read's scan lets pass give the bytes
// of deciding every line on its own through every rule: keys that span a dropped CR or
// hold an LF, an answer's key, NULs, lines begun in one read and ended in another.
TEST(LineHandler, ThePerLineRouteGivesTheBytesOfDecidingEveryLine) {
    const std::string stream =
        std::string("ab\nx a\rb y\nb\na\nping\nq\0ab\nplain\nab", 38) + "\nlast ping\nping";
    const HandlerSetup sealed{.toClient = {{"ab", "AB"}, {"b\na", "LF"}}, .answers = answers};
    HandlerSetup reference = sealed;
    reference.sealed = false;
    for (std::size_t first = 0; first <= stream.size(); ++first) {
        for (std::size_t second = first; second <= stream.size(); second += 5) {
            const std::vector<std::string> reads = {stream.substr(0, first),
                                                    stream.substr(first, second - first),
                                                    stream.substr(second)};
            const Relayed got = relayed(sealed, reads);
            const Relayed expected = relayed(reference, reads);
            ASSERT_EQ(got.client, expected.client) << first << " " << second;
            ASSERT_EQ(got.server, expected.server) << first << " " << second;
        }
    }
}

// Lines that rules make long go out as they pass the bound of what is gathered, not at
// the end of the read: a read of many such lines must not gather them all.
TEST(LineHandler, GatheredOutputGoesOutOncePastItsBound) {
    TranslationRules rules;
    rules.server2Client.add("a", std::string(500, 'b'));
    rules.server2Client.add("b", std::string(500, 'c'));
    rules.server2Client.add("c", std::string(20, 'd'));
    rules.server2Client.seal();
    const RelaySettings settings;
    StringSink server;
    StringSink client;
    SharedOutputs outputs(server, client, nullptr);
    DebugConsole console;
    OutputWriter writer(settings, outputs, console);
    Log log(stoppedClock);
    LineHandler handler(serverDirection(rules), settings, rules.stringTagsPresent, writer, console,
                        log, nullptr);
    const std::size_t lineSize = 500 * 500 * 20 + 1;
    handler.handleLine("a", LineEnd::lineFeed);
    EXPECT_EQ(client.written.size(), lineSize);
    handler.handleLine("a", LineEnd::lineFeed);
    EXPECT_EQ(client.written.size(), 2 * lineSize);
    handler.endOfBatch();
    EXPECT_EQ(client.written.size(), 2 * lineSize);
}

}  // namespace
}  // namespace varimux
