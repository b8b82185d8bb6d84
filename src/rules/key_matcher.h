#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "rules/translation_table.h"

namespace varimux {

// An Aho-Corasick automaton over the keys of a table, numbered in the table's key order.
// It tells which rule is the next one that can change a text, so rules whose keys do not
// occur cost nothing. Immutable once built, so any number of threads may search at once.
//
// The search walks a dense transition table, one lookup per byte, whose columns are the
// bytes the keys use (plus one for every other byte). A table that would pass
// denseTableLimit entries (4 bytes each) is not built, and the search follows the sparse
// edges instead: slower, but memory stays bounded whatever the keys. It then passes over
// the places where no key can begin with one look each at a bitmap of the keys' first
// bytes, so only the few places left are walked.
class KeyMatcher {
  public:
    static constexpr std::size_t defaultDenseTableLimit = std::size_t{1} << 20;

    struct Rule {
        std::string_view key;
        std::string_view replacement;
        bool holdsTagMarker;  // the replacement contains "<string"
    };

    // Empty keys are left out: they would match at every position.
    explicit KeyMatcher(const TranslationTable& table,
                        std::size_t denseTableLimit = defaultDenseTableLimit);

    std::size_t ruleCount() const { return rules.size(); }
    const Rule& rule(std::size_t number) const { return rules[number]; }

    // The lowest rule number at or above `from` whose key occurs in text, or ruleCount().
    std::size_t firstOccurringRule(std::string_view text, std::size_t from) const;

    // The offset just past the key occurrence that ends first in text, or npos when no
    // key occurs.
    std::size_t firstKeyEnd(std::string_view text) const;

    bool walksDenseTable() const { return !rows.empty(); }

  private:
    using StateId = std::uint32_t;
    static constexpr std::uint32_t none = UINT32_MAX;

    struct Edge {
        unsigned char byte;
        StateId target;
    };
    struct State {
        std::uint32_t firstEdge = 0;
        std::uint32_t edgeCount = 0;
        StateId fail = 0;
        StateId outputLink = 0;  // nearest state down the fail chain that ends a key
        std::uint32_t ownRule = none;
        // Over this state's own key and every key that ends here through the fail chain.
        std::uint32_t lowestRule = none;
        std::uint32_t highestRule = 0;
    };

    StateId child(const State& state, unsigned char byte) const;
    StateId next(StateId state, unsigned char byte) const;
    // The first prefixLength bytes from at, as one number.
    std::uint64_t prefixAt(const unsigned char* at) const;
    // False when no key begins with the prefix; true may be a hash's collision.
    bool mayBeginKey(std::uint64_t prefix) const;
    std::size_t skipNonStarting(std::string_view text, std::size_t i) const;
    // The sparse search for firstKeyEnd: the keys that begin at each place in turn, until
    // no later place can hold a key that ends sooner.
    std::size_t firstKeyEndByStarts(std::string_view text) const;
    // The end of the shortest key that begins at `at`, or npos.
    std::size_t shortestKeyEndAt(std::string_view text, std::size_t at) const;
    void buildPrefixes();
    // Walks text through the automaton and calls atKeyEnd(state, i) at each byte i where
    // some key ends; the walk stops when atKeyEnd returns true.
    template <typename AtKeyEnd>
    void walk(std::string_view text, AtKeyEnd&& atKeyEnd) const;
    template <typename AtKeyEnd>
    void walkDense(std::string_view text, AtKeyEnd&& atKeyEnd) const;
    template <typename AtKeyEnd>
    void walkSparse(std::string_view text, AtKeyEnd&& atKeyEnd) const;
    template <std::size_t lanes>
    std::size_t firstKeyEndInLanes(std::string_view text) const;
    // From entry at text[from], the offset past the first key end before `to`, or npos;
    // entry is left where the walk stopped.
    std::size_t firstDenseKeyEnd(std::string_view text, std::size_t from, std::size_t to,
                                 std::uint32_t& entry) const;
    std::uint32_t lowestRuleEndingAt(StateId state, std::uint32_t from) const;
    void buildTrie();
    void linkFailures();
    void buildRows(std::size_t denseTableLimit);

    std::vector<Rule> rules;
    std::size_t longestKey = 0;
    std::size_t shortestKey = 0;
    // The sparse search's bitmap: a bit for each key's first prefixLength bytes, hashed.
    std::size_t prefixLength = 0;
    std::vector<std::uint64_t> prefixBits;
    std::vector<State> states;
    std::vector<Edge> edges;
    StateId rootNext[256] = {};

    // A row per state: column 0 holds the state's id, column columnOf[byte] an entry: the
    // offset of the next state's row, with keyEndsThere set when some key ends there.
    static constexpr std::uint32_t keyEndsThere = 0x80000000u;
    std::uint32_t step(std::uint32_t entry, unsigned char byte) const {
        return rows[(entry & ~keyEndsThere) + columnOf[byte]];
    }
    std::vector<std::uint32_t> rows;
    std::uint16_t columnOf[256] = {};
};

}  // namespace varimux
