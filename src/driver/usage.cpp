/*
 * Builds the two usage texts. usageText is fixed and tells the old slash command line. helpText is
 * rebuilt at each call from settingsTable, so every row with a letter or a long name gets an
 * option line and every row with a key gets a key line. table lays out name and text pairs in two
 * aligned columns, and optionName and keyText give the two sides of each row.
 */
#include "driver/usage.h"

#include <algorithm>
#include <vector>

#include "driver/settings_table.h"

namespace varimux {

// Tells only the slash syntax; settleRun shows it alone when no command line is left, and after a
// usage error with helpPointer added.
const char* const usageText =
    "Varimux. " VARIMUX_VERSION
    " - a line relay between a client and its server\n"
    "Syntax: Varimux [/t filename /p priority /c /d n /l logfile] <command line>\n"
    "Where:\n"
    "  /t textfile with the translation. Default=Varimux.ini\n"
    "  /p Priority flag, low, normal or high. Default is the same as this process.\n"
    "  /c Stop ctrl C and ctrl break. Default is passing through.\n"
    "  /d Debug where n could be 1=client side, 2=server side, 3=both.\n"
    "  /l Logfile.\n";

namespace {

struct HelpLine {
    std::string name;
    std::string text;
};

// Names in a column, their texts beside them; a text's own line breaks keep the column.
std::string table(const std::vector<HelpLine>& lines) {
    // The column is as wide as the longest name, and each text starts two spaces past it. Example:
    // names "-t file" (7) and "--version" (9) give width 9, so "-t file" gets 4 spaces of padding
    // and "--version" 2, and both texts start at column 13.
    std::size_t width = 0;
    for (const HelpLine& line : lines)
        width = std::max(width, line.name.size());
    std::string text;
    for (const HelpLine& line : lines) {
        // Appended piece by piece: GCC 12 at -O3 takes a literal plus a temporary string
        // for an overlapping copy and warns.
        text.append("  ").append(line.name).append(width + 2 - line.name.size(), ' ');
        for (char c : line.text) {
            text.push_back(c);
            // After a break in a text, width + 4 spaces (the indent of two, the name column, the
            // gap of two) put the next line under the text's start: 13 in the example above.
            if (c == '\n') text.append(width + 4, ' ');
        }
        text += '\n';
    }
    return text;
}

std::string optionName(const Setting& setting) {
    std::string name;
    // A letter alone gives "-c"; a letter and a long name give "-c, --name"; a long name alone
    // gives "--name"; a value name, when there is one, follows after a space, and a switch gets
    // none.
    if (setting.letter != 0) name.append("-").push_back(setting.letter);
    if (!setting.longName.empty())
        name.append(name.empty() ? "--" : ", --").append(setting.longName);
    if (!setting.valueName.empty()) name.append(" ").append(setting.valueName);
    return name;
}

std::string keyText(const Setting& setting) {
    // Without keyHelp the key is described by its option: "as -t" for the letter 't'.
    if (!setting.keyHelp.empty()) return std::string(setting.keyHelp);
    return "as -" + std::string(1, setting.letter);
}

}  // namespace

std::string helpText() {
    std::vector<HelpLine> options;
    std::vector<HelpLine> keys;
    std::string slashes;
    // One pass gives both the option lines and the list of slash spellings, in table order; a row
    // with only a long name has no slash form.
    for (const Setting& setting : settingsTable()) {
        if (setting.letter != 0 || !setting.longName.empty())
            options.push_back({optionName(setting), std::string(setting.optionHelp)});
        if (setting.letter != 0)
            slashes += std::string(slashes.empty() ? "" : ", ") + "/" + setting.letter;
    }
    // Appended after the table's rows, so these three always end the option list.
    options.push_back({"--", "ends Varimux's options; the server's command line follows"});
    options.push_back({"-h, --help", "this text"});
    options.push_back({"--version", "the version"});
    // A second pass, so the keys are listed in table order on their own; rows without a key are
    // left out.
    for (const Setting& setting : settingsTable()) {
        if (!setting.key.empty()) keys.push_back({std::string(setting.key), keyText(setting)});
    }
    // Assembled at each call, so the option list, the slashes and the key list follow the table as
    // it stands; the prose between them is fixed.
    return "Usage: varimux [options] [--] <server command line>\n"
           "       varimux -h | --help | --version\n"
           "       varimux --check [--list] [options] [file]\n"
           "       varimux --translate [options] client|server [file]\n"
           "       varimux --show [-f | --follow] logfile\n"
           "\n"
           "Varimux starts the server, relays lines between it and the client (Varimux's own\n"
           "standard input and output), translates them by the rules of the translation file,\n"
           "answers some itself and acts on others.\n"
           "\n"
           "Options (each letter also with a slash: " +
           slashes + "):\n" + table(options) +
           "\n"
           "A value may follow its option in the same word (-tcalc.ini, --log=x.log), and\n"
           "options without a value go together (-cd3). A program whose name begins with a\n"
           "dash comes after --.\n"
           "\n"
           "--check loads the translation file (default Varimux.ini) as a run would and tells\n"
           "its warnings (a word such as <strin> that is no tag or action word among them)\n"
           "and what it sets up, with the engine that finds each section's keys; --list adds\n"
           "every rule, bytes that cannot be seen written as escapes. --translate reads lines\n"
           "on standard input and shows, for each, what Varimux would do with it coming from\n"
           "the client or the server: the rules that fire, the lines sent and to which side,\n"
           "a drop or an action (shown, not run). Neither starts a server.\n"
           "\n"
           "--show prints a log as a conversation, the client's lines beside the server's,\n"
           "each with its time and, where it answers the other side, the time since the line\n"
           "it answers; a reply of several lines ends with a row that says which side waited\n"
           "how long for its first and its last line. --follow goes on showing what the\n"
           "running Varimux adds to the log, as tail -f does, until interrupted.\n"
           "\n"
           "The translation file holds \"key := replacement\" rules in the sections\n"
           "[Client2Server], [Server2Client], [Client2Client] and [Server2Server], and in\n"
           "[Varimux] these settings, which replace what the options gave (each replaced\n"
           "option is told on standard error):\n" +
           table(keys) +
           "\n"
           "Exit status: the server's when it has ended, whoever closed first; 128 + n\n"
           "after a signal n ended the run; 0 when the server was let go; 1 when it could\n"
           "not start, when the log could not be kept in full, or when --show's log cannot\n"
           "be read; 2 for a usage error. --check: 0 when there is nothing to warn about, 1\n"
           "with warnings, 2 when the file cannot be read. See varimux(1).\n";
}

}  // namespace varimux
