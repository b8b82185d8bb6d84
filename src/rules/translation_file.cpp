/*
 * Loads a translation file into TranslationRules one line at a time. takeLine counts the line,
 * drops a leading byte order mark and a final CR, and rejects an over-long line. It then copies
 * the line into a NUL-terminated buffer and trims it. readStrippedLine sorts the trimmed line into
 * a comment, a section header, a mistyped header or a "key := value" pair, and addPair files the
 * pair into the settings or the table of the current section. finish seals the four tables;
 * parseTranslationText is the same loading over text already in memory.
 */
#include "rules/translation_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "rules/escaped_text.h"
#include "rules/nearest_word.h"
#include "rules/tag_words.h"
#include "rules/text_utils.h"
#include "rules/value_readers.h"

namespace varimux {

namespace {

// Lines are read into a buffer of this size, terminating NUL included.
constexpr std::size_t lineBufferSize = 512;

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

}  // namespace

bool TranslationLoader::takeLine(std::string_view line) {
    // Counted first, so every warning for this line, the too-long one included, carries its
    // 1-based number.
    ++lineNumber;
    // An editor's mark of UTF-8, not text of the first line.
    if (lineNumber == 1 && line.substr(0, byteOrderMark.size()) == byteOrderMark)
        line.remove_prefix(byteOrderMark.size());
    // The CR is dropped before the length check: 511 bytes plus a CR pass, but 512 bytes without a
    // CR are refused, and 511 bytes plus the NUL just fill the buffer.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() >= lineBufferSize) {
        warn(
            "the line is 512 bytes or longer, so loading stops here: this line and all "
            "after it are ignored");
        // Returning false tells the caller that no later line is read; parseTranslationText stops
        // its loop on it.
        return false;
    }
    // Through the C string buffer a NUL inside the line ends its text.
    std::array<char, lineBufferSize> buffer;
    // line.size() is at most 511 here, so the copy and the NUL at buffer[line.size()] stay inside
    // the 512 bytes.
    std::memcpy(buffer.data(), line.data(), line.size());
    buffer[line.size()] = '\0';
    // trimInPlace strips every byte 0x00 to 0x20 at both ends, a wider set than the delimiters
    // trim removes later from the key and the value.
    readStrippedLine(trimInPlace(buffer.data()));
    return true;
}

void TranslationLoader::readStrippedLine(std::string_view line) {
    // Headers are compared with the whole trimmed line, ignoring case, so "[varimux]" opens the
    // settings but "[Varimux] x" does not.
    static constexpr std::array<std::pair<std::string_view, Section>, 5> headers = {{
        {"[Client2Server]", Section::client2Server},
        {"[Server2Client]", Section::server2Client},
        {"[Varimux]", Section::settings},
        {"[Client2Client]", Section::client2Client},
        {"[Server2Server]", Section::server2Server},
    }};
    // Empty lines and ';' comments are skipped before any other test, so they never cause the
    // warning about lines outside a section.
    if (line.empty() || line.front() == ';') return;
    for (const auto& [header, named] : headers) {
        if (equalsIgnoringCase(line, header)) {
            section = named;
            return;
        }
    }
    const std::size_t separator = line.find(":=");
    // A bracketed line that holds ":=" is read as a pair, not as a header: "[a] := b" gives the
    // key "[a]".
    if (line.front() == '[' && line.back() == ']' && separator == std::string_view::npos) {
        std::array<std::string_view, headers.size()> names;
        std::transform(headers.begin(), headers.end(), names.begin(),
                       [](const auto& header) { return header.first; });
        // When nearestWord gives nothing, the message lists all five headers instead of naming
        // one.
        const std::string_view meant = nearestWord(line, names);
        warn(quoted(escaped(line)) + " is no section header (" +
             (meant.empty() ? std::string("those are [Client2Server], [Server2Client], "
                                          "[Client2Client], [Server2Server] and [Varimux]")
                            : std::string("is ").append(meant) + " meant?") +
             "), so " +
             (section == Section::none ? "the lines after it are ignored"
                                       : "the lines after it join the section above"));
        // The section stays as it was. When none is open yet, this warning already says the later
        // lines are ignored, so the separate notice about lines before the first header is not
        // given again.
        outsideToldOf = true;
        return;
    }
    if (section == Section::none) {
        // Said only once, however many lines come before the first header.
        if (!outsideToldOf) warn("the lines before the first section header are ignored");
        outsideToldOf = true;
        return;
    }
    if (separator == std::string_view::npos) {
        warn("the line has no ':=' and is ignored");
        return;
    }
    // The byte before the separator is dropped whatever it is; a separator at the very
    // start leaves nothing to drop, and the whole line is the key.
    const std::string key = trim(separator == 0 ? line : line.substr(0, separator - 1));
    // Example: "name:=v" has its separator at 4, so the key is trim("nam") = "nam", and this
    // warning tells of it; "name := v" drops the blank and keeps "name".
    if (separator != 0 && line[separator - 1] != ' ' && line[separator - 1] != '\t') {
        warn("no blank stands before ':=', so its last character is lost and the key reads " +
             quoted(escaped(key)) + (key.empty() ? ", which is ignored" : ""));
    }
    // The value is everything after ":=", trimmed first and then escape-decoded, so an escaped
    // blank such as \x20 at its end survives.
    DecodedValue value = decodeValue(trim(line.substr(separator + 2)));
    if (value.endedAtNul) {
        warn("an escape makes a NUL byte, which ends the value there, so it reads " +
             quoted(escaped(value.text)));
    }
    // The key may be empty here; addPair decides what an empty key does in each section.
    addPair(key, std::move(value.text));
}

