#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "relay/line_cutter.h"

namespace {

// Each line with how it ended.
using Lines = std::vector<std::pair<std::string, varimux::LineEnd>>;

// The cutter's promise stated the plain way: LF ends a line, CR goes wherever it stands, a
// byte that would make a line longer than the limit begins the next one, and what is
// left at the end is a line of its own.
Lines cutPlainly(std::string_view stream, std::size_t limit) {
    Lines lines;
    std::string line;
    for (char c : stream) {
        if (c == '\n') {
            lines.emplace_back(line, varimux::LineEnd::lineFeed);
            line.clear();
        } else if (c != '\r') {
            if (line.size() == limit) {
                lines.emplace_back(line, varimux::LineEnd::limit);
                line.clear();
            }
            line += c;
        }
    }
    if (!line.empty()) lines.emplace_back(line, varimux::LineEnd::endOfInput);
    return lines;
}

// Feeds the stream in chunks of the given sizes, the last chunk taking what is left, and
// ends the input. After stopAfter lines the sink refuses, as a reader's sink does when
// its side ends. A sink that takes whole lines as they are takes runs of those without CR
// that fit the limit, one line cut between runs, and they count as the lines they hold.
Lines cutInChunks(std::string_view stream, const std::vector<std::size_t>& sizes, std::size_t limit,
                  std::size_t stopAfter, bool takesWholeLines = false) {
    varimux::LineCutter cutter(limit);
    Lines lines;
    auto onLine = [&](std::string_view line, varimux::LineEnd end) {
        lines.emplace_back(line, end);
        return lines.size() != stopAfter;
    };
    auto plan = [&](std::string_view rest, std::size_t at) -> varimux::ReadStep {
        if (!takesWholeLines) return {};
        std::size_t run = at;
        for (std::size_t lf; (lf = rest.find('\n', run)) != rest.npos; run = lf + 1) {
            const std::string_view line = rest.substr(run, lf - run);
            if (line.size() > limit || line.find('\r') != line.npos) break;
            lines.emplace_back(line, varimux::LineEnd::lineFeed);
        }
        const std::size_t lf = rest.find('\n', run);
        return {.asIs = run - at, .toCut = lf == rest.npos ? rest.npos : lf + 1 - run};
    };
    for (std::size_t i = 0; i <= sizes.size(); ++i) {
        std::string_view chunk = stream.substr(0, i < sizes.size() ? sizes[i] : stream.size());
        stream.remove_prefix(chunk.size());
        if (!cutter.feed(chunk, plan, onLine)) {
            if (lines.size() != stopAfter || cutter.unfinishedLine().size() != 0) std::abort();
            return lines;
        }
        if (cutter.unfinishedLine().size() > limit) std::abort();
    }
    cutter.finish(onLine);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<std::size_t> sizes(input.ConsumeIntegralInRange<std::size_t>(0, 16));
    for (std::size_t& chunkSize : sizes)
        chunkSize = input.ConsumeIntegralInRange<std::size_t>(0, 64);
    const std::size_t stopAfter = input.ConsumeIntegral<std::uint8_t>();
    // Small limits reach the cutting with small inputs; zero stands for the real one.
    std::size_t limit = input.ConsumeIntegralInRange<std::size_t>(0, 8);
    if (limit == 0) limit = varimux::maxLineLength;
    const std::string stream = input.ConsumeRemainingBytesAsString();

    const Lines expected = cutPlainly(stream, limit);
    if (cutInChunks(stream, {}, limit, 0) != expected) std::abort();
    if (cutInChunks(stream, sizes, limit, 0) != expected) std::abort();
    if (cutInChunks(stream, sizes, limit, 0, true) != expected) std::abort();

    if (stopAfter == 0 || stopAfter > expected.size()) return 0;
    const Lines stopped = cutInChunks(stream, sizes, limit, stopAfter);
    if (!std::equal(stopped.begin(), stopped.end(), expected.begin())) std::abort();
    return 0;
}
