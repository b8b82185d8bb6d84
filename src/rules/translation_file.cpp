#include "rules/translation_file.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "rules/text_utils.h"

namespace varimux {

namespace {

// Lines are read into a buffer of this size, terminating NUL included.
constexpr std::size_t lineBufferSize = 512;

enum class Section { none, client2Server, server2Client, settings, client2Client, server2Server };

std::optional<Section> sectionHeader(std::string_view line) {
    static constexpr std::array<std::pair<std::string_view, Section>, 5> headers = {{
        {"[Client2Server]", Section::client2Server},
        {"[Server2Client]", Section::server2Client},
        {"[Varimux]", Section::settings},
        {"[Client2Client]", Section::client2Client},
        {"[Server2Server]", Section::server2Server},
    }};
    for (const auto& [header, section] : headers) {
        if (equalsIgnoringCase(line, header)) return section;
    }
    return std::nullopt;
}

std::string decodedValue(std::string_view text) {
    std::string value = trim(text);
    decodeEscapes(value.data());
    value.resize(std::strlen(value.c_str()));
    return value;
}

void assignSetting(SettingsKeys& settings, std::string_view key, std::string value) {
    if (equalsIgnoringCase(key, "Priority")) {
        settings.priority = std::move(value);
    } else if (equalsIgnoringCase(key, "CommandLine")) {
        settings.commandLine = std::move(value);
    } else if (equalsIgnoringCase(key, "Debug")) {
        settings.debug = parseWholeNumber(value);
    } else if (equalsIgnoringCase(key, "Log")) {
        settings.logFile = std::move(value);
    } else if (equalsIgnoringCase(key, "Ctrl")) {
        settings.passCtrl = parseBool(value);
    } else if (equalsIgnoringCase(key, "TerminateHard")) {
        settings.terminateHard = parseBool(value);
    } else if (equalsIgnoringCase(key, "EndLineServer")) {
        settings.endLineServer = std::move(value);
    } else if (equalsIgnoringCase(key, "EndLineClient")) {
        settings.endLineClient = std::move(value);
    } else if (equalsIgnoringCase(key, "WorkingFolder")) {
        settings.workingFolder = std::move(value);
    }
}

class Loader {
  public:
    // Takes one stripped line of the file.
    void readLine(std::string_view line) {
        if (line.empty() || line.front() == ';') return;
        if (const auto header = sectionHeader(line)) {
            section = *header;
            return;
        }
        const std::size_t separator = line.find(":=");
        if (section == Section::none || separator == std::string_view::npos) return;
        // The byte before the separator is dropped whatever it is; a separator at the very
        // start leaves nothing to drop, and the whole line is the key.
        const std::string key = trim(separator == 0 ? line : line.substr(0, separator - 1));
        std::string value = decodedValue(line.substr(separator + 2));
        addPair(key, std::move(value));
    }

    TranslationRules finish() {
        for (TranslationTable* table : {&rules.client2Server, &rules.server2Client,
                                        &rules.client2Client, &rules.server2Server}) {
            table->seal();
        }
        return std::move(rules);
    }

  private:
    void addPair(const std::string& key, std::string value) {
        switch (section) {
            case Section::client2Server:
            case Section::server2Client:
                if (value.find("<string") != std::string::npos) rules.stringTagsPresent = true;
                break;
            case Section::settings:
                assignSetting(rules.settings, key, std::move(value));
                return;
            default:
                break;
        }
        // An empty key would match at every position of every line.
        if (!key.empty()) ruleTable().add(key, std::move(value));
    }

    TranslationTable& ruleTable() {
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

    TranslationRules rules;
    Section section = Section::none;
};

}  // namespace

TranslationRules parseTranslationText(std::string_view contents) {
    Loader loader;
    std::array<char, lineBufferSize> buffer;
    for (std::size_t start = 0; start < contents.size();) {
        const std::size_t lineFeed = contents.find('\n', start);
        const std::size_t end = lineFeed == std::string_view::npos ? contents.size() : lineFeed;
        std::string_view line = contents.substr(start, end - start);
        start = end + 1;
        if (lineFeed != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() >= lineBufferSize) {
            break;  // a line that does not fit ends the reading, as at the end of the file
        }
        // Through the C string buffer a NUL inside the line ends its text.
        std::memcpy(buffer.data(), line.data(), line.size());
        buffer[line.size()] = '\0';
        loader.readLine(trimInPlace(buffer.data()));
    }
    return loader.finish();
}

TranslationRules loadTranslationFile(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        return parseTranslationText({});
    }
    const std::string contents{std::istreambuf_iterator<char>(file),
                               std::istreambuf_iterator<char>()};
    return parseTranslationText(contents);
}

}  // namespace varimux
