#include "process/server_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/cancellable_read.h"
#include "platform/priority.h"
#include "platform/run_wait.h"
#include "scratch_folder.h"

namespace varimux {
namespace {

namespace fs = std::filesystem;

// Long enough for a server that ends by itself to be seen ending.
constexpr std::chrono::milliseconds grace{5000};

// Reads as the relay reads the server's output, whose end on Varimux's side never
// blocks, until the text has arrived or the output ends.
std::string readAtLeast(const platform::OwnedHandle& output, std::size_t size) {
    platform::CancellableRead reading;
    EXPECT_FALSE(reading.rearm());
    std::string some;
    char buffer[4096];
    while (some.size() < size) {
        const platform::ReadOutcome got = reading.read(output.get(), buffer, sizeof buffer);
        if (got.kind != platform::ReadOutcome::data) break;
        some.append(buffer, got.size);
    }
    return some;
}

// Everything the server writes until it closes its output.
std::string readToEnd(const platform::OwnedHandle& output) {
    return readAtLeast(output, std::string::npos);
}

// Identity of the three standard descriptors, to see that a start leaves them alone.
struct StandardHandles {
    dev_t device[3];
    ino_t inode[3];
    bool open[3];
    StandardHandles() {
        for (int fd = 0; fd < 3; ++fd) {
            struct stat info {};
            open[fd] = ::fstat(fd, &info) == 0;
            device[fd] = info.st_dev;
            inode[fd] = info.st_ino;
        }
    }
    bool operator==(const StandardHandles& other) const {
        for (int fd = 0; fd < 3; ++fd) {
            if (open[fd] != other.open[fd] || device[fd] != other.device[fd] ||
                inode[fd] != other.inode[fd])
                return false;
        }
        return true;
    }
};

// Starts a command line the way the translation file gives one.
std::uint32_t startText(ServerProcess& server, const std::string& commandLine) {
    return server.start(ServerCommand::fromText(commandLine)).processId;
}

bool processGone(std::uint32_t pid) {
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

TEST(ServerProcess, AProgramThatCannotStartGivesZero) {
    StandardHandles before;
    ServerProcess server;
    for (const char* commandLine : {"/nonexistent/program -x", "", "   "}) {
        SCOPED_TRACE(commandLine);
        EXPECT_EQ(startText(server, commandLine), 0u);
        EXPECT_EQ(server.processId(), 0u);
        EXPECT_FALSE(server.takeOutput());
        EXPECT_FALSE(server.writeInput("x\n"));
    }
    EXPECT_TRUE(before == StandardHandles());
}

// A folder that is gone by the time the server starts fails the start; the server once
// ran in Varimux's own folder instead.
TEST(ServerProcess, AWorkingFolderThatIsGoneFailsTheStart) {
    ServerProcess server;
    server.setWorkingFolder("/nonexistent/folder");
    const ServerStart started = server.start(ServerCommand::fromText("/bin/sh -c true"));
    EXPECT_EQ(started.processId, 0u);
    EXPECT_EQ(started.error, std::errc::no_such_file_or_directory);
    EXPECT_EQ(server.processId(), 0u);
}

TEST(ServerProcess, OutputOfAServerThatEnds) {
    StandardHandles before;
    ServerProcess server;
    std::uint32_t pid = startText(server, "/bin/echo hello there");
    ASSERT_NE(pid, 0u);
    EXPECT_EQ(server.processId(), pid);
    EXPECT_TRUE(before == StandardHandles());

    platform::OwnedHandle output = server.takeOutput();
    ASSERT_TRUE(output);
    EXPECT_FALSE(server.takeOutput());
    EXPECT_EQ(readToEnd(output), "hello there\n");

    server.closeInput();
    EXPECT_TRUE(server.waitForEnd(grace));
    server.release();
    EXPECT_EQ(server.processId(), pid);
    EXPECT_FALSE(server.writeInput("late\n"));
    // Released means reaped: no zombie is left behind.
    EXPECT_TRUE(processGone(pid));
    server.release();
    EXPECT_EQ(server.processId(), pid);
}

TEST(ServerProcess, InputReachesTheServerInASessionOfItsOwnAtItsClass) {
    ServerProcess server;
    server.setPriorityClass(platform::PriorityClass::idle);
    server.setThreadPriority(platform::threadPriorityNormal);
    std::uint32_t pid = startText(server, "/bin/cat");
    ASSERT_NE(pid, 0u);
    platform::OwnedHandle output = server.takeOutput();
    ASSERT_TRUE(output);

    EXPECT_TRUE(server.writeInput("ping\n"));
    EXPECT_EQ(readAtLeast(output, 5), "ping\n");

    const pid_t child = static_cast<pid_t>(pid);
    EXPECT_EQ(::getpgid(child), child);
    // A session of its own again, whose group has the child's id: without a controlling
    // terminal a server that opens /dev/tty gets an error instead of hanging stopped, and
    // the terminal's Ctrl+C still reaches Varimux alone, which passes it on.
    EXPECT_EQ(::getsid(child), child);
    errno = 0;
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(child)), 19);
    EXPECT_EQ(errno, 0);

