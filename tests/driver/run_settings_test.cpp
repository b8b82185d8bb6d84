/*
 * Tests for how command-line words and the [Varimux] section of a rules file become a RunSettings,
 * and what each reports back. scanArguments reads the words after the program name into the
 * settings and returns an ArgumentScan with the request, the problem, the operands and the list
 * flag. applyFileSettings then lays the file's key/value entries over those settings and returns
 * one LoadWarning per line it has something to say about. Callers must scan first and apply the
 * file second, so the file wins and can name the option it replaces. The settings table ties each
 * option letter, long name and file key to the help text and the check summary.
 */
#include "driver/run_settings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/arguments.h"
#include "driver/check.h"
#include "driver/settings_table.h"
#include "driver/usage.h"

namespace varimux {
namespace {

// Argument 0 is the program's own name, which the scan skips.
std::vector<std::string> withProgramName(std::vector<std::string> words) {
    // The vector is taken by value so callers can pass a brace list. The name goes in front so the
    // first listed word sits at index 1, where the scan begins.
    words.insert(words.begin(), "varimux");
    return words;
}

// One scan expectation: the words given and the value each settings field must hold afterwards.
// Only GluedValues and LongNames set a working folder, so that field defaults to empty.
struct ScanCase {
    const char* name;
    std::vector<std::string> words;
    std::string translationFile;
    std::string priority;
    std::string logFile;
    // Signed, because the scan reads a sign and leading digits: " -12" gives -12, "3x" gives 3 and
    // "x" gives 0.
    int debug;
    // Stays true unless /c, -c or --no-ctrl appears. A second /c leaves it false, so the switch
    // clears the flag rather than toggling it.
    bool passCtrl;
    // The words left after the options, joined with single blanks and without restoring quotes:
    // {"a b", "c"} gives "a b c".
    std::string commandLine;
    std::string workingFolder = "";
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const ScanCase& c, std::ostream* out) {
    *out << c.name;
}

// Parameterised fixture that runs FillsTheSettings once per ScanCase.
class ScanArguments : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanArguments, FillsTheSettings) {
    const ScanCase& c = GetParam();
    RunSettings settings;
    // A request other than run means the scan stopped early, so checking the fields afterwards
    // would prove nothing; ASSERT ends the case there.
    ASSERT_EQ(scanArguments(withProgramName(c.words), settings).request, ArgumentsRequest::run);
    EXPECT_EQ(settings.translationFile, c.translationFile);
    EXPECT_EQ(settings.priority, c.priority);
    EXPECT_EQ(settings.logFile, c.logFile);
    EXPECT_EQ(settings.debug, c.debug);
    EXPECT_EQ(settings.passCtrl, c.passCtrl);
    EXPECT_EQ(settings.commandLine, c.commandLine);
    EXPECT_EQ(settings.workingFolder, c.workingFolder);
    // The scan never touches what only the file can set.
    EXPECT_FALSE(settings.terminateHard);
    // Both line ends keep their default of a bare newline; only the file's EndLineServer and
    // EndLineClient change them.
    EXPECT_EQ(settings.endLineServer, "\n");
    EXPECT_EQ(settings.endLineClient, "\n");
}

// The translation file used when no /t, -t or --rules is given.
const std::string ini = "Varimux.ini";

// The lambda names each generated test after its case, so every name must be unique and a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(
    Table, ScanArguments,
    ::testing::Values(
        ScanCase{"NoArguments", {}, ini, "", "", 0, true, ""},
        ScanCase{"CapitalOptionIsNoOption",
                 {"/T", "x.ini", "prog.exe"},
                 ini,
                 "",
                 "",
                 0,
                 true,
                 "/T x.ini prog.exe"},
        ScanCase{"OptionsAfterTheProgramBelongToIt",
                 {"prog.exe", "/t", "x.ini"},
                 ini,
                 "",
                 "",
                 0,
                 true,
                 "prog.exe /t x.ini"},
        ScanCase{"ValueThatLooksLikeAnOption",
                 {"/t", "/p", "prog.exe"},
                 "/p",
                 "",
                 "",
                 0,
                 true,
                 "prog.exe"},
        ScanCase{
            "DebugReadsLeadingDigits", {"/d", "3x", "prog.exe"}, ini, "", "", 3, true, "prog.exe"},
        ScanCase{
            "DebugWithoutDigitsIsZero", {"/d", "x", "prog.exe"}, ini, "", "", 0, true, "prog.exe"},
        ScanCase{"DebugWithBlanksAndSign", {"/d", " -12", "p"}, ini, "", "", -12, true, "p"},
        ScanCase{"PriorityWordKeptAsGiven",
                 {"/p", "LOW", "prog.exe"},
                 ini,
                 "LOW",
                 "",
                 0,
                 true,
                 "prog.exe"},
        ScanCase{"CtrlTwice", {"/c", "/c", "prog.exe"}, ini, "", "", 0, false, "prog.exe"},
        ScanCase{
            "CtrlConsumesNothing", {"/c", "/l", "a.log", "p"}, ini, "", "a.log", 0, false, "p"},
        ScanCase{"LaterValueWins",
                 {"/l", "first.log", "/l", "second.log", "p"},
                 ini,
                 "",
                 "second.log",
                 0,
                 true,
                 "p"},
        ScanCase{"AllOptions",
                 {"/t", "t.ini", "/p", "high", "/c", "/d", "2", "/l", "x.log", "srv", "-a"},
                 "t.ini",
                 "high",
                 "x.log",
                 2,
                 false,
                 "srv -a"},
        ScanCase{"QuotedArgumentsJoinedWithoutQuotes", {"a b", "c"}, ini, "", "", 0, true, "a b c"},
        ScanCase{"EmptyWordEndsTheScan", {""}, ini, "", "", 0, true, ""},
        ScanCase{"EmptyWordStartsTheCommandLine", {"", "/c"}, ini, "", "", 0, true, " /c"},
        ScanCase{"BlanksOnlyCommandLine", {"   "}, ini, "", "", 0, true, "   "},
        ScanCase{"DashSpellings",
                 {"-t", "t.ini", "-p", "low", "-c", "-d", "1", "-l", "x.log", "srv", "-t"},
                 "t.ini",
                 "low",
                 "x.log",
                 1,
                 false,
                 "srv -t"},
        ScanCase{
            "DoubleDashEndsTheOptions", {"-c", "--", "-t", "x"}, ini, "", "", 0, false, "-t x"},
        ScanCase{"DoubleDashAlone", {"--"}, ini, "", "", 0, true, ""},
        ScanCase{"SecondDoubleDashIsTheServers", {"--", "--", "-h"}, ini, "", "", 0, true, "-- -h"},
        ScanCase{
            "HelpAfterTheProgramIsTheServers", {"p", "--help"}, ini, "", "", 0, true, "p --help"},
        // A value glued to its letter, as getopt reads it (once the program "-tx").
        ScanCase{"GluedValue", {"-tx", "p"}, "x", "", "", 0, true, "p"},
        ScanCase{"GluedValues",
                 {"-tcalc.ini", "-d3", "-llogs/g.log", "-wwork", "-phigh", "p"},
                 "calc.ini",
                 "high",
                 "logs/g.log",
                 3,
                 true,
                 "p",
                 "work"},
        ScanCase{"SwitchesTogether", {"-cd3", "p"}, ini, "", "", 3, false, "p"},
        ScanCase{"SwitchBeforeAGluedValue", {"-ctx.ini", "p"}, "x.ini", "", "", 0, false, "p"},
        ScanCase{"LongNames",
                 {"--rules", "t.ini", "--priority=low", "--no-ctrl", "--debug", "2", "--log=a=b",
                  "--folder", "w", "p"},
                 "t.ini",
                 "low",
                 "a=b",
                 2,
                 false,
                 "p",
                 "w"},
        ScanCase{"LongNameBeforeDoubleDash",
                 {"--log", "x.log", "--", "bc"},
                 ini,
                 "",
                 "x.log",
                 0,
                 true,
                 "bc"},
        ScanCase{"DashValueOfAnOption", {"-l", "-x", "p"}, ini, "", "-x", 0, true, "p"},
        ScanCase{"EmptyGluedValue", {"--log=", "p"}, ini, "", "", 0, true, "p"},
        ScanCase{"SlashPathIsAProgram", {"/tmp/srv", "-x"}, ini, "", "", 0, true, "/tmp/srv -x"},
        ScanCase{"SlashWithoutALetterIsAProgram", {"/", "-x"}, ini, "", "", 0, true, "/ -x"},
        ScanCase{
            "ProgramWithADashAfterDoubleDash", {"--", "-x", "-y"}, ini, "", "", 0, true, "-x -y"},
        ScanCase{"ModeWordsAfterTheProgramAreTheServers",
                 {"-t", "calc.ini", "bc", "--check"},
                 "calc.ini",
                 "",
                 "",
                 0,
                 true,
                 "bc --check"}),
    [](const auto& info) { return std::string(info.param.name); });

