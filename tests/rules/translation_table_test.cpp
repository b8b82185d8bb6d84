/*
 * Tests the unsigned byte order used for keys and the TranslationTable built on it. add keeps the
 * first value given for a key. seal builds the index (matcher) and a scanner. Adding after a seal
 * drops the index until the table is sealed again.
 */
#include "rules/translation_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rules/key_scanner.h"

namespace varimux {
namespace {

// Bytes compare as unsigned, so \x80 sorts after 'z' and \xFF after \x7F. A proper prefix sorts
// first. An embedded NUL is compared like any other byte and does not end the key.
TEST(UnsignedByteLessTest, ComparesBytesAsUnsignedAndPrefixesFirst) {
    const UnsignedByteLess less;
    EXPECT_TRUE(less("z", "\x80"));
    EXPECT_FALSE(less("\xFF", "\x7F"));
    EXPECT_TRUE(less("ab", "abc"));
    EXPECT_FALSE(less("abc", "ab"));
    EXPECT_FALSE(less("ab", "ab"));
    EXPECT_TRUE(less("", "a"));
    EXPECT_TRUE(less(std::string_view("a\0", 2), "a\x01"));
}

TEST(TranslationTableTest, KeepsTheFirstPairAndFindsWholeKeysOnly) {
    TranslationTable table;
    EXPECT_TRUE(table.add("quit", "bye"));
    // A second add of the same key returns false, and "bye" stays the value.
    EXPECT_FALSE(table.add("quit", "stop"));
    EXPECT_TRUE(table.add("\xE4", "high"));
    EXPECT_TRUE(table.add("q", "short"));
    table.seal();

    std::vector<std::string> keys;
    for (const auto& pair : table) {
        keys.push_back(pair.first);
    }
    // Iteration follows the unsigned order: "q" comes before its extension "quit", and the high
    // byte \xE4 comes last.
    EXPECT_EQ(keys, (std::vector<std::string>{"q", "quit", "\xE4"}));
    ASSERT_NE(table.find("quit"), nullptr);
    EXPECT_EQ(*table.find("quit"), "bye");
    // find matches whole keys only, so a prefix or a key with a trailing space gives nullptr.
    EXPECT_EQ(table.find("qui"), nullptr);
    EXPECT_EQ(table.find("quit "), nullptr);
}

TEST(TranslationTableTest, AddingDropsAStaleIndexAndMovingKeepsIt) {
    TranslationTable table;
    table.add("a", "b");
    table.seal();
    ASSERT_NE(table.matcher(), nullptr);
    // Adding after seal drops the matcher, so the table must be sealed again before it can scan.
    table.add("c", "d");
    EXPECT_EQ(table.matcher(), nullptr);

    table.seal();
    // The moved-to table keeps the index built before the move, along with both pairs.
    TranslationTable moved = std::move(table);
    EXPECT_NE(moved.matcher(), nullptr);
    EXPECT_EQ(moved.size(), 2u);
}

// The rules load no engine of their own: a table scans with what the factory made, over
// its own index, and with the automaton when no factory is given.
TEST(TranslationTableTest, SealsWithTheScannerItsFactoryMakes) {
    TranslationTable table;
    table.add("key", "value");
    table.seal();
    ASSERT_NE(table.scanner(), nullptr);
    // Without a factory, seal makes a scanner whose engine is the automaton.
    EXPECT_EQ(table.scanner()->engine(), KeyScannerEngine::automaton);

    const KeyMatcher* madeOver = nullptr;
    // The factory receives the table's own matcher; its address is recorded here and compared with
    // matcher() afterwards.
    table.seal([&madeOver](const KeyMatcher& matcher) {
        madeOver = &matcher;
        return std::make_unique<KeyScanner>(matcher);
    });
    EXPECT_EQ(madeOver, table.matcher());
    EXPECT_TRUE(table.scanner()->holdsKey("a key"));
}

}  // namespace
}  // namespace varimux
