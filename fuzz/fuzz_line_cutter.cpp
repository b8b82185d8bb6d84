#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "relay/line_cutter.h"

namespace {

using Lines = std::vector<std::string>;

struct Cut {
    Lines lines;
    std::size_t pending = 0;
};

// The cutter's promise stated the plain way: LF ends a line, CR goes wherever it stands.
Cut cutPlainly(std::string_view stream) {
    Cut cut;
    std::string line;
    for (char c : stream) {
        if (c == '\n') {
            cut.lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    cut.pending = line.size();
    return cut;
}

// Feeds the stream in chunks of the given sizes, the last chunk taking what is left.
// After stopAfter lines the sink refuses, as a reader's sink does when its side ends.
Cut cutInChunks(std::string_view stream, const std::vector<std::size_t>& sizes,
                std::size_t stopAfter) {
    varimux::LineCutter cutter;
    Cut cut;
    auto onLine = [&](std::string_view line) {
        cut.lines.emplace_back(line);
        return cut.lines.size() != stopAfter;
    };
    for (std::size_t i = 0; i <= sizes.size(); ++i) {
        std::string_view chunk = stream.substr(0, i < sizes.size() ? sizes[i] : stream.size());
        stream.remove_prefix(chunk.size());
        if (!cutter.feed(chunk, onLine)) {
            if (cut.lines.size() != stopAfter) std::abort();
            return cut;
        }
    }
    cut.pending = cutter.pendingSize();
    return cut;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<std::size_t> sizes(input.ConsumeIntegralInRange<std::size_t>(0, 16));
    for (std::size_t& chunkSize : sizes)
        chunkSize = input.ConsumeIntegralInRange<std::size_t>(0, 64);
    const std::size_t stopAfter = input.ConsumeIntegral<std::uint8_t>();
    const std::string stream = input.ConsumeRemainingBytesAsString();

    const Cut expected = cutPlainly(stream);
    const Cut whole = cutInChunks(stream, {}, 0);
    const Cut chunked = cutInChunks(stream, sizes, 0);
    if (whole.lines != expected.lines || whole.pending != expected.pending) std::abort();
    if (chunked.lines != expected.lines || chunked.pending != expected.pending) std::abort();

    if (stopAfter == 0 || stopAfter > expected.lines.size()) return 0;
    const Cut stopped = cutInChunks(stream, sizes, stopAfter);
    if (!std::equal(stopped.lines.begin(), stopped.lines.end(), expected.lines.begin())) {
        std::abort();
    }
    return 0;
}
