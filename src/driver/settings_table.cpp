/*
 * Holds the fixed table of settings and the lookups over it. Each entry joins a setting's short
 * letter, long option name and file key with help texts, a read function and a show function. The
 * read function stores a value into RunSettings and returns a doubt, which is empty when the value
 * was taken as meant. The show function renders the current value; applyFileSettings compares
 * these strings before and after the file to detect a real change. Lookups scan the table in
 * order. A zero letter or empty name means the setting cannot be reached that way, and
 * commandLineSetting depends on CommandLine being the last entry.
 */
#include "driver/settings_table.h"

#include <array>
#include <charconv>
#include <climits>

#include "process/priorities.h"
#include "process/program_file.h"
#include "rules/text_utils.h"
#include "rules/value_readers.h"

namespace varimux {

namespace {

// Only ASCII digits count, so "", "-5", "+5" and " 5" are all rejected before any parsing.
bool isDecimalNumber(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string orNone(const std::string& text, const char* none) {
    return text.empty() ? none : escaped(text);
}

std::string onOff(bool on) {
    return on ? "on" : "off";
}

// The field is set even for an unknown word, to whatever parseBool makes of it. The doubt then
// reports that result, so the warning always matches what the run will do.
std::string readTruth(bool& field, std::string_view key, const std::string& value) {
    field = parseBool(value);
    if (isKnownTruthWord(value)) return {};
    return quoted(escaped(value)) +
           " is no yes/no word (true, false, yes, no, on, off, 1, 0), so " + std::string(key) +
           " counts as " + (field ? "true" : "false");
}

// A count of milliseconds: at most nine digits, and no fewer than leastMs.
std::string readMilliseconds(std::chrono::milliseconds& field, std::string_view key,
                             const std::string& value, int leastMs) {
    // At most nine digits keeps the value at or below 999999999 ms. For example, "0" passes where
    // leastMs is 0 (StopGrace, PromptPause) but not where it is 1 (FollowPeriod). On any failure
    // the field keeps its previous value.
    if (isDecimalNumber(value) && value.size() <= 9 && parseWholeNumber(value) >= leastMs) {
        field = std::chrono::milliseconds(parseWholeNumber(value));
        return {};
    }
    return std::string(key) + " takes a number of milliseconds" + (leastMs > 0 ? " above 0" : "") +
           ", not " + quoted(escaped(value)) + "; the setting is ignored";
}

// What a Debug value other than 0 to 3 does, read as the mask it is: each of the two low
// bits shows one side's output; the lines as received are shown only for exactly 1 or 2.
std::string debugMeaning(int debug) {
    // Only the two low bits are looked at. For example, 5 (binary 101) has bit 0 set and bit 1
    // clear, so it gets the client-side sentence, and 4 has neither bit set, so it only opens the
    // console.
    const bool clientSide = (debug & 1) != 0;
    const bool serverSide = (debug & 2) != 0;
    if (clientSide && serverSide) return "which shows what 3 shows";
    if (clientSide)
        return "which shows the lines written to the client, without the lines as "
               "received that 1 adds";
    if (serverSide)
        return "which shows the lines written to the server, without the lines as "
               "received that 2 adds";
    return "which opens the debug console for Varimux's events alone";
}

// The most bytes a translated line may be set to grow to.
constexpr std::size_t mostTextSize = INT_MAX;

// Digits-only and non-zero are checked first, and such a value is ignored entirely. A digit string
// too large for unsigned long long makes from_chars fail, and it is clamped like any value above
// INT_MAX. For example, "3000000000" stores 2147483647 and warns.
std::string readTextSize(RunSettings& s, const std::string& v) {
    if (!isDecimalNumber(v) || parseWholeNumber(v) == 0) {
        return "MaxTextSize takes a number of bytes above 0, not " + quoted(escaped(v)) +
               "; the setting is ignored";
    }
    unsigned long long size = 0;
    const bool fits = std::from_chars(v.data(), v.data() + v.size(), size).ec == std::errc() &&
                      size <= mostTextSize;
    s.maxTextSize = fits ? static_cast<std::size_t>(size) : mostTextSize;
    if (fits) return {};
    return "MaxTextSize takes at most " + std::to_string(mostTextSize) + " bytes, not " +
           quoted(escaped(v)) + "; it counts as " + std::to_string(mostTextSize);
}

// The folder a start would choose: a program named by its path starts in its own folder,
// one found on the search path in the current folder.
std::string showWorkingFolder(const RunSettings& s) {
    // An explicit folder is shown as it is. Otherwise the text depends on the command: no command
    // text, a program findProgramFile cannot locate (the current folder), or a located program,
    // whose directory is shown.
    if (!s.workingFolder.empty()) return escaped(s.workingFolder);
    if (trim(s.commandLine).empty()) return "(none: the folder of the server's program)";
    const std::optional<ProgramFile> program = findProgramFile(serverCommand(s).text());
    if (!program)
        return "(none: the current folder, where a program found on the search path starts)";
    return std::string("(none: the folder of the server's program, ") +
           escaped(program->directory) + ")";
}

std::string showMilliseconds(std::chrono::milliseconds field) {
    return std::to_string(field.count()) + " ms";
}

// Read lambdas return an empty string when the value was taken as meant. Otherwise they return a
// sentence saying what the setting now counts as, or that it was ignored.
const std::array<Setting, 17> table = {{
    {'t', "rules", "", "file", "", "the translation file. Default: Varimux.ini", "",
     [](RunSettings& s, const std::string& v) {
         s.translationFile = v;
         return std::string();
     },
     [](const RunSettings& s) { return s.translationFile; }},
    {'p', "priority", "Priority", "word", "",
     "the server's priority: low, normal or high; any other\n"
     "word, or none, lets it follow Varimux's own",
     "",
     [](RunSettings& s, const std::string& v) {
         s.priority = v;
         // The word is stored even when unknown, so the show text and the run's later
         // resolvePriorityWord see the same text. An empty word means "follow" and draws no
         // warning.
         if (v.empty() || resolvePriorityWord(v)) return std::string();
         return "the priority " + quoted(escaped(v)) +
                " is no priority word (low, normal, high), so the server follows Varimux's "
                "own priority";
     },
     [](const RunSettings& s) {
         if (s.priority.empty()) return std::string("(none: the server follows Varimux)");
         if (resolvePriorityWord(s.priority)) return escaped(s.priority);
         return "(none: " + quoted(escaped(s.priority)) +
                " is no priority word, so the server follows Varimux)";
     }},
    {0, "", "FollowPeriod", "", "", "",
     "milliseconds between two looks at Varimux's own\npriority, which a server without a "
     "priority word\nfollows. Default: 2000",
     [](RunSettings& s, const std::string& v) {
         // The least value is 1 ms here, while StopGrace and PromptPause accept 0.
         return readMilliseconds(s.followPeriod, "FollowPeriod", v, 1);
     },
     [](const RunSettings& s) { return showMilliseconds(s.followPeriod); }},
    {'d', "debug", "Debug", "n", "",
     "show the traffic on the terminal: 1 client side,\n2 server side, 3 both; in colour: "
     "blue toward\nthe server, red toward the client, yellow Varimux's\nown answers, green its "
     "events (NO_COLOR: the\nmarks >, <, = and -); lines as sent, after\ntranslation, where "
     "the log has them as they arrived",
     "",
     [](RunSettings& s, const std::string& v) {
         // The value is parsed before it is checked, so a doubtful value is still stored. For
         // example, "7" stores 7, warns, and adds the mask reading of both low bits. Only results
         // outside 0 to 3 get that extra sentence.
         s.debug = parseWholeNumber(v);
         if (isDecimalNumber(v) && s.debug <= 3) return std::string();
         std::string doubt = "Debug takes 0, 1, 2 or 3, not " + quoted(escaped(v)) +
                             "; it counts as " + std::to_string(s.debug);
         if (s.debug < 0 || s.debug > 3) doubt += ", " + debugMeaning(s.debug);
         return doubt;
     },
     [](const RunSettings& s) { return std::to_string(s.debug); }},
    {'l', "log", "Log", "file", "", "append a log of every line and event to this file", "",
     [](RunSettings& s, const std::string& v) {
         s.logFile = v;
         return std::string();
     },
     [](const RunSettings& s) { return orNone(s.logFile, "(none)"); }},
    {0, "log-sent", "LogSent", "", "on",
     "also log each line as sent ({ to the client, } to\n"
     "the server), Varimux's own answers (=), the lines\n"
     "dropped and the rules' actions",
     "on or off: as --log-sent",
     [](RunSettings& s, const std::string& v) { return readTruth(s.logSent, "LogSent", v); },
     [](const RunSettings& s) { return onOff(s.logSent); }},
    {'c', "no-ctrl", "Ctrl", "", "off", "do not pass Ctrl+C and Ctrl+Break on to the server",
     "on or off: pass Ctrl+C and Ctrl+Break on (off is -c)",
     [](RunSettings& s, const std::string& v) { return readTruth(s.passCtrl, "Ctrl", v); },
     [](const RunSettings& s) { return onOff(s.passCtrl); }},
    {0, "", "TerminateHard", "", "", "", "on or off: end a server that does not stop in time",
     [](RunSettings& s, const std::string& v) {
         return readTruth(s.terminateHard, "TerminateHard", v);
     },
     [](const RunSettings& s) { return onOff(s.terminateHard); }},
    {0, "", "StopGrace", "", "", "",
     "milliseconds a stopped server has to end before it is\nlet go or ended. Default: 5000",
     [](RunSettings& s, const std::string& v) {
         return readMilliseconds(s.stopGrace, "StopGrace", v, 0);
     },
     [](const RunSettings& s) { return showMilliseconds(s.stopGrace); }},
    {0, "", "PromptPause", "", "", "",
     "milliseconds the server's text without a line end (a\n"
     "prompt) waits for more before it goes on, when no\n"
     "rule, answer or echo needs its line whole; off: it\n"
     "waits for its line end. Default: 50",
     [](RunSettings& s, const std::string& v) {
         // "off" in any letter case removes the pause. A bad number leaves the previous pause in
         // place, because readMilliseconds writes only to the local here.
         if (equalsIgnoringCase(v, "off")) {
             s.promptPause.reset();
             return std::string();
         }
         std::chrono::milliseconds pause{};
         std::string doubt = readMilliseconds(pause, "PromptPause", v, 0);
         if (doubt.empty()) s.promptPause = pause;
         return doubt;
     },
     [](const RunSettings& s) {
         return s.promptPause ? showMilliseconds(*s.promptPause) : std::string("off");
     }},
    {0, "", "EndLineServer", "", "", "", "the line end written after each line to the server",
     [](RunSettings& s, const std::string& v) {
         s.endLineServer = v;
         return std::string();
     },
     [](const RunSettings& s) { return escaped(s.endLineServer); }},
    {0, "", "EndLineClient", "", "", "", "the line end written after each line to the client",
     [](RunSettings& s, const std::string& v) {
         s.endLineClient = v;
         return std::string();
     },
     [](const RunSettings& s) { return escaped(s.endLineClient); }},
    {'w', "folder", "WorkingFolder", "folder", "",
     "start the server in this folder. Default: the folder\nof its program, or the current "
     "folder for a program\nfound on the search path",
     "",
     [](RunSettings& s, const std::string& v) {
         s.workingFolder = v;
         return std::string();
     },
     showWorkingFolder},
    {0, "server-stderr", "ServerStderr", "where", "",
     "where the server's standard error goes: pipe, with\n"
     "its output to the client, or own, to Varimux's own\n"
     "standard error. Default: pipe",
     "pipe or own: as --server-stderr",
     [](RunSettings& s, const std::string& v) {
         // Anything but "own", in any case, selects pipe. Only a word that is neither own nor pipe
         // draws a warning.
         s.serverStderrOwn = equalsIgnoringCase(v, "own");
         if (s.serverStderrOwn || equalsIgnoringCase(v, "pipe")) return std::string();
         return "ServerStderr takes pipe or own, not " + quoted(escaped(v)) + "; it counts as pipe";
     },
     [](const RunSettings& s) { return std::string(s.serverStderrOwn ? "own" : "pipe"); }},
    {0, "pty", "Pty", "", "on",
     "run the server on a terminal of its own, for a server\n"
     "that answers line by line only on a terminal; its\n"
     "standard error joins its output unless it is own",
     "on or off: as --pty",
     [](RunSettings& s, const std::string& v) { return readTruth(s.pty, "Pty", v); },
     [](const RunSettings& s) { return onOff(s.pty); }},
    {0, "", "MaxTextSize", "", "", "", "the most bytes a translated line may grow to", readTextSize,
     [](const RunSettings& s) { return std::to_string(s.maxTextSize); }},
    {0, "", "CommandLine", "", "", "", "the server's command line, in place of the arguments'",
     [](RunSettings& s, const std::string& v) {
         // Clearing the words makes serverCommand use this text from now on. An empty value leaves
         // no command at all.
         s.commandLine = v;
         s.commandWords.clear();
         return std::string();
     },
     [](const RunSettings& s) {
         return orNone(s.commandLine, "(none: a run would only show its usage)");
     }},
}};

}  // namespace

// The table is static, so the span stays valid for the whole program.
std::span<const Setting> settingsTable() {
    return table;
}

const Setting* settingWithLetter(char letter) {
    for (const Setting& setting : table) {
        // Settings without a short option have letter 0, and the first check keeps a 0 argument
        // from ever matching them.
        if (setting.letter != 0 && setting.letter == letter) return &setting;
    }
    return nullptr;
}

const Setting* settingWithLongName(std::string_view name) {
    for (const Setting& setting : table) {
        // Long option names match exactly, unlike file keys, whose case is ignored.
        if (!setting.longName.empty() && setting.longName == name) return &setting;
    }
    return nullptr;
}

const Setting* settingWithKey(std::string_view key) {
    for (const Setting& setting : table) {
        // The first setting whose key matches in any letter case wins. An empty key never matches,
        // even for an empty argument.
        if (!setting.key.empty() && equalsIgnoringCase(setting.key, key)) return &setting;
    }
    return nullptr;
}

// Relies on CommandLine being the table's last entry; moving it would return another setting.
const Setting& commandLineSetting() {
    return table.back();
}

}  // namespace varimux
