#include "rules/key_matcher.h"

#include <algorithm>
#include <array>
#include <deque>

#include "rules/rule_application.h"

namespace varimux {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The sparse search looks at the first bytes of each place, up to five: five bytes of text
// begin one of a hundred thousand random keys a few times in a hundred, and a bitmap of
// 2^21 bits (256 KiB) holds as many prefixes with few collisions.
constexpr std::size_t longestPrefix = 5;
constexpr unsigned prefixHashBits = 21;

// Fibonacci hashing: the top bits of the product mix every byte of the prefix.
std::uint64_t hashedPrefix(std::uint64_t prefix) {
    return (prefix * 0x9E3779B97F4A7C15ull) >> (64 - prefixHashBits);
}

}  // namespace

KeyMatcher::KeyMatcher(const TranslationTable& table, std::size_t denseTableLimit) {
    for (const auto& [key, replacement] : table) {
        if (!key.empty()) {
            rules.push_back({key, replacement, holdsTagMarker(replacement)});
            longestKey = std::max(longestKey, key.size());
            shortestKey = shortestKey == 0 ? key.size() : std::min(shortestKey, key.size());
        }
    }
    buildTrie();
    linkFailures();
    buildRows(denseTableLimit);
    if (!walksDenseTable()) buildPrefixes();
}

