#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver/usage.h"
#include "varimux_session.h"

namespace e2e {
namespace {

struct Answer {
    std::string out;
    std::string err;
    int code;
};

// The shell keeps the two outputs apart, which the session's pipes do not.
Answer runApart(const std::string& arguments) {
    ScratchFolder folder;
    std::string command = "cd '" + folder.path().string() + "' && '" VARIMUX_BINARY "' " +
                          arguments + " </dev/null >out 2>err";
    int status = std::system(command.c_str());
    return {folder.read("out"), folder.read("err"), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(OptionsStreams, HelpAndVersionGoToStandardOutput) {
    for (const char* word : {"-h", "--help", "-c --help /nonexistent/program"}) {
        Answer answer = runApart(word);
        EXPECT_EQ(answer.out.rfind("Usage: varimux [options] [--] <server command line>\n", 0), 0u)
            << word;
        EXPECT_EQ(answer.err, "");
        EXPECT_EQ(answer.code, 0);
    }
    Answer version = runApart("--version");
    EXPECT_EQ(version.out, "varimux " VARIMUX_VERSION "\n");
    EXPECT_EQ(version.code, 0);
}

TEST(OptionsStreams, AMissingValueIsAUsageErrorOnStandardError) {
    for (const char* option : {"-t", "/p", "-l", "/d", "-w"}) {
        Answer answer = runApart(std::string("-c ") + option);
        EXPECT_EQ(answer.out, "") << option;
        EXPECT_EQ(answer.err, "varimux: the option " + std::string(option) + " needs a value.\n" +
                                  varimux::usageText + varimux::helpPointer);
        EXPECT_EQ(answer.code, 2);
    }
}

// A word with a dash that is no option is refused before anything starts: once it was
// taken for the server's program.
TEST(OptionsStreams, AnUnknownOptionIsAUsageError) {
    for (const std::string option : {"-x", "--lgo=x.log", "-cq"}) {
        Answer answer = runApart(option + " -- " + testServerCommand("lines started"));
        EXPECT_EQ(answer.out, "") << option;
        const std::string name = option == "-cq" ? "-q" : option.substr(0, option.find('='));
        EXPECT_EQ(answer.err, "varimux: unknown option " + name + ".\n" + varimux::usageText +
                                  varimux::helpPointer);
        EXPECT_EQ(answer.code, 2);
    }
}

// The words of getopt's habits run the server of the arguments as the old words do; a
// mode among the options acts, with the other options read.
TEST(OptionsStreams, GluedValuesAndModesAnywhereAmongTheOptions) {
    struct Case {
        std::string arguments;
        std::string out;
        int code;
    };
    const std::string checked = "Translation file: calc.ini\n";
    for (const Case& c :
         {Case{"-tcalc.ini -d0 " + testServerCommand("lines run"), "run\n", 0},
          Case{"/t calc.ini /d 0 " + testServerCommand("lines run"), "run\n", 0},
          Case{"--rules=calc.ini " + testServerCommand("lines run"), "run\n", 0},
          Case{"-t calc.ini --check", checked, 0}, Case{"--check -t calc.ini", checked, 0},
          Case{"--check calc.ini", checked, 0}}) {
        ScratchFolder folder;
        folder.write("calc.ini", "[Client2Server]\na := b\n");
        const std::string command = "cd '" + folder.path().string() + "' && '" VARIMUX_BINARY "' " +
                                    c.arguments + " </dev/null >out 2>err";
        const int status = std::system(command.c_str());
        EXPECT_EQ(folder.read("out").substr(0, c.out.size()), c.out) << c.arguments;
        EXPECT_EQ(folder.read("err"), "") << c.arguments;
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.code) << c.arguments;
    }
}

// The file's settings win over the options, as they always did; now the user hears of it.
TEST(OptionsStreams, TheFileSaysWhichOptionsItReplaces) {
    ScratchFolder folder;
    folder.write("calc.ini", "[Varimux]\nCommandLine := " +
                                 asTranslationValue(testServerCommand("lines file")) +
                                 "\nLog := calc.log\n");
    const std::string command = "cd '" + folder.path().string() +
                                "' && '" VARIMUX_BINARY "' -t calc.ini -l mine.log -- " +
                                testServerCommand("lines own") + " </dev/null >out 2>err";
    const int status = std::system(command.c_str());
    EXPECT_EQ(folder.read("out"), "file\n");
    EXPECT_EQ(folder.read("err"),
              "varimux: calc.ini, line 2: CommandLine := " +
                  asTranslationValue(testServerCommand("lines file")) +
                  " replaces the command line " + testServerCommand("lines own") +
                  ".\n"
                  "varimux: calc.ini, line 3: Log := calc.log replaces -l mine.log.\n");
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "calc.log"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "mine.log"));
}

// A file named to --check or --translate is the point of the request; a run's missing
// file only costs its rules.
TEST(OptionsStreams, AMissingFileToCheckOrTranslateIsAUsageError) {
    for (const char* arguments : {"--check nothere.ini", "--translate client nothere.ini",
                                  "-t nothere.ini --translate server"}) {
        Answer answer = runApart(arguments);
        EXPECT_EQ(answer.out, "") << arguments;
        EXPECT_EQ(answer.err.rfind("varimux: nothere.ini: cannot be read (", 0), 0u) << answer.err;
        EXPECT_EQ(answer.code, 2) << arguments;
    }
}

TEST(OptionsStreams, NoArgumentsPrintTheUsageOnStandardOutput) {
    Answer answer = runApart("");
    EXPECT_EQ(answer.out, varimux::usageText);
    EXPECT_EQ(answer.err, "");
    EXPECT_EQ(answer.code, 0);
}

}  // namespace
}  // namespace e2e
