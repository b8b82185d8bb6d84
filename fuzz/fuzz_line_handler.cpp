#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diag/debug_console.h"
#include "diag/log.h"
#include "plain_rules.h"
#include "relay/line_cutter.h"
#include "relay/line_fate.h"
#include "relay/line_handler.h"
#include "relay/line_reader.h"
#include "relay/outputs.h"
#include "rules/translation_file.h"
#include "string_sink.h"

namespace {

// Bytes that steer a read down one path or another: LF ends lines, CR and NUL are lost,
// "<" may start an action; "a" and "b" make up keys. No action can be spelled; the string
// tags, which take over the whole text (and so a prompt that went on), come whole.
constexpr char streamBytes[] = {'a', 'b', 'x', '\n', '\r', '\0', '<'};
constexpr char keyBytes[] = {'a', 'b', 'x', '<'};
constexpr std::string_view replacementPieces[] = {"a",        "b",         "\n",       "<",
                                                  "<string>", "<string1>", "<string2>"};

// Pieces of a client's lines and rules that spell actions whole or in halves, so that a
// peer's words, a rule's and several rules' side by side all occur. No tag can be spelled.
constexpr std::string_view actionLinePieces[] = {"a", "b", "x", "<stop>", "<st", "op>", " "};
constexpr std::string_view actionReplacementPieces[] = {
    "a", "b", "\n", "<", "<st", "op>", "<stop>", "<start>", " ", "<copy>", "<readfile>"};

template <std::size_t n>
std::string pickPieces(FuzzedDataProvider& input, const std::string_view (&pieces)[n],
                       std::size_t longest) {
    std::string text;
    for (std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, longest); count > 0;
         --count) {
        text += pieces[input.ConsumeIntegralInRange<std::size_t>(0, n - 1)];
    }
    return text;
}

template <std::size_t n>
std::string pick(FuzzedDataProvider& input, const char (&bytes)[n], std::size_t longest) {
    std::string text(input.ConsumeIntegralInRange<std::size_t>(0, longest), ' ');
    for (char& c : text) {
        c = bytes[input.ConsumeIntegralInRange<std::size_t>(0, n - 1)];
    }
    return text;
}

using Pairs = varimux::testing::RulePairs;
using varimux::testing::tableOf;

Pairs pickPairs(FuzzedDataProvider& input) {
    Pairs pairs;
    for (int count = input.ConsumeIntegralInRange(0, 4); count > 0; --count) {
        std::string key = pick(input, keyBytes, 3);
        if (!key.empty())
            pairs.emplace_back(std::move(key), pickPieces(input, replacementPieces, 4));
    }
    return pairs;
}

// A stream of segments, each repeated, so that lines past the cutter's limit and reads
// many lines long come from a short input.
std::string pickStream(FuzzedDataProvider& input) {
    std::string stream;
    for (int segments = input.ConsumeIntegralInRange(0, 12); segments > 0; --segments) {
        const std::string segment = pick(input, streamBytes, 16);
        for (int times = input.ConsumeIntegralInRange(1, 64); times > 0; --times) {
            stream += segment;
        }
    }
    return stream;
}

using varimux::testing::StringSink;

// What the server side's lines became: the client's bytes and the server's (answers).
struct Relayed {
    std::string client;
    std::string server;
};

std::uint32_t stoppedClock() {
    return 0;
}

// The server side's line handler over string outputs, given the stream in reads of the
// given sizes as its reader would give them. pauses: after each read the side pauses, and
// an unfinished line that the handler lets go on in part does (a prompt).
Relayed relayStream(const varimux::TranslationRules& rules, std::string_view stream,
                    const std::vector<std::size_t>& readSizes, std::size_t lineLimit, bool pauses) {
    varimux::RelaySettings settings;
    settings.promptPause = std::chrono::milliseconds(0);
    StringSink server;
    StringSink client;
    varimux::Log log(stoppedClock);
    varimux::SharedOutputs outputs(server, client, log, nullptr);
    varimux::DebugConsole console;
    varimux::OutputWriter writer(settings, outputs, console);
    varimux::LineHandler handler(varimux::serverDirection(rules), settings, rules.stringTagsPresent,
                                 writer, console, log, nullptr);
    varimux::LineCutter cutter(lineLimit);
    for (std::size_t i = 0; i <= readSizes.size(); ++i) {
        const std::size_t size = i < readSizes.size() ? readSizes[i] : stream.size();
        const std::string_view read = stream.substr(0, size);
        stream.remove_prefix(read.size());
        varimux::handRead(cutter, handler, read);
        if (pauses) varimux::handPause(cutter, handler);
    }
    varimux::handEnd(cutter, handler);
    return {client.written, server.written};
}

