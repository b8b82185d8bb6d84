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

struct ClosedRun {
    int status = -1;
    std::string errors;  // none when standard error was closed
};

// Runs Varimux with the given standard descriptors closed and its input a pipe that
// stays open, so the run ends when the server does.
ClosedRun runWithClosed(const std::vector<int>& closed, const std::vector<std::string>& arguments,
                        const ScratchFolder& folder) {
    ClosedRun run;
    int input[2], errors[2];
    if (::pipe(input) != 0) return run;
    if (::pipe(errors) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    for (int end : {input[0], input[1], errors[0], errors[1]})
        posix_spawn_file_actions_addclose(&actions, end);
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
    ::close(errors[1]);
    char buffer[4096];
    for (ssize_t got; failed == 0 && (got = ::read(errors[0], buffer, sizeof buffer)) > 0;)
        run.errors.append(buffer, static_cast<std::size_t>(got));
    ::close(errors[0]);
    if (failed == 0 && ::waitpid(child, &run.status, 0) != child) run.status = -1;
    ::close(input[1]);
    return run;
}

// Started without a standard descriptor, Varimux must not open its log in that place:
// the lines for the client would land in the log. A missing standard output is told at
// the start, as cat and tee tell it, and the run ends 1 (it used to pass as success).
TEST(ClosedStandardHandles, TheLogNeverTakesTheirPlaceAndAMissingOutputIsTold) {
    for (const std::vector<int>& closed : {std::vector<int>{1}, std::vector<int>{1, 2}}) {
        SCOPED_TRACE(closed.size());
        ScratchFolder folder;
        const ClosedRun run = runWithClosed(
            closed, {"/l", "run.log", testServerProgram(), "--server", "lines", "one", "two"},
            folder);
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status;
        EXPECT_EQ(run.errors, closed.size() == 1
                                  ? "varimux: cannot write to standard output (Bad file "
                                    "descriptor); what is meant for the client is dropped.\n"
                                  : "");
        Entries received;
        EXPECT_NO_THROW(received = logEntries(folder.read("run.log"), '<'));
        EXPECT_EQ(received, (Entries{"one", "two"}));
    }
}

}  // namespace
}  // namespace e2e
