#include "rules/translation_table.h"

#include <algorithm>
#include <cstring>

#include "rules/key_matcher.h"
#include "rules/key_scanner.h"

namespace varimux {

bool UnsignedByteLess::operator()(std::string_view a, std::string_view b) const {
    // memcmp compares bytes as unsigned char, whatever the signedness of char.
    const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return order != 0 ? order < 0 : a.size() < b.size();
}

TranslationTable::TranslationTable() = default;
TranslationTable::~TranslationTable() = default;
TranslationTable::TranslationTable(TranslationTable&&) noexcept = default;
TranslationTable& TranslationTable::operator=(TranslationTable&&) noexcept = default;

bool TranslationTable::add(std::string key, std::string replacement) {
    const bool added = pairs.try_emplace(std::move(key), std::move(replacement)).second;
    if (added) {
        // A stale index would miss the new key; applyRules rebuilds one until seal() runs.
        keyScanner.reset();
        index.reset();
    }
    return added;
}

const std::string* TranslationTable::find(std::string_view text) const {
    const auto it = pairs.find(text);
    return it == pairs.end() ? nullptr : &it->second;
}

void TranslationTable::seal(const KeyScannerFactory& makeScanner) {
    keyScanner.reset();
    index = std::make_unique<KeyMatcher>(*this);
    keyScanner = makeScanner ? makeScanner(*index) : std::make_unique<KeyScanner>(*index);
}

}  // namespace varimux
