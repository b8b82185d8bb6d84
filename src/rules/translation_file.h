#pragma once

#include <optional>
#include <string>

#include "rules/translation_table.h"

namespace varimux {

// What the "[Varimux]" section assigned; an unset member was not in the file.
struct SettingsKeys {
    std::optional<std::string> priority;
    std::optional<std::string> commandLine;
    std::optional<int> debug;
    std::optional<std::string> logFile;
    std::optional<bool> passCtrl;
    std::optional<bool> terminateHard;
    std::optional<std::string> endLineServer;
    std::optional<std::string> endLineClient;
    std::optional<std::string> workingFolder;
};

struct TranslationRules {
    TranslationTable client2Server;
    TranslationTable server2Client;
    TranslationTable client2Client;
    TranslationTable server2Server;
    bool stringTagsPresent = false;
    SettingsKeys settings;
};

// Reads the translation file; a file that cannot be opened gives empty rules. The tables
// come back sealed.
TranslationRules loadTranslationFile(const std::string& fileName);

// The same reading over text already in memory (as the file's bytes).
TranslationRules parseTranslationText(std::string_view contents);

// Decodes backslash escapes of a NUL-terminated buffer in place; returns the buffer.
char* decodeEscapes(char* buffer);

bool parseBool(std::string_view text);

}  // namespace varimux
