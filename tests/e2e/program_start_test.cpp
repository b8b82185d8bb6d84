#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "varimux_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::string>;

// The system's program search tries an unquoted command line word by word, so the
// program is found even with blanks in its path, and the server runs in its folder.
TEST(ProgramStart, AnUnquotedProgramPathWithBlanksRunsInItsFolder) {
    ScratchFolder folder;
    fs::path programFolder = folder.path() / "dir with blanks";
    fs::create_directory(programFolder);
    fs::path program = programFolder / fs::path(testServerProgram()).filename();
    fs::copy_file(testServerProgram(), program);
    const SessionEnd end = runSession(
        {.options = program.string() + " --server echo", .input = "cwd\nquit\n"}, folder);
    EXPECT_EQ(end.output, "ready\ncwd=" + programFolder.string() + "\n");
}

TEST(ProgramStart, ThePriorityWordFixesTheServersClass) {
    // The server names its class as the log does (it once gave Windows' numbers).
    struct Case {
        const char* word;
        const char* name;
    } cases[] = {{"low", "idle"}, {"normal", "normal"}, {"HIGH", "high"}};
    for (const Case& test : cases) {
        const SessionEnd end = runSession({.options = std::string("/l run.log /p ") + test.word,
                                           .server = "echo",
                                           .input = "priority\nquit\n"});
        EXPECT_EQ(end.output, std::string("ready\nclass=") + test.name + "\n") << test.word;
        Entries events = end.entries('-');
        ASSERT_GE(events.size(), 3u) << test.word;
        EXPECT_EQ(Entries(events.begin() + 1, events.begin() + 3),
                  (Entries{std::string("Priority class set to ") + test.name,
                           "Thread priority set to normal"}))
            << test.word;
    }
}

// The server is a copy of this binary in a folder of its own, named with fileName
// (".exe" added where programs need it).
fs::path copyOfServer(const fs::path& folder, const std::string& fileName) {
    fs::create_directories(folder);
    fs::path program = folder / (fileName + fs::path(testServerProgram()).extension().string());
    fs::copy_file(testServerProgram(), program);
    return program;
}

// Varimux's argument words reach the server as they are: blanks, empty words, quotes,
// backslashes and what a shell would expand.
TEST(ProgramStart, ArgumentWordsReachTheServerUnchanged) {
    const Entries tricky = {
        "a b",   "",          "c\"d",      "$HOME",    "--weights=/p/My Nets/n.pb",
        "end\\", "dir\\ x\\", "\\\"q\\\"", "'single'", "  two  "};
    Entries words = {testServerProgram(), "--server", "lines"};
    words.insert(words.end(), tricky.begin(), tricky.end());
    const SessionEnd end = runSession({.options = "/l run.log", .words = words});
    std::string expected;
    for (const std::string& word : tricky)
        expected += word + "\n";
    EXPECT_EQ(end.output, expected);
    // Shown as this system's command lines quote them.
    std::string starting = end.entries('-').at(0);
    EXPECT_EQ(starting.rfind("Starting server: ", 0), 0u);
    EXPECT_NE(starting.find(" lines 'a b' '' "), starting.find(" lines \"a b\" \"\" "));
}

TEST(ProgramStart, AShellCommandCanBeWritten) {
    if (fs::path(testServerProgram()).extension() == ".exe" || !fs::exists("/bin/sh"))
        GTEST_SKIP() << "no POSIX shell for this system's programs";
    EXPECT_EQ(runSession({.words = {"sh", "-c", "echo x; echo \"$0\"", "zero"}}).output,
              "x\nzero\n");
}

// The longest part of an unquoted path names the program; a shorter program of the same
// beginning is neither started nor chosen for the folder, however the path is given.
TEST(ProgramStart, APathWithBlanksStartsItsOwnProgramNotAShorterOne) {
    ScratchFolder folder;
    fs::path programFolder = folder.path() / "my dir";
    fs::path program = copyOfServer(programFolder, "server");
    copyOfServer(folder.path(), "my");
    const std::string command = program.string() + " --server echo";
    for (const Entries& words : {Entries{command}, varimux::testing::splitWords(command)}) {
        SCOPED_TRACE(words.size());
        const SessionEnd end = runSession({.words = words, .input = "cwd\nquit\n"}, folder);
        EXPECT_EQ(end.output, "ready\ncwd=" + programFolder.string() + "\n");
    }
}

// No limit of Varimux's own: 300 characters start like any other command line.
TEST(ProgramStart, ALongCommandLineStarts) {
    const std::string word(300, 'x');
    const SessionEnd end = runSession({.server = "lines " + word});
    EXPECT_EQ(end.output, word + "\n");
    EXPECT_EQ(end.status, 0);
}

// The person who started Varimux learns which program failed and why; the client only
// hears that the start failed.
TEST(ProgramStart, AFailedStartSaysWhy) {
    const SessionEnd end = runSession({.options = "/l run.log /nonexistent/program -x"});
    EXPECT_EQ(end.output, "Error starting server program.\n");
    EXPECT_EQ(end.status, 1);
    // The system's words for a missing file differ between systems.
    const std::string said = "varimux: cannot start the server program /nonexistent/program -x: ";
    const std::string& errors = end.errors;
    ASSERT_EQ(errors.substr(0, said.size()), said);
    std::string reason = errors.substr(said.size(), errors.size() - said.size() - 1);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(errors.back(), '\n');
    EXPECT_EQ(end.entries('-'),
              (Entries{"Starting server: /nonexistent/program -x",
                       "Error starting server program /nonexistent/program -x: " + reason}));
}

