#pragma once

#include <string>
#include <string_view>

#include "rules/rule_written.h"
#include "rules/translation_table.h"

namespace varimux {

// The most a translated text may hold unless the "[Varimux]" section says otherwise:
// chained rules can double a text with each rule, and a line must never take all memory.
inline constexpr std::size_t defaultMaxTextSize = 16 * 1024 * 1024;

struct RuleResult {
    bool dropped = false;     // a replacement emptied the text: nothing is sent
    bool expandTags = false;  // a string-tag rule matched: run expandStringTags
    bool tooLong = false;     // dropped because the text would have grown past its bound
};

// Told of each rule as it is applied, for a dry run that shows what the rules do.
class RuleListener {
  public:
    virtual void ruleFired(std::string_view key, std::string_view replacement) = 0;

  protected:
    ~RuleListener() = default;
};

// Applies the table's rules to text in key order. stringTagsPresent is the loader's flag:
// only then can a replacement holding "<string" take over the whole text. A text that
// would grow past maxTextSize bytes is dropped. A listener, when there is one, is told
// of each rule applied, in order. written, when given, is set to the bytes of the result
// that replacements wrote. Each thread keeps the room of the texts it built for the next
// ones, up to maxTextSize bytes.
RuleResult applyRules(const TranslationTable& table, std::string& text, bool stringTagsPresent,
                      std::size_t maxTextSize = defaultMaxTextSize,
                      RuleListener* listener = nullptr, RuleWritten* written = nullptr);

// A replacement that holds "<string" takes over the whole text when it applies, while
// string tags are present.
bool holdsTagMarker(std::string_view replacement);

// Fills "<string>" and "<string1>".."<string9>" from the line as it was received: the
// tags the text holds, not those the values bring in. False, with text unchanged, when
// the result would hold more than maxTextSize bytes. written, when given, marks the
// text's rule-written bytes and is kept in step; the values filled in are the peer's.
bool expandStringTags(std::string& text, std::string_view receivedLine,
                      std::size_t maxTextSize = defaultMaxTextSize, RuleWritten* written = nullptr);

}  // namespace varimux
