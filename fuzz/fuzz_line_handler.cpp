#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plain_rules.h"
#include "relay/line_cutter.h"
#include "relay/line_fate.h"

namespace {

using varimux::LineEnd;

// Pieces that steer a read down one path or another: LF ends lines, CR and NUL are lost,
// "a" and "b" make up keys, and the rest spell actions whole or in halves, so that a peer's
// words, a rule's and several rules' side by side all occur. No tag can be spelled.
constexpr std::string_view streamPieces[] = {"a",  "b",      "x",   "\n",  "\r",
                                             "\0", "<stop>", "<st", "op>", " "};
constexpr std::string_view keyPieces[] = {"a", "b", "x", "<"};
constexpr std::string_view replacementPieces[] = {
    "a", "b", "\n", "<", "<st", "op>", "<stop>", "<start>", " ", "<copy>", "<readfile>"};

template <std::size_t n>
std::string pick(FuzzedDataProvider& input, const std::string_view (&pieces)[n],
                 std::size_t longest) {
    std::string text;
    for (std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, longest); count > 0;
         --count) {
        text += pieces[input.ConsumeIntegralInRange<std::size_t>(0, n - 1)];
    }
    return text;
}

using Pairs = varimux::testing::RulePairs;
using varimux::testing::tableOf;

Pairs pickPairs(FuzzedDataProvider& input) {
    Pairs pairs;
    for (int count = input.ConsumeIntegralInRange(0, 4); count > 0; --count) {
        std::string key = pick(input, keyPieces, 3);
        if (!key.empty()) pairs.emplace_back(std::move(key), pick(input, replacementPieces, 4));
    }
    return pairs;
}

// A stream of segments, each repeated, so that lines past the cutter's limit and reads
// many lines long come from a short input.
std::string pickStream(FuzzedDataProvider& input) {
    std::string stream;
    for (int segments = input.ConsumeIntegralInRange(0, 12); segments > 0; --segments) {
        const std::string segment = pick(input, streamPieces, 16);
        for (int times = input.ConsumeIntegralInRange(1, 64); times > 0; --times) {
            stream += segment;
        }
    }
    return stream;
}

// What the decisions of a stream's lines say, written out as a relay would: the bytes
// for each side and the log's entries, one per line.
struct Rendered {
    std::string forward;
    std::string back;
    std::string log;
};

void render(const varimux::LineFate& fate, Rendered& out) {
    for (const varimux::LineFate::LogEntry& entry : fate.log) {
        out.log.append(1, entry.mark).append(entry.text).append("\n");
    }
    for (const varimux::LineFate::Action& action : fate.actions) {
        out.log += "action after " + std::to_string(action.afterSent) + ": ";
        out.log.append(action.request.word).append("|").append(action.request.arguments) += "\n";
    }
    for (const varimux::LineFate::Sent& sent : fate.sent) {
        (sent.answered ? out.back : out.forward).append(sent.line).append("\n");
    }
}

