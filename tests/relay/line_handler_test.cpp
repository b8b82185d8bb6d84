#include "relay/line_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "diag/debug_console.h"
#include "diag/log.h"
#include "log_entries.h"
#include "plain_rules.h"
#include "relay/outputs.h"
#include "rules/translation_file.h"
#include "scratch_folder.h"
#include "string_sink.h"

namespace varimux {
namespace {

using Entries = std::vector<std::string>;
using testing::entriesOf;
using testing::RulePairs;
using testing::stoppedClock;
using testing::StringSink;

// What the server side's lines became: the client's bytes, the server's (answers), and
// the log's entries as "mark text".
struct Relayed {
    std::string client;
    std::string server;
    Entries log;
    std::size_t promptsPassed = 0;
};

struct HandlerSetup {
    RulePairs toClient = {};  // [Server2Client]
    RulePairs answers = {};   // [Server2Server]
    bool sealed = true;
    bool logged = false;
    bool logSent = false;
    std::size_t lineLimit = maxLineLength;
    // After each read but the last the side pauses, and an unfinished line the handler
    // lets go on does.
    bool pauses = false;
};

// The server side's handler over string outputs; rules and settings outlive it.
struct ServerSide {
    ServerSide(const TranslationRules& rules, const RelaySettings& settings)
        : writer(settings, outputs, console),
          handler(serverDirection(rules), settings, rules.stringTagsPresent, writer, console, log,
                  nullptr) {}

