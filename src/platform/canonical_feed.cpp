/*
 * Builds the writes that let a canonical terminal's reader see given bytes exactly, and the bytes
 * that end them.
 */
#include "platform/canonical_feed.h"

namespace varimux::platform {

std::string feedCanonical(std::string_view bytes, const CanonicalInput& input) {
    std::string fed;
    // Room for every byte plus one push per full part and a final one.
    fed.reserve(bytes.size() + bytes.size() / longestHeldPart + 1);
    std::size_t heldBytes = 0;
    for (const char byte : bytes) {
        if (input.quote && input.special[static_cast<unsigned char>(byte)]) fed += *input.quote;
        fed += byte;
        heldBytes = byte == '\n' ? 0 : heldBytes + 1;
        if (input.push && heldBytes == longestHeldPart) {
            fed += *input.push;
            heldBytes = 0;
        }
    }
    if (input.push && heldBytes != 0) fed += *input.push;
    return fed;
}

std::string endCanonical(const CanonicalInput& input, bool writeCut) {
    if (!input.push) return {};
    // When a write was cut, the first push hands on any held part and the second reads as the end.
    return std::string(writeCut ? 2 : 1, *input.push);
}

}  // namespace varimux::platform
