#include "rules/key_matcher.h"

#include <algorithm>
#include <deque>

namespace varimux {

namespace {

constexpr std::string_view tagMarker = "<string";

}  // namespace

KeyMatcher::KeyMatcher(const TranslationTable& table) {
    for (const auto& [key, replacement] : table) {
        if (!key.empty()) {
            rules.push_back({key, replacement, replacement.find(tagMarker) != std::string::npos});
        }
    }
    buildTrie();
    linkFailures();
}

void KeyMatcher::buildTrie() {
    std::vector<std::vector<Edge>> children(1);
    std::vector<std::uint32_t> ownRules(1, none);
    for (std::uint32_t number = 0; number < rules.size(); ++number) {
        StateId state = 0;
        for (const char c : rules[number].key) {
            const auto byte = static_cast<unsigned char>(c);
            // Keys arrive in ascending unsigned byte order, so an existing child for this
            // byte can only be the one added last.
            if (children[state].empty() || children[state].back().byte != byte) {
                children[state].push_back({byte, static_cast<StateId>(children.size())});
                children.emplace_back();
                ownRules.push_back(none);
            }
            state = children[state].back().target;
        }
        ownRules[state] = number;
    }

    states.resize(children.size());
    for (StateId id = 0; id < states.size(); ++id) {
        states[id].firstEdge = static_cast<std::uint32_t>(edges.size());
        states[id].edgeCount = static_cast<std::uint32_t>(children[id].size());
        states[id].ownRule = ownRules[id];
        edges.insert(edges.end(), children[id].begin(), children[id].end());
    }
}

void KeyMatcher::linkFailures() {
    const State& root = states[0];
    for (std::uint32_t e = root.firstEdge; e < root.firstEdge + root.edgeCount; ++e) {
        rootNext[edges[e].byte] = edges[e].target;
    }

    // Breadth first, so a state's fail target is complete before the state is linked.
    std::deque<StateId> queue{0};
    while (!queue.empty()) {
        const StateId parent = queue.front();
        queue.pop_front();
        const State& from = states[parent];
        for (std::uint32_t e = from.firstEdge; e < from.firstEdge + from.edgeCount; ++e) {
            const StateId id = edges[e].target;
            State& state = states[id];
            state.fail = parent == 0 ? 0 : next(states[parent].fail, edges[e].byte);
            const State& fail = states[state.fail];
            state.outputLink = fail.ownRule != none ? state.fail : fail.outputLink;
            state.lowestRule = std::min(state.ownRule, fail.lowestRule);
            if (state.ownRule != none) {
                state.highestRule = fail.lowestRule == none
                                        ? state.ownRule
                                        : std::max(state.ownRule, fail.highestRule);
            } else {
                state.highestRule = fail.highestRule;
            }
            queue.push_back(id);
        }
    }
}

KeyMatcher::StateId KeyMatcher::child(const State& state, unsigned char byte) const {
    const auto first = edges.begin() + state.firstEdge;
    const auto last = first + state.edgeCount;
    const auto it = std::lower_bound(first, last, byte,
                                     [](const Edge& e, unsigned char b) { return e.byte < b; });
    return (it != last && it->byte == byte) ? it->target : none;
}

KeyMatcher::StateId KeyMatcher::next(StateId state, unsigned char byte) const {
    while (state != 0) {
        const StateId target = child(states[state], byte);
        if (target != none) return target;
        state = states[state].fail;
    }
    return rootNext[byte];
}

std::uint32_t KeyMatcher::lowestRuleEndingAt(StateId state, std::uint32_t from) const {
    std::uint32_t lowest = none;
    while (state != 0) {
        const State& s = states[state];
        if (s.lowestRule == none || s.highestRule < from) break;
        if (s.lowestRule >= from) return std::min(lowest, s.lowestRule);
        if (s.ownRule != none && s.ownRule >= from) lowest = std::min(lowest, s.ownRule);
        state = s.outputLink;
    }
    return lowest;
}

std::size_t KeyMatcher::skipNonStarting(std::string_view text, std::size_t i) const {
    // Most bytes of a line begin no key: pass over them without the automaton.
    while (i < text.size() && rootNext[static_cast<unsigned char>(text[i])] == 0)
        ++i;
    return i;
}

template <typename AtKeyEnd>
void KeyMatcher::walk(std::string_view text, AtKeyEnd&& atKeyEnd) const {
    StateId state = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (state == 0) {
            i = skipNonStarting(text, i);
            if (i == text.size()) break;
        }
        state = next(state, static_cast<unsigned char>(text[i]));
        // lowestRule covers the keys that end here through the fail chain as well.
        if (states[state].lowestRule != none && atKeyEnd(state, i)) break;
    }
}

std::size_t KeyMatcher::firstOccurringRule(std::string_view text, std::size_t from) const {
    if (from >= rules.size()) return rules.size();
    const auto start = static_cast<std::uint32_t>(from);
    std::uint32_t lowest = none;
    walk(text, [&](StateId state, std::size_t) {
        lowest = std::min(lowest, lowestRuleEndingAt(state, start));
        return lowest == start;
    });
    return lowest == none ? rules.size() : lowest;
}

std::size_t KeyMatcher::firstKeyEnd(std::string_view text) const {
    std::size_t end = std::string_view::npos;
    walk(text, [&](StateId, std::size_t i) {
        end = i + 1;
        return true;
    });
    return end;
}

}  // namespace varimux
