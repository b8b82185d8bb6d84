#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "launched_process.h"

namespace varimux::testing {

// Words split at blanks, double quotes keeping blanks inside a word; backslashes are
// plain bytes, so Windows paths pass. The tests' own, not the product's.
std::vector<std::string> splitWords(std::string_view text);

// The client's side of a launched program: what it writes to standard output and to
// standard error is collected apart. The client may stop reading for a while, or close
// its reading end as a client that goes away does.
class TestClient {
  public:
    TestClient(const std::vector<std::string>& words, const std::filesystem::path& folder);
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool send(std::string_view bytes);
    void closeInput();

    // Waits until enough holds for the output so far, the output ends or patience runs
    // out (which only keeps a broken run from hanging); gives the output so far.
    std::string waitForOutput(const std::function<bool(const std::string&)>& enough,
                              std::chrono::milliseconds patience);
    // The next line of the output without its LF, taken from it; none when the output
    // ended first or patience ran out.
    std::optional<std::string> readLine(std::chrono::milliseconds patience);
    void pauseReading();
    void resumeReading();
    // Stops reading and closes the reading end.
    void closeOutput();

    // Waits for the program to end and for its output to be read; its exit code, or -1
    // when it did not end within patience.
    int finish(std::chrono::milliseconds patience);
    std::string output();
    std::string errors();
    std::uint32_t processId() const { return program.processId(); }

  private:
    void collectOutput();
    void collectErrors();

    LaunchedProcess program;
    std::mutex lock;
    std::condition_variable changed;
    std::string outputSoFar;
    std::size_t taken = 0;
    std::string errorsSoFar;
    bool paused = false;
    bool closing = false;
    bool ended = false;
    std::optional<int> code;
    std::thread outputReader;
    std::thread errorReader;
};

}  // namespace varimux::testing
