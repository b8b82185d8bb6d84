#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/translation_table.h"

namespace varimux {

// A "key := value" line of the "[Varimux]" section: the key as written, the value trimmed
// and decoded. What a key means is the program's business, not the file's.
struct SettingPair {
    std::size_t line = 0;
    std::string key;
    std::string value;

    bool operator==(const SettingPair&) const = default;
};

// Something in the file that does not do what it seems to; line 0 is the file as a whole.
// Warnings only describe: the rules are what they would be without them.
struct LoadWarning {
    std::size_t line = 0;
    std::string text;

    bool operator==(const LoadWarning&) const = default;
};

struct TranslationRules {
    TranslationTable client2Server;
    TranslationTable server2Client;
    TranslationTable client2Client;
    TranslationTable server2Server;
    bool stringTagsPresent = false;
    std::vector<SettingPair> settings;  // in file order
    std::vector<LoadWarning> warnings;
};

// A line of the file holds at most 511 bytes before its line end. A reader that hands
// over this many bytes of a line, one more than 511 and a CR, has shown it too long.
inline constexpr std::size_t translationLineReadLimit = 513;

// Takes the file's lines one by one, so the file never needs to be in memory whole.
class TranslationLoader {
  public:
    // The program's action words, for telling a replacement's slips: the rules know
    // none of their own. They must outlive the loader.
    explicit TranslationLoader(std::span<const std::string_view> actionWords = {})
        : actionWords(actionWords) {}

    // One line without its LF, at most translationLineReadLimit bytes of it. False when
    // this line ends the loading: no later line is read.
    bool takeLine(std::string_view line);

    // The tables come back sealed, each with the scanner makeScanner makes.
    TranslationRules finish(const KeyScannerFactory& makeScanner = {});

  private:
    enum class Section {
        none,
        client2Server,
        server2Client,
        settings,
        client2Client,
        server2Server
    };

    void readStrippedLine(std::string_view line);
    void addPair(const std::string& key, std::string value);
    TranslationTable& ruleTable();
    void warn(std::string text);

    std::span<const std::string_view> actionWords;
    TranslationRules rules;
    std::size_t lineNumber = 0;
    Section section = Section::none;
    bool outsideToldOf = false;  // lines before the first header are told of once
};

// The loading over text already in memory (as the file's bytes).
TranslationRules parseTranslationText(std::string_view contents,
                                      std::span<const std::string_view> actionWords = {});

}  // namespace varimux
