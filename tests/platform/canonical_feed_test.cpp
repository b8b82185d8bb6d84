/*
 * Checks feedCanonical, which turns raw input bytes into what a terminal in canonical mode can
 * take, and endCanonical, which gives the bytes that end that input. Each special byte is preceded
 * by the quote byte. A trailing part with no line end is followed by the push byte, so it is
 * handed on at once. A line longer than longestHeldPart is cut into parts of that size, each
 * followed by the push byte. inert() builds the setting most cases use.
 */
#include "platform/canonical_feed.h"

#include <gtest/gtest.h>

#include <string>

namespace varimux::platform {
namespace {

// As Varimux sets the terminal: the end of file ^D and the quote ^V the only special bytes.
CanonicalInput inert() {
    CanonicalInput input;
    // Both bytes are marked special, so each is quoted when it appears in the input; quote is the
    // byte put in front of a special one, and push is the byte that hands on a part that has no
    // line end.
    input.special.set('\x04');
    input.special.set('\x16');
    input.quote = '\x16';
    input.push = '\x04';
    return input;
}

TEST(CanonicalFeed, QuotesSpecialBytesAndHandsOnWhatALineHolds) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string fed;
    };
    // In the second case, ^D becomes ^V ^D and ^V becomes ^V ^V, while x and the line end pass
    // unchanged.
    const Case cases[] = {
        {"whole lines as they are", "ab\n\ncd\n", "ab\n\ncd\n"},
        {"special bytes quoted", "\x04\x16x\n", "\x16\x04\x16\x16x\n"},
        {"other control bytes as they are", "\x03\x1a\x7f\x15\r\n", "\x03\x1a\x7f\x15\r\n"},
        {"a last part handed on at once", "ab\ncd", "ab\ncd\x04"},
        {"nothing, nothing", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(feedCanonical(c.bytes, inert()), c.fed) << c.name;
}

TEST(CanonicalFeed, ALongLineGoesInPartsTheTerminalCanHold) {
    // With 2*N+1 bytes before the line end, two full parts of N each get a ^D and the single byte
    // left over goes with the line end.
    const std::string line(2 * longestHeldPart + 1, 'x');
    const std::string part(longestHeldPart, 'x');
    EXPECT_EQ(feedCanonical(line + "\n", inert()), part + "\x04" + part + "\x04" + "x\n");
    // A part that ends just before the line end is handed on alone.
    EXPECT_EQ(feedCanonical(part + "\n", inert()), part + "\x04\n");
}

TEST(CanonicalFeed, WithoutQuoteOrEndOfFileTheBytesGoAsTheyAre) {
    // A default CanonicalInput has no quote or push byte, so the special DEL goes unquoted, a
    // 3000-byte line is not cut, and the end adds nothing.
    CanonicalInput bare;
    bare.special.set('\x7f');
    EXPECT_EQ(feedCanonical("a\x7f" + std::string(3000, 'y'), bare),
              "a\x7f" + std::string(3000, 'y'));
    EXPECT_EQ(endCanonical(bare, false), "");
}

TEST(CanonicalFeed, TheEndIsOneEndOfFileOrTwoAfterACutWrite) {
    // With false the end is a single ^D; with true it is two.
    EXPECT_EQ(endCanonical(inert(), false), "\x04");
    EXPECT_EQ(endCanonical(inert(), true), "\x04\x04");
}

}  // namespace
}  // namespace varimux::platform
