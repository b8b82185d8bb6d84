// The scanner of builds without Hyperscan: the automaton answers every scan.

#include "rules/key_lines.h"
#include "rules/key_scanner.h"

namespace varimux {

KeyScanner::KeyScanner(const KeyMatcher& matcher, Engine) : matcher(matcher) {}

KeyScanner::~KeyScanner() = default;

KeyScanner::Engine KeyScanner::machineEngine() {
    return Engine::automaton;
}

bool KeyScanner::holdsKey(std::string_view text) const {
    return matcher.firstKeyEnd(text) != std::string_view::npos;
}

bool KeyScanner::provesKeyless(std::string_view) const {
    return false;
}

std::size_t KeyScanner::firstKeyEnd(std::string_view text) const {
    return matcher.firstKeyEnd(text);
}

void KeyScanner::keyLines(std::string_view text, std::vector<std::size_t>& lineEnds) const {
    keyLinesByAutomaton(matcher, text, lineEnds);
}

}  // namespace varimux