// The actions a line asks for, read plainly: the plain rules mark each byte with the
// replacement that wrote it, and a line of the result asks for an action only when one
// replacement wrote every byte of its word. Each as "<word>|arguments".
std::vector<std::string> plainActions(const varimux::LineRules& rules, std::string_view line) {
    std::string text(line.substr(0, line.find('\0')));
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

enum class Path {
    wholeReads,  // each read is scanned once, and what it proves is used
    lineByLine,  // every line is decided on its own, through every rule
};

// Decides the stream's lines as the line handler does, in chunks of the given sizes.
Rendered decideStream(const varimux::LineRules& rules, std::string_view stream,
                      const std::vector<std::size_t>& chunkSizes, std::size_t lineLimit,
                      Path path) {
    Rendered out;
    varimux::LineDecider decider(rules);
    varimux::LineDecider reference(rules);
    varimux::ReadScan scan;
    varimux::LineCutter cutter(lineLimit);
    bool insideCutLine = false;
    auto onLine = [&](std::string_view line, LineEnd end) {
        const varimux::KeyHints keys =
            path == Path::wholeReads ? scan.forLine(line) : varimux::KeyHints{};
        const varimux::LineFate& fate = decider.decide(line, end, insideCutLine, keys);
        // Tags would fill in the peer's text; none can be spelled here.
        if (actionsOf(fate) != plainActions(rules, line)) std::abort();
        render(fate, out);
        insideCutLine = end == LineEnd::limit;
        return true;
    };
    // A read whose whole lines the scan lets pass goes on as it came; each of its lines
    // must be one that its own decision sends on unchanged.
    auto take = [&](std::string_view read) -> std::size_t {
        if (path == Path::lineByLine) return 0;
        scan.begin(rules, read);
        const std::size_t lineEnds = read.rfind('\n') + 1;
        if (!scan.wholeLinesPassUnchanged() || lineEnds == 0) return 0;
        for (std::string_view lines = read.substr(0, lineEnds); !lines.empty();) {
            const std::string_view line = lines.substr(0, lines.find('\n'));
            lines.remove_prefix(line.size() + 1);
            const varimux::LineFate& fate = reference.decide(line, LineEnd::lineFeed, false);
            if (!fate.actions.empty() || fate.sent.size() != 1 || fate.sent[0].answered ||
                fate.sent[0].line != line)
                std::abort();
            render(fate, out);
        }
        insideCutLine = false;
        scan.taken(lineEnds);
        return lineEnds;
    };
    for (std::size_t i = 0; i <= chunkSizes.size(); ++i) {
        const std::size_t size = i < chunkSizes.size() ? chunkSizes[i] : stream.size();
        const std::string_view chunk = stream.substr(0, size);
        stream.remove_prefix(chunk.size());
        cutter.feed(chunk, take, onLine);
        scan.end();
    }
    cutter.finish(onLine);
    return out;
}

}  // namespace

// Whatever a scan of a whole read proves (a read on as it came, lines that skip the rules
// or the answers), the decisions give the same lines, answers, actions and log as when
// every line is decided on its own and walked through every rule.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const Pairs rulePairs = pickPairs(input);
    const Pairs answerPairs = pickPairs(input);
    const varimux::TranslationTable sealedRules = tableOf(rulePairs, true);
    const varimux::TranslationTable sealedAnswers = tableOf(answerPairs, true);
    const varimux::TranslationTable unsealedRules = tableOf(rulePairs, false);
    const varimux::TranslationTable unsealedAnswers = tableOf(answerPairs, false);
    const bool stringTagsPresent = input.ConsumeBool();
    const bool serverActions = input.ConsumeBool();
    auto lineRules = [&](const varimux::TranslationTable& rules,
                         const varimux::TranslationTable& answers) {
        return varimux::LineRules{.logMark = '<',
                                  .rules = rules,
                                  .answers = answers,
                                  .stringTagsPresent = stringTagsPresent,
                                  .serverActions = serverActions,
                                  .maxTextSize = varimux::defaultMaxTextSize};
    };
    const std::size_t lineLimit = input.ConsumeIntegralInRange<std::size_t>(1, 96);
    std::vector<std::size_t> chunkSizes(input.ConsumeIntegralInRange<std::size_t>(0, 16));
    for (std::size_t& chunkSize : chunkSizes) {
        chunkSize = input.ConsumeIntegralInRange<std::size_t>(1, 512);
    }
    const std::string stream = pickStream(input);

    const Rendered whole = decideStream(lineRules(sealedRules, sealedAnswers), stream, chunkSizes,
                                        lineLimit, Path::wholeReads);
    const Rendered reference = decideStream(lineRules(unsealedRules, unsealedAnswers), stream,
                                            chunkSizes, lineLimit, Path::lineByLine);
    if (whole.forward != reference.forward || whole.back != reference.back ||
        whole.log != reference.log)
        std::abort();
    return 0;
}
