/*
 * Checks on Windows that, with TerminateHard on in Varimux.ini, ending Varimux also ends a process
 * its server started. The test reads the child's process id from the server's output and opens
 * that process for waiting. It then closes Varimux's input and expects the child to be gone within
 * ten seconds.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "varimux_session.h"

namespace e2e {
namespace {

TEST(HardStop, EndsEveryProcessTheServerStarted) {
    ScratchFolder folder;
    folder.write("Varimux.ini", "[Varimux]\nTerminateHard := on\n");
    VarimuxSession varimux("/l run.log " + testServerCommand("family"), folder.path());
    std::string started;
    for (std::string expected = "ready\n"; started.find("ready\n") == std::string::npos;
         expected += "\n")
        started = varimux.waitForOutput(expected);
    std::size_t at = started.find("child ");
    ASSERT_NE(at, std::string::npos) << started;
    // The id starts right after the six characters of "child "; atol stops at the first non-digit.
    DWORD pid = static_cast<DWORD>(std::atol(started.c_str() + at + 6));
    HANDLE child = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
    ASSERT_NE(child, nullptr);
    // The server leaves at the end of its input; the process it started would stay.
    varimux.closeInput();
    varimux.finish();
    EXPECT_EQ(::WaitForSingleObject(child, 10000), WAIT_OBJECT_0);
    ::CloseHandle(child);
}

}  // namespace
}  // namespace e2e
