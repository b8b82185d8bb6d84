#include "rules/byte_search.h"

#include <cstdint>
#include <cstring>

namespace varimux {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Sixteen bytes at a time in the compiler's vector types, which work on every processor
// it builds for; four of them are tested together, so a text without the byte costs one
// branch every 64 bytes.
using Bytes16 = unsigned char __attribute__((vector_size(16)));
constexpr std::size_t stride = 64;

Bytes16 load(const char* at) {
    Bytes16 bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    return bytes;
}

bool any(Bytes16 found) {
    std::uint64_t halves[2];
    std::memcpy(halves, &found, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

Bytes16 equal(const char* at, unsigned char byte) {
    return load(at) == byte;
}

// Whether one of the 64 bytes from at is the byte.
bool strideHolds(const char* at, unsigned char byte) {
    return any(equal(at, byte) | equal(at + 16, byte) | equal(at + 32, byte) |
               equal(at + 48, byte));
}

}  // namespace

std::size_t findLastByte(std::string_view text, char byte) {
    std::size_t end = text.size();
    const auto wanted = static_cast<unsigned char>(byte);
    while (end >= stride && !strideHolds(text.data() + end - stride, wanted))
        end -= stride;
    // The byte is among the bytes before end, if anywhere: in the last stride or in the few
    // bytes before the first.
    for (std::size_t at = end; at > 0; --at) {
        if (text[at - 1] == byte) return at - 1;
    }
    return npos;
}

}  // namespace varimux
