#pragma once

#include <cstddef>
#include <memory>

#include "rules/key_scanner.h"
#include "rules/translation_table.h"

namespace varimux {

// What a table's keys cost to compile and hold: Hyperscan's compile time and memory grow
// with both figures, faster than linearly.
struct KeySetSize {
    std::size_t keys = 0;
    std::size_t keyBytes = 0;
};

// Past these, Hyperscan's compile would take a run's start from milliseconds to seconds.
// Measured on an x86-64 Linux machine: 4,096 random keys of 5 to 8 bytes compile in about
// 50 ms, 16,384 in 0.4 s, 100,000 in 3 s and 260 MB, where the automaton builds 100,000
// in 0.15 s and 50 MB. Below these its scan of text without keys, 3 to 17 times the
// automaton's speed, pays for the compile.
inline constexpr KeySetSize mostKeysForHyperscan{4096, 65536};

// The engine a table of that size gets where Hyperscan is at hand: Hyperscan for a set of
// keys it compiles quickly, the automaton for a larger one, and for none (nothing to scan).
KeyScannerEngine engineForKeys(KeySetSize size);

// The scanners of a run: each table gets the engine engineForKeys chooses. Hyperscan's
// library is loaded when the first table that would use it is sealed, so a run without
// rules never maps it; where it is missing or cannot run, the automaton scans.
KeyScannerFactory runKeyScanners();

// Hyperscan's functions, its library loaded at the first call and kept to the end of the
// process; null where it is missing or cannot run on this processor.
std::shared_ptr<const HyperscanFunctions> loadedHyperscan();

}  // namespace varimux