// After "--" each word stays separate in commandWords, including the empty word and "/t".
// commandLine would join them into one string.
TEST(ScanArguments, KeepsTheServersWordsUnchanged) {
    RunSettings settings;
    scanArguments(withProgramName({"-c", "--", "a b", "", "/t"}), settings);
    EXPECT_EQ(settings.commandWords, (std::vector<std::string>{"a b", "", "/t"}));
}

// One non-run expectation. The defaults (no problem, no operands, the default file) let help,
// version and plain check cases list just their words and request.
struct RequestCase {
    std::vector<std::string> words;
    ArgumentsRequest request;
    std::string problem = "";
    std::vector<std::string> operands = {};
    std::string translationFile = "Varimux.ini";
};

// A word with a dash that is no option stops Varimux before it starts anything; the
// modes act wherever they stand among the options, which are read as usual.
TEST(ScanArguments, NamesWhatIsAskedInsteadOfARun) {
    using R = ArgumentsRequest;
    // Options are still read around a mode or before an error. For example, in {"/t", "x.ini",
    // "/l"} the file is already set to x.ini when /l fails for lack of a value, and in {"-cd"} the
    // switch c is taken before d finds nothing after it.
    const RequestCase cases[] = {
        {{"/t"}, R::usageError, "the option /t needs a value."},
        {{"/p"}, R::usageError, "the option /p needs a value."},
        {{"-l"}, R::usageError, "the option -l needs a value."},
        {{"/d"}, R::usageError, "the option /d needs a value."},
        {{"-w"}, R::usageError, "the option -w needs a value."},
        {{"/c", "-d"}, R::usageError, "the option -d needs a value."},
        {{"/t", "x.ini", "/l"}, R::usageError, "the option /l needs a value.", {}, "x.ini"},
        {{"-cd"}, R::usageError, "the option -d needs a value."},
        {{"--log"}, R::usageError, "the option --log needs a value."},
        {{"-x"}, R::usageError, "unknown option -x."},
        {{"-cx", "p"}, R::usageError, "unknown option -x."},
        {{"--bogus", "p"}, R::usageError, "unknown option --bogus."},
        {{"--bogus=1", "p"}, R::usageError, "unknown option --bogus."},
        {{"-T", "x.ini", "p"}, R::usageError, "unknown option -T."},
        {{"-x", "--help"}, R::usageError, "unknown option -x."},
        {{"--no-ctrl=1", "p"}, R::usageError, "the option --no-ctrl takes no value."},
        {{"--check=x.ini"}, R::usageError, "the option --check takes no value."},
        {{"--check", "--translate", "client"},
         R::usageError,
         "--check and --translate cannot be given together."},
        {{"--list"}, R::usageError, "--list goes with --check."},
        {{"--list", "prog"}, R::usageError, "--list goes with --check."},
        {{"--translate", "client", "--list"},
         R::usageError,
         "--list goes with --check.",
         {"client"}},
        {{"--check", "--list=1"}, R::usageError, "the option --list takes no value."},
        {{"--list", "--check", "x.ini"}, R::check, "", {"x.ini"}},
        {{"-h", "prog"}, R::help},
        {{"-ch"}, R::help},
        {{"-c", "--help"}, R::help},
        {{"--help", "-x"}, R::help},
        {{"--version", "-t"}, R::version},
        {{"--check"}, R::check},
        {{"--check", "calc.ini"}, R::check, "", {"calc.ini"}},
        {{"--check", "-t", "calc.ini"}, R::check, "", {}, "calc.ini"},
        {{"-t", "calc.ini", "--check"}, R::check, "", {}, "calc.ini"},
        {{"-tcalc.ini", "--check", "-l", "x.log"}, R::check, "", {}, "calc.ini"},
        {{"--check", "a.ini", "b.ini"}, R::check, "", {"a.ini", "b.ini"}},
        {{"--check", "--", "-t"}, R::check, "", {"-t"}},
        {{"--translate", "client", "-t", "x.ini"}, R::translate, "", {"client"}, "x.ini"},
        {{"-c", "--translate", "server", "x.ini"}, R::translate, "", {"server", "x.ini"}},
        {{"--show", "run.log"}, R::show, "", {"run.log"}},
        {{"-t", "x.ini", "--show", "run.log", "-c"}, R::show, "", {"run.log"}, "x.ini"},
        {{"--show=run.log"}, R::usageError, "the option --show takes no value."},
        {{"--translate", "client", "--show", "run.log"},
         R::usageError,
         "--translate and --show cannot be given together.",
         {"client"}},
    };
    // A plain loop rather than a parameterised suite. The words are joined with trailing blanks
    // only to label a failure.
    for (const RequestCase& c : cases) {
        RunSettings settings;
        ArgumentScan scan = scanArguments(withProgramName(c.words), settings);
        std::string words;
        for (const std::string& word : c.words)
            words += word + " ";
        EXPECT_EQ(scan.request, c.request) << words;
        EXPECT_EQ(scan.problem, c.problem) << words;
        EXPECT_EQ(scan.operands, c.operands) << words;
        // Checked on every case, so an option read before an error, or alongside a mode, is shown
        // to have been applied.
        EXPECT_EQ(settings.translationFile, c.translationFile) << words;
        // A mode's operands are no server's command line.
        EXPECT_EQ(settings.commandLine, "") << words;
    }
}

