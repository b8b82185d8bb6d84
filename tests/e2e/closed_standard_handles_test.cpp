#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "varimux_session.h"

extern char** environ;

namespace e2e {
namespace {

using Entries = std::vector<std::string>;

// Runs Varimux with the given standard descriptors closed and its input a pipe that
// stays open, so the run ends when the server does; its exit status.
int runWithClosed(const std::vector<int>& closed, const std::vector<std::string>& arguments,
                  const ScratchFolder& folder) {
    int input[2];
    if (::pipe(input) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, input[0]);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    for (int descriptor : closed)
        posix_spawn_file_actions_addclose(&actions, descriptor);
    std::vector<char*> argv{const_cast<char*>(VARIMUX_BINARY)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    int failed = posix_spawn(&child, VARIMUX_BINARY, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    int status = -1;
    if (failed == 0 && ::waitpid(child, &status, 0) != child) status = -1;
    ::close(input[1]);
    return status;
}

// Started without a standard descriptor, Varimux must not open its log in that place:
// the lines for the client would land in the log.
TEST(ClosedStandardHandles, TheLogNeverTakesTheirPlace) {
    for (const std::vector<int>& closed : {std::vector<int>{1}, std::vector<int>{1, 2}}) {
        SCOPED_TRACE(closed.size());
        ScratchFolder folder;
        int status = runWithClosed(
            closed, {"/l", "run.log", testServerProgram(), "--server", "lines", "one", "two"},
            folder);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        Entries received;
        EXPECT_NO_THROW(received = logEntries(folder.read("run.log"), '<'));
        EXPECT_EQ(received, (Entries{"one", "two"}));
    }
}

}  // namespace
}  // namespace e2e