    // The end of its input ends cat by itself within the grace.
    server.closeInput();
    EXPECT_EQ(server.waitForEnd(grace)->status, 0);
    server.release();
    EXPECT_FALSE(server.writeInput("late\n"));
    EXPECT_TRUE(processGone(pid));
    EXPECT_EQ(server.processId(), pid);
}

TEST(ServerProcess, StartsInItsProgramDirectoryWithErrorsInTheOutput) {
    testing::ScratchFolder root;
    fs::path directory = root.path() / "dir with blanks";
    fs::create_directory(directory);
    const std::string program = (directory / "my prog").string();
    testing::writeFile(program, "#!/bin/sh\npwd -P\necho \"$1\" >&2\n");
    fs::permissions(program, fs::perms::owner_all);

    ServerProcess server;
    ASSERT_NE(startText(server, program + " \"quoted arg\""), 0u);
    platform::OwnedHandle output = server.takeOutput();
    EXPECT_EQ(readToEnd(output), fs::canonical(directory).string() + "\nquoted arg\n");
}

TEST(ServerProcess, ASignalReachesOnlyAHeldServerAndItsEndTellsHow) {
    ServerProcess server;
    ASSERT_NE(startText(server, "/bin/sleep 30"), 0u);
    EXPECT_TRUE(server.passControlSignal(platform::ControlType::ctrlC));
    const std::optional<ServerEnd> interrupted = server.waitForEnd(grace);
    server.release();
    ASSERT_TRUE(interrupted);
    EXPECT_EQ(interrupted->status, 128 + SIGINT);
    EXPECT_EQ(describeServerEnd(*interrupted), "killed by SIGINT");
    // Reaped, its id may be another process's by now.
    EXPECT_FALSE(server.passControlSignal(platform::ControlType::ctrlC));

    ASSERT_NE(startText(server, "/bin/sh -c \"exit 3\""), 0u);
    const std::optional<ServerEnd> exited = server.waitForEnd(grace);
    server.release();
    ASSERT_TRUE(exited);
    EXPECT_EQ(describeServerEnd(*exited), "exit status 3");
}

TEST(ServerProcess, ASoftStoppedServerThatEndsLaterIsReaped) {
    ServerProcess server;
    std::uint32_t pid = startText(server, "/bin/sleep 0.3");
    ASSERT_NE(pid, 0u);
    server.closeInput();
    EXPECT_FALSE(server.endIfOver());
    EXPECT_EQ(server.letGo(), pid);
    EXPECT_FALSE(server.passControlSignal(platform::ControlType::ctrlC));
    // The run's wait reaps it as it ends: a zombie still counts as a process, only a
    // reaped one is gone.
    platform::RunWait wait;
    ASSERT_FALSE(wait.open());
    bool gone = false;
    for (int tries = 0; tries < 1000 && !gone; ++tries) {
        wait.wait(std::chrono::milliseconds(10), platform::noHandle, platform::noHandle);
        gone = processGone(pid);
    }
    EXPECT_TRUE(gone);
}

TEST(ServerProcess, HardStopTerminatesAServerThatDoesNotEnd) {
    ServerProcess server;
    std::uint32_t pid = startText(server, "/bin/sleep 30");
    ASSERT_NE(pid, 0u);
    platform::OwnedHandle output = server.takeOutput();
    server.closeInput();
    EXPECT_FALSE(server.waitForEnd(std::chrono::milliseconds(50)));
    EXPECT_EQ(server.terminateGroup().status, 128 + SIGKILL);
    EXPECT_TRUE(processGone(pid));
    // Its output ends with it.
    EXPECT_EQ(readToEnd(output), "");
    EXPECT_EQ(server.processId(), pid);
}

}  // namespace
}  // namespace varimux