    StringSink server;
    StringSink client;
    Log log{stoppedClock};
    SharedOutputs outputs{server, client, log, nullptr};
    DebugConsole console;
    OutputWriter writer;
    LineHandler handler;
};

// The server side's handler over string outputs, given reads as its reader gives them.
TranslationRules rulesOf(const HandlerSetup& setup) {
    TranslationRules rules;
    rules.server2Client = testing::tableOf(setup.toClient, setup.sealed);
    rules.server2Server = testing::tableOf(setup.answers, setup.sealed);
    // As the loader sets it: a replacement asks for string tags.
    rules.stringTagsPresent =
        std::any_of(setup.toClient.begin(), setup.toClient.end(),
                    [](const auto& pair) { return holdsTagMarker(pair.second); });
    return rules;
}

// The rules are the setup's, built once by the caller.
Relayed relayed(const HandlerSetup& setup, const TranslationRules& rules,
                const std::vector<std::string>& reads) {
    std::optional<testing::ScratchFolder> folder;
    if (setup.logged) folder.emplace();
    RelaySettings settings;
    settings.logSent = setup.logSent;
    settings.promptPause = std::chrono::milliseconds(0);
    ServerSide side(rules, settings);
    if (setup.logged) {
        EXPECT_FALSE(side.log.open((folder->path() / "run.log").string()));
    }
    auto& [server, client, log, outputs, console, writer, handler] = side;
    LineCutter cutter(setup.lineLimit);
    std::size_t promptsPassed = 0;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        handRead(cutter, handler, reads[i]);
        const std::size_t passed = handler.progress().passedOfPending;
        if (setup.pauses && i + 1 < reads.size()) {
            handPause(cutter, handler);
            if (handler.progress().passedOfPending > passed) ++promptsPassed;
        }
    }
    handEnd(cutter, handler);
    log.flush();
    return {client.written, server.written,
            setup.logged ? entriesOf(folder->path() / "run.log") : Entries{}, promptsPassed};
}

Relayed relayed(const HandlerSetup& setup, const std::vector<std::string>& reads) {
    return relayed(setup, rulesOf(setup), reads);
}

const std::string overLongEntry = "- Line longer than " + std::to_string(maxLineLength) +
                                  " bytes: passed on whole and untranslated; the log shows its "
                                  "first " +
                                  std::to_string(maxLineLength) + " bytes";

std::string nulCut(std::size_t dropped) {
    return "- Line cut at a NUL: " + std::to_string(dropped) + " bytes dropped, the NUL included";
}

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

const std::string overLongLine = std::string(maxLineLength, 'a') + "bcdef";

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
        RouteCase{"APauseInsideAnOverLongLineKeepsItWhole",
                  {.lineLimit = 3, .pauses = true},
                  {"aaaaa", "b\nc"},
                  {"aaaaab\nc\n", "", {}}},
        RouteCase{"ALoggedReadGivesEachLineItsEntryAndTranslatesOnlyTheOneWithAKey",
                  {.toClient = toClient, .logged = true},
                  {"a\nzq\n"},
                  {"a\nQZ\n", "", {"< a", "< zq"}}},
        // At the real bound: a run of lines the log takes in one go stops before it.
        RouteCase{"ALoggedOverLongLineShowsItsFirstPieceOnce",
                  {.toClient = toClient, .logged = true},
                  {"ok\n" + overLongLine + "\nzq\n"},
                  {"ok\n" + overLongLine + "\nQZ\n",
                   "",
                   {"< ok", "< " + overLongLine.substr(0, maxLineLength), overLongEntry, "< zq"}}},
        // However a line goes, a NUL that ends its text is told with the bytes it cost.
        RouteCase{"ALoggedLineCutAtANulSaysWhatItLost",
                  {.toClient = toClient, .logged = true, .lineLimit = 4},
                  {std::string("a\0bc\nzqzqz\0zq\n", 14)},
                  {"a\nzqzqz\n", "", {"< a", nulCut(3), "< zqzq", overLongEntry, nulCut(3)}}},
        RouteCase{"ALoggedPromptCutAtANulSaysWhatItsLineLost",
                  {.logged = true, .pauses = true},
                  {std::string("ask\0me", 6), "> x\n"},
                  {"ask\n", "", {"< ask", nulCut(6)}}},
        RouteCase{"LogSentShowsTheLinesAsSentAndTheAnswers",
                  {.toClient = toClient, .answers = answers, .logged = true, .logSent = true},
                  {"zq\nping\n"},
                  {"QZ\n", "pong\n", {"< zq", "{ QZ", "< ping", "= pong"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// However a stream is cut into reads, lines that the read's scan lets pass give the bytes
// of deciding every line on its own through every rule: keys that span a dropped CR or
// hold an LF, an answer's key, NULs, lines begun in one read and ended in another.
TEST(LineHandler, ThePerLineRouteGivesTheBytesOfDecidingEveryLine) {
    constexpr char withNul[] = "ab\nx a\rb y\nb\na\nping\nq\0ab\nplain\nab";
    const std::string stream = std::string(withNul, sizeof withNul - 1) + "\nlast ping\nping";
    const HandlerSetup sealed{.toClient = {{"ab", "AB"}, {"b\na", "LF"}}, .answers = answers};
    HandlerSetup reference = sealed;
    reference.sealed = false;
    const TranslationRules sealedRules = rulesOf(sealed);
    const TranslationRules referenceRules = rulesOf(reference);
    for (std::size_t first = 0; first <= stream.size(); ++first) {
        for (std::size_t second = first; second <= stream.size(); second += 5) {
            const std::vector<std::string> reads = {stream.substr(0, first),
                                                    stream.substr(first, second - first),
                                                    stream.substr(second)};
            const Relayed got = relayed(sealed, sealedRules, reads);
            const Relayed expected = relayed(reference, referenceRules, reads);
            ASSERT_EQ(got.client, expected.client) << first << " " << second;
            ASSERT_EQ(got.server, expected.server) << first << " " << second;
        }
    }
}

// A prompt that goes on before its line ends changes nothing in what the sides get: over
// random rules (string-tag rules, which take over the whole text, among them), answers
// and lines, a line passed in two parts gives each output exactly the bytes of the whole
// line, and where the rules could change the prompt it waits.
TEST(LineHandler, APromptPassedEarlyGivesTheBytesOfTheWholeLine) {
    std::uint32_t seed = 1;
    auto next = [&seed](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    auto text = [&next](std::size_t longest, std::string_view bytes) {
        std::string made(next(static_cast<std::uint32_t>(longest)) + 1, ' ');
        for (char& c : made)
            c = bytes[next(static_cast<std::uint32_t>(bytes.size()))];
        return made;
    };
    const std::string tagTexts[] = {"[<string>]", "<string2>", "<string1> x"};
    std::size_t prompts = 0;
    for (int round = 0; round < 600; ++round) {
        HandlerSetup setup;
        for (int count = next(4); count > 0; --count)
            setup.toClient.emplace_back(text(3, "ab> "),
                                        next(4) == 0 ? tagTexts[next(3)] : text(3, "AB\n "));
        for (int count = next(3); count > 0; --count)
            setup.answers.emplace_back(text(3, "ab>"), "answer");
        const std::string line = text(5, "ab> ") + "\n";
        const TranslationRules rules = rulesOf(setup);
        const Relayed whole = relayed(setup, rules, {line});
        setup.pauses = true;
        for (std::size_t cut = 1; cut < line.size(); ++cut) {
            const Relayed split = relayed(setup, rules, {line.substr(0, cut), line.substr(cut)});
            ASSERT_EQ(split.client, whole.client) << "round " << round << " cut " << cut;
            ASSERT_EQ(split.server, whole.server) << "round " << round << " cut " << cut;
            prompts += split.promptsPassed;
        }
    }
    EXPECT_GT(prompts, 0u);
}

// Which prompts go on early: the rules and answers that could change one hold it back.
TEST(LineHandler, APromptGoesOnOnlyWhenNoRuleOrAnswerCanChangeIt) {
    struct Case {
        const char* name;
        RulePairs toClient;
        RulePairs answers;
        bool passes;
    } cases[] = {
        {"NoRules", {}, {}, true},
        {"RulesThatDoNotTouchIt", {{"zq", "QZ"}}, {{"ping", "pong"}}, true},
        {"AKeyInIt", {{">>", "]]"}}, {}, false},
        {"AKeyThatMayCrossThePause", {{" x", "X"}}, {}, false},
        {"AnAnswersKeyThatBeginsWithIt", {}, {{">>> quit", "bye"}}, false},
        // A string-tag rule takes over the whole line when its key comes after the prompt.
        {"AStringTagRule", {{"K", "[<string>]"}}, {}, false},
    };
    for (const Case& test : cases) {
        const Relayed got = relayed({.toClient = test.toClient,
                                     .answers = test.answers,
                                     .logged = true,
                                     .logSent = true,
                                     .pauses = true},
                                    {">>> ", "x\n"});
        const Entries sentEarly = {"{ >>> ", "< >>> x", "{ x"};
        EXPECT_EQ(got.log == sentEarly, test.passes) << test.name;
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
    ServerSide side(rules, settings);
    auto& [server, client, log, outputs, console, writer, handler] = side;
    const std::size_t lineSize = 500 * 500 * 20 + 1;
    handler.handleLine("a", LineEnd::lineFeed);
    EXPECT_EQ(client.written.size(), lineSize);
    handler.handleLine("a", LineEnd::lineFeed);
    EXPECT_EQ(client.written.size(), 2 * lineSize);
    handler.endOfBatch();
    EXPECT_EQ(client.written.size(), 2 * lineSize);
}

// An answer due while a prompt's line is open follows what went on of it at once when
// its side rests (wrote nothing for the pause), as the program's own output would; while
// the side writes more of the line, the answer waits for the line's end or its next rest.
TEST(LineHandler, AnAnswerAtAnOpenPromptGoesOnOnlyWhileItsSideRests) {
    TranslationRules rules;
    RelaySettings settings;
    settings.promptPause = std::chrono::milliseconds(0);
    ServerSide side(rules, settings);
    auto& [server, client, log, outputs, console, writer, handler] = side;
    LineCutter cutter;
    // The other thread's answers, as the client side's handler writes them.
    const auto answer = [&outputs](std::string_view text) {
        outputs.write(Output::clientOutput, text);
    };
    handRead(cutter, handler, "ask> ");
    answer("early\n");
    handPause(cutter, handler);
    EXPECT_EQ(client.written, "early\nask> ");
    answer("at once\n");
    EXPECT_EQ(client.written, "early\nask> at once\n");
    handRead(cutter, handler, "said ");
    answer("waits\n");
    EXPECT_EQ(client.written, "early\nask> at once\n");
    handPause(cutter, handler);
    EXPECT_EQ(client.written, "early\nask> at once\nsaid waits\n");
    handRead(cutter, handler, "x");
    answer("till the end\n");
    handRead(cutter, handler, "y\nnext\n");
    EXPECT_EQ(client.written, "early\nask> at once\nsaid waits\nxy\ntill the end\nnext\n");
}

}  // namespace
}  // namespace varimux
