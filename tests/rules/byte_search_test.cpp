#include "rules/byte_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace varimux {
namespace {

using namespace std::string_view_literals;

// Against the plain search, over lengths and places on both sides of the 16- and 64-byte
// steps the searches take, NULs and bytes above 0x7F included.
TEST(ByteSearch, FindsWhatAPlainSearchFinds) {
    std::mt19937 random(3);
    const std::string_view sought = "\n\r\0\xff"sv;
    for (std::size_t length = 0; length < 300; ++length) {
        for (int run = 0; run < 20; ++run) {
            std::string text(length, 'a');
            for (unsigned placed = random() % 4; placed > 0 && length > 0; --placed) {
                text[random() % length] = sought[random() % sought.size()];
            }
            const std::string_view view = text;
            ASSERT_EQ(findLastByte(view, '\n'), view.rfind('\n')) << length;
            ASSERT_EQ(findLastByte(view, '\xff'), view.rfind('\xff')) << length;
        }
    }
}

}  // namespace
}  // namespace varimux
