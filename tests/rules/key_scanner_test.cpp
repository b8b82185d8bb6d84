#include "rules/key_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "plain_rules.h"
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
    table.seal(testing::hyperscanWherever());
    return table;
}

// The scanner of each engine the build has: Hyperscan's falls back to the automaton where
// Hyperscan is not at hand.
std::unique_ptr<KeyScanner> scannerWith(KeyScanner::Engine engine, const KeyMatcher& matcher) {
    if (engine == KeyScanner::Engine::hyperscan) return testing::hyperscanWherever()(matcher);
    return std::make_unique<KeyScanner>(matcher);
}

#ifdef VARIMUX_SCANS_WITH_HYPERSCAN
// Hyperscan's library is loaded when keys first need scanning; a build made for it that
// cannot load it where it runs falls back to the automaton, right but several times slower.
TEST(KeyScanner, ABuildForHyperscanLoadsItsLibrary) {
    const TranslationTable table = sealedTable({"key"});
    EXPECT_TRUE(loadedHyperscan() != nullptr);
    EXPECT_EQ(table.scanner()->engine(), KeyScanner::Engine::hyperscan);
}
#endif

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
    // Occurrences that Vectorscan 5.4.9, which installs under Hyperscan's names, misses on
    // x86.
    {"a key after 62 bytes that begin no key",
     {"yyaay", "bxybax"},
     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbyyaaybbbb",
     67},
    {"a one-byte key after 80 bytes",
     {"x", "xb"},
     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbx",
     81},
};

