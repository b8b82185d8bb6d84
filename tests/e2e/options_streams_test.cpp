#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "driver/run_settings.h"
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
                                  varimux::usageText);
        EXPECT_EQ(answer.code, 2);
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