// listRules is set whether --list comes before or after --check, even with other options between
// them.
TEST(ScanArguments, ListGoesWithTheCheckWhereverItStands) {
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"--check", "--list"}, {"--list", "-t", "x.ini", "--check"}}) {
        RunSettings settings;
        const ArgumentScan scan = scanArguments(withProgramName(words), settings);
        EXPECT_EQ(scan.request, ArgumentsRequest::check);
        EXPECT_TRUE(scan.listRules);
    }
}

// Every spelling of an option, and its key in the file, read a value alike; the help and
// the check name every setting.
TEST(SettingsTable, EverySettingIsSpeltReadAndShownAlike) {
    // Both texts are built once from default settings, and every setting with a file key must
    // appear in each.
    const std::string help = helpText();
    const std::string summary = checkSummary(RunSettings(), TranslationRules());
    for (const Setting& setting : settingsTable()) {
        SCOPED_TRACE(std::string(setting.key) + " " + setting.letter);
        // A setting with neither a letter nor a file key could never be set, so the loop cannot go
        // on with it.
        ASSERT_TRUE(setting.letter != 0 || !setting.key.empty());
        std::vector<std::vector<std::string>> spellings;
        // An option is reached by a letter or a long name. A switch is an option with no value
        // name, and it sets its switchValue instead of reading a word.
        const bool isOption = setting.letter != 0 || !setting.longName.empty();
        const bool isSwitch = isOption && setting.valueName.empty();
        // A setting that takes a word takes its one word other than the default's.
        const std::string value = isSwitch                        ? std::string(setting.switchValue)
                                  : setting.key == "ServerStderr" ? "own"
                                                                  : "1";
        const std::string longName = "--" + std::string(setting.longName);
        // Letter options are tried as dash and slash. Valued ones are also tried with the value
        // glued to the dash form, for example "-d1", but glued slash forms are not tried.
        if (setting.letter != 0) {
            const std::string dash = std::string("-") + setting.letter;
            const std::string slash = std::string("/") + setting.letter;
            EXPECT_NE(help.find("  " + dash + ", " + longName), std::string::npos);
            // A switch gets only its bare spellings; a valued option gets the value as a following
            // word and glued.
            if (isSwitch) {
                spellings = {{dash}, {slash}};
            } else {
                spellings = {{dash, value}, {dash + value}, {slash, value}};
            }
        } else if (isOption) {
            EXPECT_NE(help.find("\n  " + longName + " "), std::string::npos);
        }
        // Long forms: a switch alone, a valued option both as "--name value" and as
        // "--name=value".
        if (isSwitch) {
            spellings.push_back({longName});
        } else if (isOption) {
            spellings.push_back({longName, value});
            spellings.push_back({longName + "=" + value});
        }
        std::string expected;
        // For a setting with a file key, the value is applied through the file first. Whatever
        // show prints becomes what every command-line spelling must also print, so the key and the
        // options are shown to mean the same.
        if (!setting.key.empty()) {
            EXPECT_NE(help.find("\n  " + std::string(setting.key) + " "), std::string::npos);
            EXPECT_NE(summary.find("\n  " + std::string(setting.key) + " := "), std::string::npos);
            RunSettings fromFile;
            applyFileSettings({{1, std::string(setting.key), value}}, fromFile);
            expected = setting.show(fromFile);
            // Without this check a value equal to the default would make every later comparison
            // pass trivially.
            EXPECT_NE(expected, setting.show(RunSettings())) << "the value changes nothing";
        }
        for (std::vector<std::string> words : spellings) {
            // "prog" gives the scan a command so it returns run. It also shows the option consumed
            // exactly its value, leaving "prog" as the whole command line.
            words.push_back("prog");
            RunSettings settings;
            ASSERT_EQ(scanArguments(withProgramName(words), settings).request,
                      ArgumentsRequest::run)
                << words.front();
            // A setting with no file key takes its expected text from its first spelling; each
            // later spelling must match it.
            if (expected.empty()) expected = setting.show(settings);
            EXPECT_EQ(setting.show(settings), expected) << words.front();
            // Every spelling must actually change the setting from its default.
            EXPECT_NE(expected, setting.show(RunSettings())) << words.front();
            EXPECT_EQ(settings.commandLine, "prog") << words.front();
        }
    }
}