TEST(KeyScannerTest, FindsTheKeysWithEitherEngine) {
    for (const ScanCase& c : scanCases) {
        const TranslationTable table = sealedTable(c.keys);
        EXPECT_EQ(table.matcher()->firstKeyEnd(c.text), c.firstKeyEnd) << c.name;
        for (auto engine : {KeyScanner::Engine::hyperscan, KeyScanner::Engine::automaton}) {
            const std::unique_ptr<KeyScanner> scanner = scannerWith(engine, *table.matcher());
            EXPECT_EQ(scanner->holdsKey(c.text), c.firstKeyEnd != none) << c.name;
            // A key holding LF lies in no one line: whether it marks one is the engine's,
            // as a marked line is only decided.
            const bool inOneLine = std::none_of(c.keys.begin(), c.keys.end(), [](auto key) {
                return key.find('\n') != std::string_view::npos;
            });
            std::vector<std::size_t> keyLines;
            scanner->keyLines(c.text, keyLines);
            if (inOneLine) {
                EXPECT_EQ(keyLines.empty(), c.firstKeyEnd == none) << c.name;
            }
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
    std::vector<std::size_t> keyLines;
    table.scanner()->keyLines(buffer, keyLines);
    EXPECT_EQ(keyLines, std::vector<std::size_t>{buffer.size() - 1});
    EXPECT_FALSE(table.scanner()->provesKeyless(buffer));
    buffer.resize(buffer.size() - 6);
    EXPECT_FALSE(table.scanner()->holdsKey(buffer));
}

// The lines of a read that hold keys, as each engine finds them, against a look at each
// line alone: keys in one line of a hundred, in lines side by side, several in one line,
// at a line's start and end, in the last line without its LF, and a key of one byte.
TEST(KeyScannerTest, EitherEngineMarksExactlyTheLinesThatHoldKeys) {
    const std::vector<std::string_view> keys = {"okapi", "zebra", "q", "lazy dog"};
    const TranslationTable table = sealedTable(keys);
    std::mt19937 random(5);
    const std::string_view plain = "the brown fox jumps over the lazy cat and then it ran";
    for (int run = 0; run < 20; ++run) {
        std::string text;
        std::vector<std::size_t> expected;
        const int lines = 200 + static_cast<int>(random() % 200);
        for (int line = 0; line < lines; ++line) {
            std::string words(plain);
            const unsigned kind = random() % 100;
            if (kind < 3) words.insert(random() % (words.size() + 1), keys[kind]);
            if (kind == 3) words = "okapi" + words + "zebra okapi";
            if (kind == 4) words.replace(words.find("lazy cat"), 8, "lazy dog");
            text += words;
            if (kind < 5) expected.push_back(text.size());
            if (line + 1 < lines || random() % 2 == 0) text += '\n';
        }
        for (auto engine : {KeyScanner::Engine::hyperscan, KeyScanner::Engine::automaton}) {
            std::vector<std::size_t> keyLines;
            scannerWith(engine, *table.matcher())->keyLines(text, keyLines);
            ASSERT_EQ(keyLines, expected) << "run " << run;
        }
    }
}

// A long text is walked in parts side by side, each part started a key's length early:
// a key that crosses from one part into the next, or lies in the part a later one reads
// ahead, must still be the one found, and an earlier key in an earlier part must win.
TEST(KeyScannerTest, ALongTextFindsTheKeyThatEndsFirstWhereverItLies) {
    constexpr std::string_view longKey = "a key of twenty bytes";
    const TranslationTable table = sealedTable({longKey, "zz"});
    const KeyMatcher sparse(table, 0);
    std::mt19937 random(7);
    // Long enough for eight parts, for four, for two, and too short to part.
    for (const std::size_t length : {1500, 200, 100, 50}) {
        const std::string filler(length, '.');
        for (std::size_t at = 0; at + longKey.size() <= length; ++at) {
            std::string text = filler;
            text.replace(at, longKey.size(), longKey);
            std::size_t expected = at + longKey.size();
            const std::size_t other = random() % (length - 1);
            if (other + 2 <= at || other >= expected) {
                text.replace(other, 2, "zz");
                expected = std::min(expected, other + 2);
            }
            ASSERT_EQ(table.matcher()->firstKeyEnd(text), expected) << length << ", key at " << at;
            ASSERT_EQ(sparse.firstKeyEnd(text), expected) << length << ", key at " << at;
        }
    }
}

// 2,000 keys over every byte value make a dense table of more than a million entries;
// the matcher keeps to the sparse edges instead and still finds every key.
TEST(KeyScannerTest, ATableTooLargeForDenseRowsFindsEveryKey) {
    std::mt19937 random(11);
    std::vector<std::string> keys;
    for (int i = 0; i < 2000; ++i) {
        std::string key(4 + random() % 5, '\0');
        for (char& c : key) {
            c = static_cast<char>(random());
        }
        keys.push_back(std::move(key));
    }
    const TranslationTable table = sealedTable({keys.begin(), keys.end()});
    ASSERT_FALSE(table.matcher()->walksDenseTable());
    for (const std::string& key : keys) {
        const std::string text = std::string(100, '\0') + key;
        ASSERT_TRUE(table.scanner()->holdsKey(text));
    }
    EXPECT_FALSE(table.scanner()->holdsKey(std::string(100, '\0')));
}

TEST(KeyScannerTest, ATableHasAScannerOnlyWhileSealed) {
    TranslationTable table;
    table.add("a", "b");
    EXPECT_EQ(table.scanner(), nullptr);
    table.seal(testing::hyperscanWherever());
    ASSERT_NE(table.scanner(), nullptr);
    EXPECT_TRUE(table.scanner()->holdsKey("xa"));
    // The scanner would not know the new key.
    table.add("c", "d");
    EXPECT_EQ(table.scanner(), nullptr);
    table.seal(testing::hyperscanWherever());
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
            const bool right = own.scanner()->holdsKey(ownLine) &&
                               large.scanner()->holdsKey(withLargeKey) &&
                               !small.scanner()->holdsKey(withLargeKey) &&
                               large.scanner()->provesKeyless(withSmallKey) ==
                                   (large.scanner()->engine() == KeyScanner::Engine::hyperscan);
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
