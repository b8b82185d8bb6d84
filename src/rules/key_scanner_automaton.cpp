// The scanner of builds without Hyperscan: the automaton answers every scan.

#include "rules/key_lines.h"
#include "rules/key_scanner.h"

namespace varimux {

const char* const hyperscanLibraryName = nullptr;

std::shared_ptr<const HyperscanFunctions> findHyperscan(const SymbolLookup&) {
    return nullptr;
}

KeyScanner::KeyScanner(const KeyMatcher& matcher) : matcher(matcher) {}

// The Hyperscan functions are dropped and database stays null, so engine() reports the automaton.
KeyScanner::KeyScanner(const KeyMatcher& matcher, std::shared_ptr<const HyperscanFunctions>)
    : KeyScanner(matcher) {}

KeyScanner::~KeyScanner() = default;

bool KeyScanner::holdsKey(std::string_view text) const {
    // firstKeyEnd gives npos only when no key occurs, so any offset means a key is present.
    return matcher.firstKeyEnd(text) != std::string_view::npos;
}

bool KeyScanner::provesKeyless(std::string_view) const {
    // Only a Hyperscan scan can prove a text keyless, and this build has none.
    return false;
}

void KeyScanner::keyLines(std::string_view text, std::vector<std::size_t>& lineEnds) const {
    keyLinesByAutomaton(matcher, text, lineEnds);
}

}  // namespace varimux