void KeyMatcher::buildPrefixes() {
    prefixLength = std::min(longestPrefix, shortestKey);
    prefixBits.assign((std::size_t{1} << prefixHashBits) / 64, 0);
    for (const Rule& rule : rules) {
        const std::uint64_t bit =
            hashedPrefix(prefixAt(reinterpret_cast<const unsigned char*>(rule.key.data())));
        prefixBits[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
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

void KeyMatcher::buildRows(std::size_t denseTableLimit) {
    bool used[256] = {};
    for (const Rule& rule : rules) {
        for (const char c : rule.key) {
            used[static_cast<unsigned char>(c)] = true;
        }
    }
    // Column 0 is the state's own; each byte some key uses gets a column, and the bytes no
    // key uses share the last one, which always leads back to the root.
    std::vector<unsigned char> columnByte(1);
    for (int byte = 0; byte < 256; ++byte) {
        if (used[byte]) {
            columnOf[byte] = static_cast<std::uint16_t>(columnByte.size());
            columnByte.push_back(static_cast<unsigned char>(byte));
        }
    }
    const auto unusedColumn = static_cast<std::uint16_t>(columnByte.size());
    for (int byte = 0; byte < 256; ++byte) {
        if (!used[byte]) columnOf[byte] = unusedColumn;
    }
    const std::uint32_t rowWidth = unusedColumn + 1u;
    if (states.size() > std::min<std::size_t>(denseTableLimit, keyEndsThere - 1) / rowWidth) return;

    rows.assign(states.size() * rowWidth, 0);
    // Breadth first, so the row of a state's fail target is complete before its own.
    std::vector<StateId> order{0};
    for (std::size_t visited = 0; visited < order.size(); ++visited) {
        const StateId id = order[visited];
        const State& state = states[id];
        std::uint32_t* row = &rows[id * rowWidth];
        const std::uint32_t* failRow = &rows[state.fail * rowWidth];
        row[0] = id;
        for (std::uint16_t column = 1; column < unusedColumn; ++column) {
            const StateId target = child(state, columnByte[column]);
            if (target != none) {
                // lowestRule covers the keys that end there through the fail chain as well.
                row[column] =
                    target * rowWidth | (states[target].lowestRule != none ? keyEndsThere : 0);
                order.push_back(target);
            } else {
                row[column] = id == 0 ? 0 : failRow[column];
            }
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

std::uint64_t KeyMatcher::prefixAt(const unsigned char* at) const {
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < prefixLength; ++i)
        prefix |= std::uint64_t{at[i]} << (8 * i);
    return prefix;
}

bool KeyMatcher::mayBeginKey(std::uint64_t prefix) const {
    const std::uint64_t bit = hashedPrefix(prefix);
    return (prefixBits[bit / 64] >> (bit % 64) & 1) != 0;
}

std::size_t KeyMatcher::skipNonStarting(std::string_view text, std::size_t i) const {
    // Most places of a line begin no key: pass over them without the automaton. Too few
    // bytes left for the shortest key end the walk.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (; i + shortestKey <= text.size(); ++i) {
        if (mayBeginKey(prefixAt(bytes + i))) return i;
    }
    return text.size();
}

std::size_t KeyMatcher::firstKeyEndByStarts(std::string_view text) const {
    if (text.size() < shortestKey) return npos;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // The prefix at each place is the one before it moved on by a byte.
    const unsigned lastByteShift = static_cast<unsigned>(8 * (prefixLength - 1));
    std::uint64_t prefix = prefixAt(bytes);
    std::size_t first = npos;
    // A key that begins at i ends at i + shortestKey at the soonest.
    for (std::size_t i = 0; i + shortestKey <= text.size() && i + shortestKey < first; ++i) {
        if (i > 0) {
            prefix = prefix >> 8 | std::uint64_t{bytes[i + prefixLength - 1]} << lastByteShift;
        }
        if (mayBeginKey(prefix)) first = std::min(first, shortestKeyEndAt(text, i));
    }
    return first;
}

std::size_t KeyMatcher::shortestKeyEndAt(std::string_view text, std::size_t at) const {
    StateId state = rootNext[static_cast<unsigned char>(text[at])];
    for (std::size_t i = at + 1;; ++i) {
        if (state == 0 || state == none) return npos;
        if (states[state].ownRule != none) return i;
        if (i == text.size()) return npos;
        state = child(states[state], static_cast<unsigned char>(text[i]));
    }
}

template <typename AtKeyEnd>
void KeyMatcher::walkDense(std::string_view text, AtKeyEnd&& atKeyEnd) const {
    std::uint32_t entry = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        entry = step(entry, static_cast<unsigned char>(text[i]));
        if ((entry & keyEndsThere) != 0 && atKeyEnd(rows[entry & ~keyEndsThere], i)) break;
    }
}

template <typename AtKeyEnd>
void KeyMatcher::walkSparse(std::string_view text, AtKeyEnd&& atKeyEnd) const {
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

template <typename AtKeyEnd>
void KeyMatcher::walk(std::string_view text, AtKeyEnd&& atKeyEnd) const {
    if (walksDenseTable()) {
        walkDense(text, atKeyEnd);
    } else {
        walkSparse(text, atKeyEnd);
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
    if (rules.empty()) return std::string_view::npos;
    if (!walksDenseTable()) return firstKeyEndByStarts(text);
    // One walk waits for each lookup before the next (a few ns a byte); lanes walking parts
    // of the text side by side overlap those waits. Each lane reads a key's length ahead of
    // its part, so parts at least twice that long keep the extra reading small.
    const std::size_t lead = longestKey - 1;
    const auto partsFit = [&](std::size_t lanes) { return text.size() / lanes > 2 * lead; };
    if (partsFit(8)) return firstKeyEndInLanes<8>(text);
    if (partsFit(4)) return firstKeyEndInLanes<4>(text);
    if (partsFit(2)) return firstKeyEndInLanes<2>(text);
    std::uint32_t entry = 0;
    return firstDenseKeyEnd(text, 0, text.size(), entry);
}

// A lane starts from the root `lead` bytes before its part, so it finds every key that
// ends in the part; only its state within the part can differ from a walk from the start.
template <std::size_t lanes>
std::size_t KeyMatcher::firstKeyEndInLanes(std::string_view text) const {
    const std::size_t part = text.size() / lanes;
    const std::size_t lead = longestKey - 1;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::array<std::uint32_t, lanes> laneEntry{};
    for (std::size_t lane = 1; lane < lanes; ++lane) {
        for (std::size_t i = lane * part - lead; i < lane * part; ++i) {
            laneEntry[lane] = step(laneEntry[lane], bytes[i]);
        }
    }
    for (std::size_t i = 0; i < part; ++i) {
        std::uint32_t endings = 0;
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            laneEntry[lane] = step(laneEntry[lane], bytes[lane * part + i]);
            endings |= laneEntry[lane];
        }
        if ((endings & keyEndsThere) == 0) continue;
        // The first lane to meet a key from here on has the end that comes first.
        for (std::size_t lane = 0;; ++lane) {
            if ((laneEntry[lane] & keyEndsThere) != 0) return lane * part + i + 1;
            const std::size_t end =
                firstDenseKeyEnd(text, lane * part + i + 1, (lane + 1) * part, laneEntry[lane]);
            if (end != std::string_view::npos) return end;
        }
    }
    // The last lane reads on over the bytes the division left.
    return firstDenseKeyEnd(text, lanes * part, text.size(), laneEntry[lanes - 1]);
}

std::size_t KeyMatcher::firstDenseKeyEnd(std::string_view text, std::size_t from, std::size_t to,
                                         std::uint32_t& entry) const {
    for (std::size_t i = from; i < to; ++i) {
        entry = step(entry, static_cast<unsigned char>(text[i]));
        if ((entry & keyEndsThere) != 0) return i + 1;
    }
    return std::string_view::npos;
}

}  // namespace varimux
