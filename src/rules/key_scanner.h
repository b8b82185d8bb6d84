#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "rules/key_matcher.h"
#include "rules/translation_table.h"

// Hyperscan's database type, named here so the header needs no Hyperscan header.
struct hs_database;

namespace varimux {

// Hyperscan's functions, found by name in its library. The rules load no library: whoever
// loaded it hands over its lookup, and the library stays loaded while any scanner lives.
struct HyperscanFunctions;

// A loaded library's function of that name, or null when it has none.
using SymbolLookup = std::function<void*(const char* name)>;

// The library of the version 5 interface the scanner is written against; null in builds
// without Hyperscan.
extern const char* const hyperscanLibraryName;

// Null when the library lacks a function Hyperscan needs, when this processor cannot run
// it (it needs SSSE3 at least), or in builds without Hyperscan.
std::shared_ptr<const HyperscanFunctions> findHyperscan(const SymbolLookup& symbol);

// Tells whether any key of a table occurs in a text: one line or a whole read of many
// lines. With Hyperscan one SIMD scan answers, so a text without keys costs a fraction of
// the automaton's walk; without it (builds for other systems, a processor Hyperscan cannot
// serve, a key set it cannot or should not compile) the automaton answers, with the same
// results.
//
// The scan sees the bytes as given: a caller whose lines later lose bytes (CR) must scan
// the lines as they will be, since a key can span a dropped byte. A key holding LF can
// match across two lines of a buffer; that only makes a line look as if it needed rules.
//
// Built once per sealed table and read-only afterwards; any number of threads may scan at
// once, each with scratch space of its own that the scanner keeps per thread.
class KeyScanner {
  public:
    using Engine = KeyScannerEngine;

    // Scans with the automaton over the keys of matcher, which must outlive the scanner.
    explicit KeyScanner(const KeyMatcher& matcher);
    // Scans with Hyperscan where it compiles these keys, with the automaton otherwise.
    KeyScanner(const KeyMatcher& matcher, std::shared_ptr<const HyperscanFunctions> hyperscan);
    ~KeyScanner();
    KeyScanner(const KeyScanner&) = delete;
    KeyScanner& operator=(const KeyScanner&) = delete;

    Engine engine() const { return database != nullptr ? Engine::hyperscan : Engine::automaton; }

    bool holdsKey(std::string_view text) const;

    // True when one SIMD scan shows that no key occurs; false when keys occur or when only
    // the automaton could tell, since walking it first would double the work of lines
    // that hold keys.
    bool provesKeyless(std::string_view text) const;

    // The lines of text that hold a key, as keyLinesByAutomaton marks them: the offset of
    // each one's LF (text.size() for a last line without one), appended in order.
    void keyLines(std::string_view text, std::vector<std::size_t>& lineEnds) const;

  private:
    const KeyMatcher& matcher;
    // Builds without Hyperscan keep neither.
    [[maybe_unused]] std::shared_ptr<const HyperscanFunctions> hyperscan;
    // Its scans stop at the first match, which makes a text without keys cheapest to scan,
    // and one with keys a scan from each keyed line to the next.
    hs_database* database = nullptr;
    // Tells the per-thread scratch which databases it fits.
    [[maybe_unused]] std::uint64_t serial = 0;
};

}  // namespace varimux