// Every option is set by the scan, and then the file assigns each key over it.
TEST(ApplyFileSettings, FileWinsOverOptions) {
    RunSettings settings;
    scanArguments(withProgramName({"/t", "t.ini", "/p", "high", "/c", "/d", "1", "/l", "first.log",
                                   "/w", "option", "srv"}),
                  settings);
    // The entries are (line, key, value) triples as the file parser would give them. None is for
    // the translation file, which is why it stays t.ini.
    applyFileSettings({{1, "Priority", "low"},
                       {2, "CommandLine", "other -x"},
                       {3, "Debug", "3"},
                       {4, "Log", "file.log"},
                       {5, "Ctrl", "on"},
                       {6, "TerminateHard", "on"},
                       {7, "EndLineServer", "\r\n"},
                       {8, "EndLineClient", "\r"},
                       {9, "WorkingFolder", "/tmp"}},
                      settings);

    EXPECT_EQ(settings.translationFile, "t.ini");
    EXPECT_EQ(settings.priority, "low");
    EXPECT_EQ(settings.commandLine, "other -x");
    EXPECT_EQ(settings.debug, 3);
    EXPECT_EQ(settings.logFile, "file.log");
    // Ctrl := on undoes /c, so passCtrl ends true.
    EXPECT_TRUE(settings.passCtrl);
    EXPECT_TRUE(settings.terminateHard);
    EXPECT_EQ(settings.endLineServer, "\r\n");
    EXPECT_EQ(settings.endLineClient, "\r");
    EXPECT_EQ(settings.workingFolder, "/tmp");
    // The file's command line replaces the words of the arguments.
    EXPECT_TRUE(settings.commandWords.empty());
}

