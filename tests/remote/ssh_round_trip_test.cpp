#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "varimux_session.h"

namespace e2e {
namespace {

using Entries = std::vector<std::string>;

// A server on another machine, reached as remote-engine.ini reaches one: ssh without a
// terminal, whose remote shell runs the command. The machine is this one, through an ssh
// server on 127.0.0.1 that start_sshd.sh sets up (.ci/run does) and whose client
// configuration VARIMUX_SSH_CONFIG names.
class RemoteServer : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* config = std::getenv("VARIMUX_SSH_CONFIG");
        if (config == nullptr || *config == '\0')
            GTEST_SKIP() << "VARIMUX_SSH_CONFIG is not set; tests/remote/start_sshd.sh starts "
                            "an ssh server on 127.0.0.1 and tells what to set it to";
        sshConfig = config;
        // Asked through Varimux as the tests ask, so a refusal reads in ssh's own words.
        VarimuxSession probe = start("echo reachable");
        const std::string answer = probe.finish();
        if (answer != "reachable\n")
            GTEST_SKIP() << "no ssh server answers as varimux-remote of " << sshConfig << ": "
                         << answer << probe.errors();
        std::filesystem::remove(folder.file("run.log"));
    }

    VarimuxSession start(const std::string& remoteCommand, const std::string& rules = "") {
        folder.write("remote.ini", "[Varimux]\nCommandLine := ssh -F " + sshConfig +
                                       " -T varimux-remote " + remoteCommand +
                                       "\nLog := run.log\n" + rules);
        return VarimuxSession("-t remote.ini", folder.path());
    }

    std::string sshConfig;
    ScratchFolder folder;
};

TEST_F(RemoteServer, LinesCrossBothWaysAndTheEndOfInputReachesTheRemoteProgram) {
    VarimuxSession varimux = start("sed -u s/^/remote:/; echo end of input",
                                   "[Client2Server]\nhello := bonjour\n"
                                   "[Server2Client]\nremote:bonjour := bonjour from afar\n");
    varimux.send("hello\n");
    varimux.waitForOutput("bonjour from afar\n");
    varimux.send("second line\n");
    varimux.closeInput();
    EXPECT_EQ(varimux.finish(), "bonjour from afar\nremote:second line\nend of input\n")
        << varimux.errors();
    EXPECT_EQ(varimux.exitCode(), 0);
    const std::string log = folder.read("run.log");
    EXPECT_EQ(logEntries(log, '>'), (Entries{"hello", "second line"}));
    EXPECT_EQ(logEntries(log, '<'),
              (Entries{"remote:bonjour", "remote:second line", "end of input"}));
}

TEST_F(RemoteServer, TheRemoteProgramsExitStatusComesBack) {
    VarimuxSession varimux = start("read line; echo bye $line; exit 3");
    varimux.send("now\n");
    EXPECT_EQ(varimux.finish(), "bye now\n") << varimux.errors();
    EXPECT_EQ(varimux.exitCode(), 3);
}

}  // namespace
}  // namespace e2e