void TranslationLoader::addPair(const std::string& key, std::string value) {
    switch (section) {
        case Section::client2Server:
        case Section::server2Client:
            // The flag is set from the value alone, even when the pair is later not added because
            // its key is empty or already present.
            if (value.find("<string") != std::string::npos) rules.stringTagsPresent = true;
            for (const TagSlip& slip : tagSlips(value, actionWords)) {
                warn(quoted(slip.word) + " is no tag or action word (is " +
                     std::string(slip.meant) + " meant?), so it is sent as written");
            }
            break;
        case Section::settings:
            // Settings keep every pair in file order, repeated keys included, and return before
            // any table is touched.
            rules.settings.push_back({lineNumber, key, std::move(value)});
            return;
        default:
            break;
    }
    // An empty key would match at every position of every line.
    if (!key.empty()) ruleTable().add(key, std::move(value));
}

// Only reached from addPair with the section past none and settings handled, so the default branch
// serves only server2Server.
TranslationTable& TranslationLoader::ruleTable() {
    switch (section) {
        case Section::client2Server:
            return rules.client2Server;
        case Section::server2Client:
            return rules.server2Client;
        case Section::client2Client:
            return rules.client2Client;
        default:
            return rules.server2Server;
    }
}

void TranslationLoader::warn(std::string text) {
    // The number is whatever line is being read when warn is called.
    rules.warnings.push_back({lineNumber, std::move(text)});
}

// Seals all four tables with the same factory; an empty factory gives the default KeyScanner. The
// rules are moved out, so finish is the last call a loader takes.
TranslationRules TranslationLoader::finish(const KeyScannerFactory& makeScanner) {
    for (TranslationTable* table :
         {&rules.client2Server, &rules.server2Client, &rules.client2Client, &rules.server2Server}) {
        table->seal(makeScanner);
    }
    return std::move(rules);
}

// Splits contents at each LF: "a\nb\n" gives the lines "a" and "b". A final line without an LF is
// still read, a trailing LF adds no empty line, and empty contents give sealed, empty tables.
TranslationRules parseTranslationText(std::string_view contents,
                                      std::span<const std::string_view> actionWords) {
    TranslationLoader loader(actionWords);
    for (std::size_t start = 0; start < contents.size();) {
        const std::size_t lineFeed = contents.find('\n', start);
        const std::size_t end = lineFeed == std::string_view::npos ? contents.size() : lineFeed;
        // A line longer than the reader's limit tells no more than its first bytes.
        const std::string_view line =
            contents.substr(start, std::min(end - start, translationLineReadLimit));
        // Skips the LF. Without one, end is contents.size() and start goes past it, which ends the
        // loop.
        start = end + 1;
        if (!loader.takeLine(line)) break;
    }
    return loader.finish();
}

}  // namespace varimux
