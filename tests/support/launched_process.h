#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varimux::testing {

// A program the tests start themselves, with a pipe on each of its three standard
// streams. It does not use Varimux's own process start, so a test of starting programs
// never runs through the code it tests. The program gets its own session (POSIX) or
// process group (Windows), no terminal, default signal handling, and no descriptor or
// handle of the test's beside its three streams.
class LaunchedProcess {
  public:
    // words[0] names the program; the words reach it unchanged. Throws when it cannot start.
    LaunchedProcess(const std::vector<std::string>& words, const std::filesystem::path& folder);
    // Closes every pipe end still held and waits for the program to end.
    ~LaunchedProcess();
    LaunchedProcess(const LaunchedProcess&) = delete;
    LaunchedProcess& operator=(const LaunchedProcess&) = delete;

    // False once the program no longer reads its input.
    bool write(std::string_view bytes);
    void closeInput();
    // Bytes read into buffer; 0 at the end of the stream or after it was closed here.
    std::size_t readOutput(char* buffer, std::size_t capacity);
    std::size_t readErrors(char* buffer, std::size_t capacity);
    // Waits up to patience for output to read, or its end; true when a read would not
    // block. A reader that checks this first can give up reading between two waits.
    bool outputReady(std::chrono::milliseconds patience);
    void closeOutput();
    // The exit code (128 + signal for a POSIX program a signal ended), or none when the
    // program is still running after patience.
    std::optional<int> wait(std::chrono::milliseconds patience);
    // Ends the program at once, for a run that went wrong.
    void kill();
    std::uint32_t processId() const { return id; }

  private:
    std::intptr_t process = -1;  // the pid, or the process HANDLE on Windows
    std::uint32_t id = 0;
    std::intptr_t input = -1;
    std::intptr_t output = -1;
    std::intptr_t errors = -1;
    std::optional<int> exitCode;
};

}  // namespace varimux::testing
