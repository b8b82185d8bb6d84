#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diag/debug_console.h"
#include "diag/log.h"
#include "plain_rules.h"
#include "process/server_process.h"
#include "relay/line_cutter.h"
#include "relay/line_handler.h"
#include "relay/outputs.h"
#include "rules/translation_file.h"
#include "scratch_folder.h"

namespace {

using varimux::LineEnd;

// Bytes that steer a read down one path or another: LF ends lines, CR and NUL are lost,
// "<" may start an action; "a" and "b" make up keys. No action or tag can be spelled.
constexpr char streamBytes[] = {'a', 'b', 'x', '\n', '\r', '\0', '<'};
constexpr char keyBytes[] = {'a', 'b', 'x', '<'};
constexpr char replacementBytes[] = {'a', 'b', '\n', '<'};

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
        if (!key.empty()) pairs.emplace_back(std::move(key), pick(input, replacementBytes, 4));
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

const varimux::testing::ScratchFolder& scratchFolder() {
    static const varimux::testing::ScratchFolder folder;
    return folder;
}

std::uint32_t stoppedClock() {
    return 0;
}

enum class Path {
    wholeReads,  // the reader offers each read as it came
    lineByLine,  // every line is cut and handled on its own
};

struct Relayed {
    std::string output;
    std::string log;
};

// Relays the server's stream to a file as a run would, in chunks of the given sizes.
Relayed relay(const varimux::TranslationRules& rules, const varimux::RelaySettings& settings,
              std::string_view stream, const std::vector<std::size_t>& chunkSizes,
              std::size_t lineLimit, bool logged, Path path) {
    const std::string outputName = scratchFolder().file("output");
    const std::string logName = scratchFolder().file("log");
    std::remove(logName.c_str());
    FILE* output = std::fopen(outputName.c_str(), "w");
    if (output == nullptr) std::abort();
    {
        // A server that never started: answers sent back to it are dropped on every path.
        varimux::ServerProcess server;
        varimux::SharedOutputs outputs(server, ::fileno(output), nullptr);
        varimux::DebugConsole console;
        varimux::OutputWriter writer(settings, outputs, console);
        varimux::Log log(stoppedClock);
        if (logged && !log.open(logName)) std::abort();
        varimux::LineHandler handler(varimux::serverDirection(rules), settings,
                                     rules.stringTagsPresent, writer, console, log, nullptr);
        varimux::LineCutter cutter(lineLimit);
        auto onLine = [&](std::string_view line, LineEnd end) {
            return handler.handleLine(line, end);
        };
        auto take = [&](std::string_view read) -> std::size_t {
            return path == Path::wholeReads ? handler.beginRead(read) : 0;
        };
        for (std::size_t i = 0; i <= chunkSizes.size(); ++i) {
            const std::size_t size = i < chunkSizes.size() ? chunkSizes[i] : stream.size();
            const std::string_view chunk = stream.substr(0, size);
            stream.remove_prefix(chunk.size());
            cutter.feed(chunk, take, onLine);
            handler.endOfBatch();
        }
        cutter.finish(onLine);
        handler.endOfBatch();
    }
    std::fclose(output);
    return {scratchFolder().read("output"), logged ? scratchFolder().read("log") : std::string()};
}

}  // namespace

// Whatever path a read takes through a line handler (on as it came, line by line
// uncopied, cut and translated, long lines in parts), the client and the log get the
// same bytes as when every line is handled on its own and walked through the rules.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const Pairs rulePairs = pickPairs(input);
    const Pairs answerPairs = pickPairs(input);
    varimux::TranslationRules rules;
    rules.server2Client = tableOf(rulePairs, true);
    rules.server2Server = tableOf(answerPairs, true);
    rules.stringTagsPresent = input.ConsumeBool();
    varimux::TranslationRules unsealedRules;
    unsealedRules.server2Client = tableOf(rulePairs, false);
    unsealedRules.server2Server = tableOf(answerPairs, false);
    unsealedRules.stringTagsPresent = rules.stringTagsPresent;
    varimux::RelaySettings settings;
    if (input.ConsumeBool()) settings.endLineClient = "\r\n";
    const std::size_t lineLimit = input.ConsumeIntegralInRange<std::size_t>(1, 96);
    const bool logged = input.ConsumeBool();
    std::vector<std::size_t> chunkSizes(input.ConsumeIntegralInRange<std::size_t>(0, 16));
    for (std::size_t& chunkSize : chunkSizes) {
        chunkSize = input.ConsumeIntegralInRange<std::size_t>(1, 512);
    }
    const std::string stream = pickStream(input);

    const Relayed whole =
        relay(rules, settings, stream, chunkSizes, lineLimit, logged, Path::wholeReads);
    const Relayed reference =
        relay(unsealedRules, settings, stream, chunkSizes, lineLimit, logged, Path::lineByLine);
    if (whole.output != reference.output || whole.log != reference.log) std::abort();

    // With nothing that needs a line whole, a line past the limit goes on in parts, and
    // the parts make up the line a relay without a limit sends.
    if (rules.server2Client.empty() && rules.server2Server.empty() && !logged) {
        const Relayed uncut =
            relay(rules, settings, stream, chunkSizes, stream.size() + 1, false, Path::wholeReads);
        if (whole.output != uncut.output) std::abort();
    }
    return 0;
}
