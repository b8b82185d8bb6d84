/*
 * Tests scanArguments, which reads options from the argument words into RunSettings and joins the
 * words after them into the server's command line. Options are "/" or "-" followed by one
 * lowercase letter; t, p, l, d and w take the next word whatever it looks like, and c takes none.
 * Scanning stops at the first word that is no option, at an empty word or after "--". Help,
 * version and a missing value come back as requests instead of a run. applySettingsKeys then lays
 * the file's settings over the scanned ones, and the usage text is checked line by line.
 */
#include "driver/run_settings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace varimux {
namespace {

// Argument 0 is the program's own name, which the scan skips.
std::vector<std::string> withProgramName(std::vector<std::string> words) {
    // Words start at index 1 of the vector the scan gets, as they would after the program's name.
    words.insert(words.begin(), "varimux");
    return words;
}

struct ScanCase {
    const char* name;
    std::vector<std::string> words;
    std::string translationFile;
    std::string priority;
    std::string logFile;
    int debug;
    bool passCtrl;
    std::string commandLine;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const ScanCase& c, std::ostream* out) {
    *out << c.name;
}

class ScanArguments : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanArguments, FillsTheSettings) {
    const ScanCase& c = GetParam();
    RunSettings settings;
    // Each case here must ask for a run; the request cases are tested below.
    ASSERT_EQ(scanArguments(withProgramName(c.words), settings).request, ArgumentsRequest::run);
    EXPECT_EQ(settings.translationFile, c.translationFile);
    EXPECT_EQ(settings.priority, c.priority);
    EXPECT_EQ(settings.logFile, c.logFile);
    EXPECT_EQ(settings.debug, c.debug);
    EXPECT_EQ(settings.passCtrl, c.passCtrl);
    EXPECT_EQ(settings.commandLine, c.commandLine);
    // The scan never touches what only the file can set.
    EXPECT_FALSE(settings.terminateHard);
    EXPECT_EQ(settings.endLineServer, "\n");
    EXPECT_EQ(settings.endLineClient, "\n");
}

// The translation file used when no /t or -t names one.
const std::string ini = "Varimux.ini";

// DebugReadsLeadingDigits shows that only the leading digits are read, so "3x" gives 3. CtrlTwice
// shows that /c switches passing off rather than toggling it. The empty-word cases show that the
// words are joined with single blanks and not trimmed, so "" and "/c" give " /c".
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
        ScanCase{"LongDashWordIsNoOption", {"-tx", "p"}, ini, "", "", 0, true, "-tx p"}),
    [](const auto& info) { return std::string(info.param.name); });

// commandWords keeps the server's words as given, empty and blank-holding ones included, beside
// the joined command line.
TEST(ScanArguments, KeepsTheServersWordsUnchanged) {
    RunSettings settings;
    scanArguments(withProgramName({"-c", "--", "a b", "", "/t"}), settings);
    EXPECT_EQ(settings.commandWords, (std::vector<std::string>{"a b", "", "/t"}));
}

struct RequestCase {
    std::vector<std::string> words;
    ArgumentsRequest request;
    std::string option;
};

// A request names the option as spelled. The first request met decides, so "--version -t" asks for
// the version and is not reported as a missing value for -t.
TEST(ScanArguments, NamesWhatIsAskedInsteadOfARun) {
    const RequestCase cases[] = {
        {{"/t"}, ArgumentsRequest::missingValue, "/t"},
        {{"/p"}, ArgumentsRequest::missingValue, "/p"},
        {{"-l"}, ArgumentsRequest::missingValue, "-l"},
        {{"/d"}, ArgumentsRequest::missingValue, "/d"},
        {{"-w"}, ArgumentsRequest::missingValue, "-w"},
        {{"/c", "-d"}, ArgumentsRequest::missingValue, "-d"},
        {{"/t", "x.ini", "/l"}, ArgumentsRequest::missingValue, "/l"},
        {{"-h", "prog"}, ArgumentsRequest::help, "-h"},
        {{"-c", "--help"}, ArgumentsRequest::help, "--help"},
        {{"--version", "-t"}, ArgumentsRequest::version, "--version"},
    };
    for (const RequestCase& c : cases) {
        RunSettings settings;
        ArgumentScan scan = scanArguments(withProgramName(c.words), settings);
        // The last word of the case is printed with a failure to tell which case failed.
        EXPECT_EQ(scan.request, c.request) << c.words.back();
        EXPECT_EQ(scan.option, c.option);
    }
}

// Every key given in the file replaces the option's value, including -w's working folder.
// translationFile has no key here and keeps the option's value.
TEST(ApplySettingsKeys, FileWinsOverOptions) {
    RunSettings settings;
    scanArguments(withProgramName({"/t", "t.ini", "/p", "high", "/c", "/d", "1", "/l", "first.log",
                                   "/w", "option", "srv"}),
                  settings);
    SettingsKeys keys;
    keys.priority = "low";
    keys.commandLine = "other -x";
    keys.debug = 3;
    keys.logFile = "file.log";
    keys.passCtrl = true;
    keys.terminateHard = true;
    keys.endLineServer = "\r\n";
    keys.endLineClient = "\r";
    keys.workingFolder = "/tmp";
    applySettingsKeys(keys, settings);

    EXPECT_EQ(settings.translationFile, "t.ini");
    EXPECT_EQ(settings.priority, "low");
    EXPECT_EQ(settings.commandLine, "other -x");
    EXPECT_EQ(settings.debug, 3);
    EXPECT_EQ(settings.logFile, "file.log");
    EXPECT_TRUE(settings.passCtrl);
    EXPECT_TRUE(settings.terminateHard);
    EXPECT_EQ(settings.endLineServer, "\r\n");
    EXPECT_EQ(settings.endLineClient, "\r");
    EXPECT_EQ(settings.workingFolder, "/tmp");
    // The file's command line replaces the words of the arguments.
    EXPECT_TRUE(settings.commandWords.empty());
}

// Keys never set leave what the options gave, while a key set to an empty string empties its
// setting.
TEST(ApplySettingsKeys, AbsentKeysLeaveTheOptionsAndEmptyValuesEmpty) {
    RunSettings settings;
    scanArguments(
        withProgramName({"/p", "high", "/c", "/d", "2", "/l", "a.log", "-w", "here", "srv"}),
        settings);
    SettingsKeys keys;
    keys.commandLine = "";
    keys.logFile = "";
    applySettingsKeys(keys, settings);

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

// The text has eight lines, each ending in LF: a first line opening with the name and
// VARIMUX_VERSION, then the seven lines listed below.
TEST(UsageText, HasItsEightLines) {
    std::string text = usageText;
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.back(), '\n');
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 8u);
    // rfind with position 0 can only match at the start, so this checks a prefix.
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
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), rest);
    // Line ends are LF only, with no CR anywhere in the text.
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace varimux
