#include "rules/key_scanner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "rules/translation_table.h"

namespace varimux {
namespace {

using namespace std::string_view_literals;

constexpr std::size_t none = std::string_view::npos;

TranslationTable sealedTable(const std::vector<std::string_view>& keys) {
    TranslationTable table;
    for (std::string_view key : keys) {
        table.add(std::string(key), "r");
    }
    table.seal();
    return table;
}

struct ScanCase {
    const char* name;
    std::vector<std::string_view> keys;
    std::string_view text;
    std::size_t firstKeyEnd;
};

const ScanCase scanCases[] = {
    {"empty text", {"ab"}, "", none},
    {"no key", {"ab", "cd"}, "a b c d", none},
    {"key at the very end", {"end"}, "the end", 7},
    {"NUL inside a key", {"a\0b"sv}, "xa\0by"sv, 4},
    {"NUL is no end of the text", {"b"}, "a\0b"sv, 3},
    {"regex syntax taken literally", {"a.c", "(x)*"}, "abc (x) (x)*", 12},
    {"bytes above 0x7F", {"\xE4\xFF"}, "a\xE4\xFF", 3},
    {"the key that ends first, not the one that starts first", {"abcdef", "cd"}, "abcdef", 4},
    {"a key holding LF spans two lines of a buffer", {"x\ny"}, "ax\nyb\n", 4},
    {"only empty keys", {""}, "anything", none},
    // Occurrences that Vectorscan 5.4.9 misses on x86.
    {"a key after 62 bytes that begin no key",
     {"yyaay", "bxybax"},
     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbyyaaybbbb",
     67},
    {"a one-byte key after 80 bytes",
     {"x", "xb"},
     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbx",
     81},
};

TEST(KeyScannerTest, FindsTheFirstKeyEndWithEitherEngine) {
    for (const ScanCase& c : scanCases) {
        const TranslationTable table = sealedTable(c.keys);
        for (auto engine : {KeyScanner::Engine::vectorscan, KeyScanner::Engine::automaton}) {
            const KeyScanner scanner(*table.matcher(), engine);
            EXPECT_EQ(scanner.firstKeyEnd(c.text), c.firstKeyEnd) << c.name;
            EXPECT_EQ(scanner.holdsKey(c.text), c.firstKeyEnd != none) << c.name;
        }
    }
}

TEST(KeyScannerTest, ABufferOfManyLinesFindsAKeyInItsLastLine) {
    std::string buffer;
    while (buffer.size() < (1u << 20)) {
        buffer += "a line that holds no key at all, as most lines are\n";
    }
    buffer += "but this one has the key\n";
    const TranslationTable table = sealedTable({"the key", "zzz"});
    EXPECT_EQ(table.scanner()->firstKeyEnd(buffer), buffer.size() - 1);
    EXPECT_FALSE(table.scanner()->provesKeyless(buffer));
    buffer.resize(buffer.size() - 6);
    EXPECT_EQ(table.scanner()->firstKeyEnd(buffer), none);
}

TEST(KeyScannerTest, ATableHasAScannerOnlyWhileSealed) {
    TranslationTable table;
    table.add("a", "b");
    EXPECT_EQ(table.scanner(), nullptr);
    table.seal();
    ASSERT_NE(table.scanner(), nullptr);
    EXPECT_TRUE(table.scanner()->holdsKey("xa"));
    // The scanner would not know the new key.
    table.add("c", "d");
    EXPECT_EQ(table.scanner(), nullptr);
    table.seal();
    EXPECT_TRUE(table.scanner()->holdsKey("xc"));
}

// The two reader threads scan at once, each its own table and sometimes the same one; a
// scratch space shared by mistake, or one too small for the larger table, would show as a
// wrong answer or a failed scan here. Two spinning threads beside them shuffle the timing.
TEST(KeyScannerTest, ThreadsScanInParallelWithoutAMiss) {
    std::vector<std::string> manyKeys;
    for (int i = 0; i < 1000; ++i) {
        manyKeys.push_back("key" + std::to_string(i) + "!");
    }
    const TranslationTable large = sealedTable({manyKeys.begin(), manyKeys.end()});
    const TranslationTable small = sealedTable({"ping"});
    const std::string withLargeKey = "some text with key999! in it";
    const std::string withSmallKey = "some text with ping in it";

    std::atomic<bool> stop{false};
    std::atomic<int> misses{0};
    std::vector<std::thread> threads;
    for (int spinner = 0; spinner < 2; ++spinner) {
        threads.emplace_back([&] {
            while (!stop.load(std::memory_order_relaxed)) {
            }
        });
    }
    const auto scan = [&](const TranslationTable& own, const std::string& ownLine) {
        for (int i = 0; i < 20000; ++i) {
            const bool right = own.scanner()->firstKeyEnd(ownLine) != none &&
                               large.scanner()->holdsKey(withLargeKey) &&
                               !small.scanner()->holdsKey(withLargeKey) &&
                               large.scanner()->provesKeyless(withSmallKey) ==
                                   (large.scanner()->engine() == KeyScanner::Engine::vectorscan);
            if (!right) misses.fetch_add(1);
        }
    };
    std::thread client(scan, std::cref(large), std::cref(withLargeKey));
    std::thread server(scan, std::cref(small), std::cref(withSmallKey));
    client.join();
    server.join();
    stop = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(misses.load(), 0);
}

}  // namespace
}  // namespace varimux
