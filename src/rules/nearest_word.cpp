/*
 * Finds which known word a mistyped one most likely stands for. nearestWord measures each
 * candidate with editDistance, which ignores letter case, and keeps the closest one within
 * mostSlippedBytes edits.
 */
#include "rules/nearest_word.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace varimux {

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::size_t editDistance(std::string_view a, std::string_view b) {
    // One row of the edit table, reused for each byte of a. row[j] is the cost of turning the
    // first i bytes of a into the first j bytes of b, and it starts as j insertions.
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const std::size_t change = diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1);
            row[j] = std::min({change, above + 1, row[j - 1] + 1});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string_view nearestWord(std::string_view word, std::span<const std::string_view> known) {
    std::string_view nearest;
    // Starting one past the limit admits only distances up to mostSlippedBytes. The strict < keeps
    // the first of equally near candidates; "<strin>", for example, takes "<string>" at distance
    // 1.
    std::size_t fewest = mostSlippedBytes + 1;
    for (std::string_view candidate : known) {
        const std::size_t distance = editDistance(word, candidate);
        if (distance < fewest) {
            fewest = distance;
            nearest = candidate;
        }
    }
    return nearest;
}

}  // namespace varimux