// The program's folder is chosen however its path is written in the file, in quotes or
// not; with quotes it was once Varimux's own folder.
TEST(ProgramStart, AQuotedProgramPathRunsInItsFolderToo) {
    ScratchFolder folder;
    fs::path programFolder = folder.path() / "my srv";
    fs::path program = copyOfServer(programFolder, "engine");
    for (const std::string& commandLine :
         {"\"" + program.string() + "\" --server echo", program.string() + " --server echo"}) {
        SCOPED_TRACE(commandLine);
        const Session session{.options = "-t rules.ini",
                              .input = "cwd\nquit\n",
                              .files = {{"rules.ini", "[Varimux]\nCommandLine := " +
                                                          asTranslationValue(commandLine) + "\n"}}};
        EXPECT_EQ(runSession(session, folder).output,
                  "ready\ncwd=" + programFolder.string() + "\n");
    }
}

// A relative program starts from a folder deeper than the system's path limit, as it does
// from a shell; once the program's full path was taken with a buffer of that limit.
TEST(ProgramStart, ARelativeProgramStartsInAVeryDeepFolder) {
    if (fs::path(testServerProgram()).extension() == ".exe" || !fs::exists("/bin/sh"))
        GTEST_SKIP() << "the shell makes the deep folder, one step at a time";
    ScratchFolder folder;
    const std::string step(200, 'd');
    std::string script = "cd '" + folder.path().string() + "'";
    for (int depth = 0; depth < 25; ++depth)
        script += " && mkdir " + step + " && cd -P " + step;
    script += " && printf '#!/bin/sh\\necho deep\\n' >srv.sh && chmod +x srv.sh && '" +
              std::string(VARIMUX_BINARY) + "' ./srv.sh </dev/null >'" + folder.file("out") +
              "' 2>'" + folder.file("err") + "'; echo $? >'" + folder.file("code") + "'; cd '" +
              folder.path().string() + "' && rm -rf " + step;
    ASSERT_EQ(std::system(script.c_str()), 0);
    EXPECT_EQ(folder.read("out"), "deep\n");
    EXPECT_EQ(folder.read("err"), "");
    EXPECT_EQ(folder.read("code"), "0\n");
}

// What the system said of the program that is there, not that there is none; a missing
// interpreter is named as shells name it. The client still hears only that the start failed.
TEST(ProgramStart, AFailedStartGivesTheRealReason) {
    if (fs::path(testServerProgram()).extension() == ".exe")
        GTEST_SKIP() << "file modes and #! lines are POSIX matters";
    ScratchFolder folder;
    folder.write("plain.sh", "echo hi\n");
    fs::create_directory(folder.path() / "folder");
    folder.write("bad.py", "#!/nonexistent/pythn -u\nprint(1)\n");
    folder.write("garbage",
                 "\x7f"
                 "ELF not really\n");
    folder.write("binary", std::string("MZ\0\x01\nwhat a shell would run\n", 26));
    for (const char* name : {"bad.py", "garbage", "binary"}) {
        fs::permissions(folder.path() / name, fs::perms::owner_exec, fs::perm_options::add);
    }
    struct Case {
        std::string program;
        std::string reason;
    } cases[] = {
        {"./plain.sh", "Permission denied"},
        {"./folder", "Is a directory"},
        {"./bad.py", "bad interpreter: /nonexistent/pythn: No such file or directory"},
        {"./garbage", "Exec format error"},
        {"./binary", "Exec format error"},
        {"./nothere", "No such file or directory"},
    };
    for (const Case& c : cases) {
        const SessionEnd end = runSession({.options = "-l run.log", .words = {c.program}}, folder);
        EXPECT_EQ(end.output, "Error starting server program.\n") << c.program;
        EXPECT_EQ(end.status, 1) << c.program;
        const std::string why = c.program + ": " + c.reason;
        EXPECT_EQ(end.errors, "varimux: cannot start the server program " + why + "\n");
        EXPECT_EQ(end.entries('-').back(), "Error starting server program " + why);
    }
}

// An executable text without a "#!" line runs with /bin/sh, as execvp, env and shells run
// it; its words follow the script's name. A binary file the system cannot run keeps its
// "Exec format error" (above).
TEST(ProgramStart, AScriptWithoutInterpreterLineRunsWithTheShell) {
    if (fs::path(testServerProgram()).extension() == ".exe")
        GTEST_SKIP() << "file modes and #! lines are POSIX matters";
    ScratchFolder folder;
    folder.write("plain.sh", "read line; echo \"$1|$2|$line\"\n");
    fs::permissions(folder.path() / "plain.sh", fs::perms::owner_exec, fs::perm_options::add);
    const SessionEnd end =
        runSession({.words = {"./plain.sh", "a b", "c"}, .input = "hello\n"}, folder);
    EXPECT_EQ(end.output, "a b|c|hello\n");
    EXPECT_EQ(end.errors, "");
    EXPECT_EQ(end.status, 0);
}

}  // namespace
}  // namespace e2e
