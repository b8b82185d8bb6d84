#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace varimux {

class KeyMatcher;
class KeyScanner;
// What a table's key scanner scans with.
enum class KeyScannerEngine { automaton, hyperscan };
// Makes a sealed table's scanner over its index. The driver chooses the engine, since the
// rules load no library; an empty factory makes the automaton's.
using KeyScannerFactory = std::function<std::unique_ptr<KeyScanner>(const KeyMatcher&)>;

// Orders keys by their bytes taken as unsigned values, a key before its own extensions.
struct UnsignedByteLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// Key to replacement, in ascending key order; the first pair added for a key stays.
class TranslationTable {
  public:
    using Pairs = std::map<std::string, std::string, UnsignedByteLess>;

    TranslationTable();
    ~TranslationTable();
    TranslationTable(TranslationTable&&) noexcept;
    TranslationTable& operator=(TranslationTable&&) noexcept;

    // False when the key is already present; the table is then unchanged.
    bool add(std::string key, std::string replacement);

    // The replacement whose key equals text, or null.
    const std::string* find(std::string_view text) const;

    Pairs::const_iterator begin() const { return pairs.begin(); }
    Pairs::const_iterator end() const { return pairs.end(); }
    std::size_t size() const { return pairs.size(); }
    bool empty() const { return pairs.empty(); }

    // Builds the search index and the key scanner over the keys; call once when all pairs
    // are added and before applyRules. Tables are read-only (and thread-safe to read)
    // afterwards.
    void seal(const KeyScannerFactory& makeScanner = {});
    const KeyMatcher* matcher() const { return index.get(); }
    // Tells whether a line, or a whole read, holds any key; null until seal().
    const KeyScanner* scanner() const { return keyScanner.get(); }

  private:
    Pairs pairs;
    std::unique_ptr<KeyMatcher> index;
    // Refers to the index, so it is declared after it and goes first.
    std::unique_ptr<KeyScanner> keyScanner;
};

}  // namespace varimux
