#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "varimux_session.h"

namespace e2e {
namespace {

long numberAfter(const std::string& text, const std::string& label) {
    std::size_t at = text.find(label);
    return at == std::string::npos ? 0 : std::atol(text.c_str() + at + label.size());
}

// All the output so far, once it holds the text; less when patience ran out first.
std::string outputWith(VarimuxSession& varimux, const std::string& text) {
    std::string output;
    while (output.find(text) == std::string::npos) {
        const std::string more = varimux.waitForOutput(std::string(output.size() + 1, ' '));
        if (more.size() <= output.size()) break;
        output = more;
    }
    return output;
}

// A server that leaves a process of its own holding its output, out of its group's reach,
// and ends on its end of input: a restart's stop is over the grace after the server's end,
// and the client's next line goes to the new server (it once waited until that process let
// the output go, 100 s here).
TEST(ServerDescendants, AnOutputHeldByWhatTheServerLeftHoldsAStopTheGraceAtMost) {
    ScratchFolder folder;
    const std::string server =
        "/bin/sh -c \"setsid sleep 100 & echo child $!; exec " + testServerCommand() + "\"";
    folder.write("Varimux.ini",
                 "[Varimux]\nStopGrace := 300\nCommandLine := " + asTranslationValue(server) +
                     "\n[Client2Server]\nrestart := <stop>\\n<start>\n");
    VarimuxSession varimux("/l run.log", folder.path());
    const std::string started = outputWith(varimux, "ready\n");
    const long child = numberAfter(started, "child ");
    ASSERT_NE(child, 0) << started;
    varimux.send("restart\nhello\n");
    const std::string restarted = outputWith(varimux, "got[hello]\n");
    EXPECT_TRUE(restarted.ends_with("ready\ngot[hello]\n")) << restarted;
    // The new server's own such process would hold the run's end as long, as in a pipe.
    ::kill(static_cast<pid_t>(child), SIGKILL);
    ::kill(static_cast<pid_t>(numberAfter(restarted.substr(started.size()), "child ")), SIGKILL);
    varimux.send("quit\n");
    varimux.finish();
    EXPECT_NE(folder.read("run.log").find("Server output let go"), std::string::npos);
}

// The server's end is logged as it comes, while a process it left still holds its output
// (it was once logged only when the output closed, seconds later).
TEST(ServerDescendants, TheServersEndIsLoggedAsItComes) {
    ScratchFolder folder;
    VarimuxSession varimux({"-l", "run.log", "/bin/sh", "-c", "sleep 100 & echo child $!; exit 0"},
                           folder.path());
    const std::string started = outputWith(varimux, "\n");
    const long child = numberAfter(started, "child ");
    ASSERT_NE(child, 0) << started;
    bool logged = false;
    for (int tries = 0; tries < 3000 && !logged; ++tries) {
        logged = folder.read("run.log").find("Server ended: exit status 0") != std::string::npos;
        if (!logged) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(logged);
    ::kill(static_cast<pid_t>(child), SIGKILL);
    varimux.finish();
    const std::string log = folder.read("run.log");
    const std::size_t ended = log.find("Server ended: exit status 0");
    EXPECT_LT(ended, log.find("Server closed"));
    EXPECT_EQ(log.find("Server ended", ended + 1), std::string::npos) << log;
}

}  // namespace
}  // namespace e2e