varimux::TranslationRules rulesOf(const Pairs& toClient, const Pairs& answers,
                                  bool stringTagsPresent, bool sealed) {
    varimux::TranslationRules rules;
    rules.server2Client = tableOf(toClient, sealed);
    rules.server2Server = tableOf(answers, sealed);
    rules.stringTagsPresent = stringTagsPresent;
    return rules;
}

// The actions a client's line asks for, read plainly: the plain rules mark each byte with
// the replacement that wrote it, and a line of the result asks for an action only when one
// replacement wrote every byte of its word. Each as "<word>|arguments".
std::vector<std::string> plainActions(const varimux::LineRules& rules, std::string_view line) {
    std::string text(line);
    varimux::testing::ByteMarks marks;
    const varimux::RuleResult result =
        varimux::testing::applyRulesPlainMarked(rules.rules, text, rules.stringTagsPresent, &marks);
    std::vector<std::string> actions;
    if (result.dropped || text.find_first_not_of('\n') == std::string::npos) return actions;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view textLine = std::string_view(text).substr(at, end - at);
        const varimux::RequestedAction asked =
            varimux::requestedAction(textLine, rules.serverActions);
        if (asked) {
            const std::size_t begin =
                at + static_cast<std::size_t>(asked.word.data() - textLine.data());
            const auto first = marks.begin() + static_cast<std::ptrdiff_t>(begin);
            const auto last = first + static_cast<std::ptrdiff_t>(asked.word.size());
            if (*first != 0 && std::all_of(first, last, [&](std::size_t m) { return m == *first; }))
                actions.push_back(std::string(asked.word) + "|" + std::string(asked.arguments));
        }
        at = end + 1;
    }
    return actions;
}

std::vector<std::string> actionsOf(const varimux::LineFate& fate) {
    std::vector<std::string> actions;
    for (const varimux::LineFate::Action& action : fate.actions)
        actions.push_back(std::string(action.request.word) + "|" +
                          std::string(action.request.arguments));
    return actions;
}

// Every client line asks for exactly the actions whose word one replacement wrote whole,
// however the rules' pieces or the peer's stand side by side.
void checkActionsComeFromOneReplacement(FuzzedDataProvider& input) {
    Pairs pairs;
    for (int count = input.ConsumeIntegralInRange(0, 4); count > 0; --count) {
        std::string key = pick(input, keyBytes, 3);
        if (!key.empty())
            pairs.emplace_back(std::move(key), pickPieces(input, actionReplacementPieces, 4));
    }
    const varimux::TranslationTable rules = tableOf(pairs, true);
    const varimux::TranslationTable noAnswers = tableOf({}, true);
    const varimux::LineRules lineRules{.logMark = '>',
                                       .rules = rules,
                                       .answers = noAnswers,
                                       .stringTagsPresent = false,
                                       .serverActions = true,
                                       .maxTextSize = varimux::defaultMaxTextSize};
    varimux::LineDecider decider(lineRules);
    for (int lines = input.ConsumeIntegralInRange(0, 8); lines > 0; --lines) {
        const std::string line = pickPieces(input, actionLinePieces, 8);
        if (actionsOf(decider.decide(line)) != plainActions(lineRules, line)) std::abort();
    }
}

}  // namespace

// Whatever the read's scan lets pass as it came (runs of lines without keys, CRs or NULs),
// and whatever prompt goes on before its line ends, the outputs get the bytes they get
// when every line is decided whole, on its own and through every rule, however the stream
// is cut into reads and lines.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const Pairs rulePairs = pickPairs(input);
    const Pairs answerPairs = pickPairs(input);
    const bool stringTagsPresent = input.ConsumeBool();
    const std::size_t lineLimit = input.ConsumeIntegralInRange<std::size_t>(1, 96);
    std::vector<std::size_t> readSizes(input.ConsumeIntegralInRange<std::size_t>(0, 16));
    for (std::size_t& readSize : readSizes) {
        readSize = input.ConsumeIntegralInRange<std::size_t>(1, 512);
    }
    const bool pauses = input.ConsumeBool();
    const std::string stream = pickStream(input);

    const Relayed scanned = relayStream(rulesOf(rulePairs, answerPairs, stringTagsPresent, true),
                                        stream, readSizes, lineLimit, pauses);
    const Relayed reference = relayStream(rulesOf(rulePairs, answerPairs, stringTagsPresent, false),
                                          stream, readSizes, lineLimit, false);
    if (scanned.client != reference.client || scanned.server != reference.server) std::abort();
    checkActionsComeFromOneReplacement(input);
    return 0;
}