// An empty file value clears its field. Keys the file leaves out keep what the options set.
TEST(ApplyFileSettings, AbsentKeysLeaveTheOptionsAndEmptyValuesEmpty) {
    RunSettings settings;
    scanArguments(
        withProgramName({"/p", "high", "/c", "/d", "2", "/l", "a.log", "-w", "here", "srv"}),
        settings);
    applyFileSettings({{1, "CommandLine", ""}, {2, "Log", ""}}, settings);

    EXPECT_EQ(settings.commandLine, "");
    EXPECT_EQ(settings.logFile, "");
    EXPECT_EQ(settings.priority, "high");
    EXPECT_EQ(settings.workingFolder, "here");
    EXPECT_EQ(settings.debug, 2);
    EXPECT_FALSE(settings.passCtrl);
    EXPECT_FALSE(settings.terminateHard);
    EXPECT_EQ(settings.endLineServer, "\n");
    EXPECT_EQ(settings.endLineClient, "\n");
}

// Keys in any letter case; every occurrence assigns, so the last one is in force.
TEST(ApplyFileSettings, KeysAssignTheirFields) {
    // Only entries under the [varimux] header count: the Log line before it does not end up in the
    // settings. Later Log and Debug lines override earlier ones.
    RunSettings settings;
    const TranslationRules rules = parseTranslationText(
        "Log := before any section\n"
        "[varimux]\n"
        "PRIORITY := high\n"
        "commandline := server.exe -q\n"
        "Debug := 3\n"
        "Log := C:\\logs\\new\\trace.txt\n"
        "Ctrl := off\n"
        "TerminateHard := on\n"
        "EndLineServer := \\r\\n\n"
        "EndLineClient :=\n"
        "Unknown := 1\n"
        "Debug := 2x\n"
        "maxtextsize := 4096\n");
    applyFileSettings(rules.settings, settings);
    EXPECT_EQ(settings.priority, "high");
    EXPECT_EQ(settings.commandLine, "server.exe -q");
    EXPECT_EQ(settings.debug, 2);
    // In values, backslash escapes such as \n and \t become control bytes while an unknown one
    // like \l stays as written, so "C:\logs\new\trace.txt" keeps its first backslash and gains a
    // newline and a tab.
    EXPECT_EQ(settings.logFile, "C:\\logs\new\trace.txt");
    EXPECT_FALSE(settings.passCtrl);
    EXPECT_TRUE(settings.terminateHard);
    // The written \r\n becomes a real carriage return and line feed.
    EXPECT_EQ(settings.endLineServer, "\r\n");
    // An empty value after := sets an empty line end rather than keeping the default.
    EXPECT_EQ(settings.endLineClient, "");
    // maxtextsize in lower case still reaches maxTextSize.
    EXPECT_EQ(settings.maxTextSize, 4096u);
}

