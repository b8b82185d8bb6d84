#pragma once

#include <cstddef>

#include "rules/translation_table.h"

namespace varimux {

// What a table's keys cost to compile and hold: Hyperscan's compile time and memory grow
// with both figures, faster than linearly.
struct KeySetSize {
    std::size_t keys = 0;
    std::size_t keyBytes = 0;
};

// Past these, Hyperscan's compile would take a run's start from milliseconds to seconds,
// while its scan gains the most over the automaton's with few keys.
inline constexpr KeySetSize mostKeysForHyperscan{4096, 65536};

// The engine a table of that size gets where Hyperscan is at hand: Hyperscan for a set of
// keys it compiles quickly, the automaton for a larger one, and for none (nothing to scan).
KeyScannerEngine engineForKeys(KeySetSize size);

// The scanners of a run: each table gets the engine engineForKeys chooses. Hyperscan's
// library is loaded when the first table that would use it is sealed, so a run without
// rules never maps it; where it is missing or cannot run, the automaton scans.
KeyScannerFactory runKeyScanners();

// True when Hyperscan's library is loaded and runs on this processor; loads it.
bool hyperscanAtHand();

// Scanners with Hyperscan wherever it is at hand, whatever the keys: for comparing the two
// engines.
KeyScannerFactory hyperscanWherever();

}  // namespace varimux
