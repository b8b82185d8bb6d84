#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "relay/line_cutter.h"

namespace varimux {
namespace {

constexpr std::size_t lineLength = 60;  // line end included
constexpr std::size_t streamSize = 1 << 20;

// About a mebibyte of 60-byte lines. Its size is no multiple of the line length, so
// lines straddle the chunk boundaries as they do in a relay's reads.
std::string lineStream(bool withCR) {
    std::string line(lineLength - (withCR ? 2 : 1), 'x');
    line += withCR ? "\r\n" : "\n";
    std::string stream;
    while (stream.size() + line.size() <= streamSize) {
        stream += line;
    }
    return stream;
}

// Arguments: CR before each LF (0 or 1), chunk size in bytes.
void cutLines(benchmark::State& state) {
    const std::string stream = lineStream(state.range(0) != 0);
    const auto chunkSize = static_cast<std::size_t>(state.range(1));
    LineCutter cutter;
    std::int64_t lines = 0;
    for (auto _ : state) {
        for (std::string_view rest = stream; !rest.empty();) {
            std::string_view chunk = rest.substr(0, chunkSize);
            rest.remove_prefix(chunk.size());
            cutter.feed(chunk, [&lines](std::string_view line, LineEnd) {
                benchmark::DoNotOptimize(line.data());
                ++lines;
                return true;
            });
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
    state.SetItemsProcessed(lines);
}

// 64 KiB is one full read of the relay; one line per chunk is a server that flushes
// every line while the relay keeps up.
BENCHMARK(cutLines)
    ->ArgNames({"cr", "chunk"})
    ->Args({0, 65536})
    ->Args({1, 65536})
    ->Args({0, lineLength})
    ->Args({1, lineLength});

}  // namespace
}  // namespace varimux