// 99999999999 does not fit, so it is clamped to 2147483647, the largest 32-bit signed value,
// instead of wrapping.
TEST(ApplyFileSettings, AValuePastItsRangeCountsAsTheMost) {
    RunSettings settings;
    applyFileSettings({{1, "MaxTextSize", "99999999999"}}, settings);
    EXPECT_EQ(settings.maxTextSize, 2147483647u);
}

// One file scenario: the words scanned first, the file text, and the warnings expected in order.
struct FileSettingsCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string file;
    std::vector<LoadWarning> expected;
};

}  // namespace

// Kept outside the unnamed namespace so gtest can find it by the argument's type when it prints a
// warning list that differs.
void PrintTo(const LoadWarning& w, std::ostream* out) {
    *out << w.line << ": " << w.text;
}

namespace {

// Names a failing case instead of dumping its fields.
void PrintTo(const FileSettingsCase& c, std::ostream* out) {
    *out << c.name;
}

class FileSettingsWarnings : public ::testing::TestWithParam<FileSettingsCase> {};

// Values the file does not mean as written, and options it replaces without the user
// knowing: each told once, at the line in force.
TEST_P(FileSettingsWarnings, NameTheLineAndWhatItDoes) {
    // The options are scanned first so applyFileSettings knows which ones the file overrides and
    // can name them.
    const FileSettingsCase& c = GetParam();
    RunSettings settings;
    scanArguments(withProgramName(c.arguments), settings);
    // The whole list is compared, so a duplicate or missing warning fails as surely as a wrong
    // text.
    EXPECT_EQ(applyFileSettings(parseTranslationText(c.file).settings, settings), c.expected);
}

// The accepted yes/no words, as the warning quotes them.
const std::string truthWords = "(true, false, yes, no, on, off, 1, 0)";

INSTANTIATE_TEST_SUITE_P(
    Table, FileSettingsWarnings,
    ::testing::Values(
        FileSettingsCase{"WellFormed",
                         {"p"},
                         "[Varimux]\nCtrl := off\nDebug := 3\nPriority := low\nMaxTextSize := "
                         "100\nTerminateHard := yes\nCtrl := N\n",
                         {}},
        FileSettingsCase{
            "Values",
            {"p"},
            "[Varimux]\nColour := red\nCtrl := maybe\nTerminateHard := True\n"
            "Debug := 7\nDebug := x\nMaxTextSize := 0\nPriority := urgent\nServerStderr := both\n"
            "StopGrace := 1.5\nStopGrace := 0\nFollowPeriod := 0\nFollowPeriod := 1000000000\n",
            {{2, "'Colour' is no [Varimux] setting and is ignored"},
             {3, "'maybe' is no yes/no word " + truthWords + ", so Ctrl counts as false"},
             // A value past 3 is still the mask it always was; the warning says what it shows.
             {5, "Debug takes 0, 1, 2 or 3, not '7'; it counts as 7, which shows what 3 shows"},
             {6, "Debug takes 0, 1, 2 or 3, not 'x'; it counts as 0"},
             {7,
              "MaxTextSize takes a number of bytes above 0, not '0'; the setting is "
              "ignored"},
             {8,
              "the priority 'urgent' is no priority word (low, normal, high), so the "
              "server follows Varimux's own priority"},
             {9, "ServerStderr takes pipe or own, not 'both'; it counts as pipe"},
             {10, "StopGrace takes a number of milliseconds, not '1.5'; the setting is ignored"},
             {12,
              "FollowPeriod takes a number of milliseconds above 0, not '0'; the setting is "
              "ignored"},
             {13,
              "FollowPeriod takes a number of milliseconds above 0, not '1000000000'; the "
              "setting is ignored"}}},
        // Out of range: never changed without a word, and the word says what is used.
        FileSettingsCase{
            "OutOfRange",
            {"p"},
            "[Varimux]\nMaxTextSize := 99999999999\nMaxTextSize := 2147483647\nDebug := 4\n"
            "Debug := 5\nDebug := 6\nDebug := -1\nMaxTextSize := 2147483648\n",
            {{2,
              "MaxTextSize takes at most 2147483647 bytes, not '99999999999'; it counts as "
              "2147483647"},
             {4,
              "Debug takes 0, 1, 2 or 3, not '4'; it counts as 4, which opens the debug "
              "console for Varimux's events alone"},
             {5,
              "Debug takes 0, 1, 2 or 3, not '5'; it counts as 5, which shows the lines "
              "written to the client, without the lines as received that 1 adds"},
             {6,
              "Debug takes 0, 1, 2 or 3, not '6'; it counts as 6, which shows the lines "
              "written to the server, without the lines as received that 2 adds"},
             {7, "Debug takes 0, 1, 2 or 3, not '-1'; it counts as -1, which shows what 3 shows"},
             {8,
              "MaxTextSize takes at most 2147483647 bytes, not '2147483648'; it counts as "
              "2147483647"}}},
        FileSettingsCase{"ReplacedOptions",
                         {"-l", "mine.log", "/c", "-d3", "--server-stderr=own", "--", "cat", "-u"},
                         "[Varimux]\nCommandLine := bc\nLog := first.log\nLog := calc.log\n"
                         "Ctrl := yes\nDebug := 3\nServerStderr := Pipe\n",
                         {{2, "CommandLine := bc replaces the command line cat -u"},
                          {4, "Log := calc.log replaces -l mine.log"},
                          {5, "Ctrl := yes replaces /c"},
                          {7, "ServerStderr := Pipe replaces --server-stderr own"}}},
        FileSettingsCase{"LaterOptionIsTheOneReplaced",
                         {"-l", "a.log", "--log=b.log", "p"},
                         "[Varimux]\nLog := c\\tlog\n",
                         {{2, "Log := c\\tlog replaces --log b.log"}}},
        FileSettingsCase{"SameValueReplacesNothing",
                         {"-c", "-p", "high", "p"},
                         "[Varimux]\nCtrl := no\nPriority := HIGH\n",
                         {{3, "Priority := HIGH replaces -p high"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The short usage text must be exactly eight lines, end in a newline and use bare line feeds.
TEST(UsageText, HasItsEightLines) {
    std::string text = usageText;
    ASSERT_FALSE(text.empty());
    // Without a final newline the last line would be counted the same by getline, so the ending is
    // checked separately.
    ASSERT_EQ(text.back(), '\n');
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 8u);
    // rfind with position 0 matches only at the start, so this tests that the first line begins
    // with the name and the version.
    EXPECT_EQ(lines[0].rfind("Varimux. " VARIMUX_VERSION, 0), 0u) << lines[0];
    const std::vector<std::string> rest = {
        "Syntax: Varimux [/t filename /p priority /c /d n /l logfile] <command line>",
        "Where:",
        "  /t textfile with the translation. Default=Varimux.ini",
        "  /p Priority flag, low, normal or high. Default is the same as this process.",
        "  /c Stop ctrl C and ctrl break. Default is passing through.",
        "  /d Debug where n could be 1=client side, 2=server side, 3=both.",
        "  /l Logfile.",
    };
    // Every line after the first must match word for word, in order.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), rest);
    // A carriage return anywhere would otherwise slip through, since getline strips only the line
    // feed.
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace varimux
