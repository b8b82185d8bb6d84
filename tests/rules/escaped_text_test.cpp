#include "rules/escaped_text.h"

#include <gtest/gtest.h>

#include <string>

namespace varimux {
namespace {

using namespace std::string_literals;

// Every byte a person could not see, or could not tell from another, is shown as an
// escape; the text a person reads as it is stays so, UTF-8 included.
TEST(EscapedTest, ShowsEveryByteAPersonCannotSee) {
    struct Case {
        std::string text;
        std::string shown;
    };
    for (const Case& c : {
             Case{"plain words", "plain words"},
             Case{"a\tb\r\n\\", "a\\tb\\r\\n\\\\"},
             Case{"\x07\x7F"s + '\0', "\\x07\\x7F\\x00"},
             Case{"no\xC2\xA0"
                  "break",
                  "no\\xC2\\xA0break"},  // U+00A0
             Case{"zero\xE2\x80\x8B"
                  "width",
                  "zero\\xE2\\x80\\x8Bwidth"},                              // U+200B
             Case{"\xEF\xBB\xBFmark", "\\xEF\\xBB\\xBFmark"},               // U+FEFF
             Case{"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},  // seen as they are
             Case{"latin \xE4", "latin \\xE4"},                             // no UTF-8
             Case{"cut \xE2\x82", "cut \\xE2\\x82"},
             Case{"overlong \xC0\xAF", "overlong \\xC0\\xAF"},
         }) {
        EXPECT_EQ(escaped(c.text), c.shown) << c.shown;
    }
}

}  // namespace
}  // namespace varimux
