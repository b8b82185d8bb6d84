#include "driver/key_scanner_factory.h"

#include <gtest/gtest.h>

#include <string>

#include "rules/key_scanner.h"

namespace varimux {
namespace {

constexpr auto hyperscan = KeyScannerEngine::hyperscan;
constexpr auto automaton = KeyScannerEngine::automaton;

// Hyperscan's compile grows faster than the keys: a large table would take seconds to
// start, so it is left to the automaton, which builds in a fraction of that.
TEST(KeyScannerChoice, HyperscanOnlyForTablesItCompilesQuickly) {
    struct Case {
        std::size_t keys;
        std::size_t keyBytes;
        KeyScannerEngine engine;
    };
    for (const Case& c : {
             Case{0, 0, automaton},  // nothing to scan for
             Case{1, 3, hyperscan},
             Case{1000, 6500, hyperscan},
             Case{4096, 65536, hyperscan},
             Case{4097, 26000, automaton},
             Case{100000, 650000, automaton},
             Case{2000, 65537, automaton},  // few keys, but long ones
             Case{1, 70000, automaton},
         }) {
        EXPECT_EQ(engineForKeys({c.keys, c.keyBytes}), c.engine)
            << c.keys << " keys of " << c.keyBytes << " bytes";
    }
}

// A run's tables get the engine of their size; where Hyperscan's library is missing, every
// table scans with the automaton.
TEST(KeyScannerChoice, ARunsTablesGetTheEngineOfTheirSize) {
    for (const std::size_t keys : {10, 5000}) {
        TranslationTable table;
        for (std::size_t i = 0; i < keys; ++i)
            table.add("key" + std::to_string(i), "r");
        table.seal(runKeyScanners());
        const bool fast = keys <= mostKeysForHyperscan.keys && loadedHyperscan() != nullptr;
        EXPECT_EQ(table.scanner()->engine(), fast ? hyperscan : automaton) << keys << " keys";
        EXPECT_TRUE(table.scanner()->holdsKey("a key7 here")) << keys << " keys";
    }
}

}  // namespace
}  // namespace varimux
