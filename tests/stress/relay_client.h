#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/process.h"

namespace stress {

// Varimux as a real process, read line by line; unlike the end-to-end session this
// client can stop reading for a while, or close its end in the middle of a burst.
class RelayClient {
  public:
    RelayClient(const std::string& arguments, const std::filesystem::path& folder);
    ~RelayClient();

    // False once Varimux no longer reads its input.
    bool send(std::string_view bytes);
    void closeInput();
    // The next line without its LF; empty when the output ended first (or after a
    // generous patience, which only keeps a broken run from hanging).
    std::optional<std::string> readLine();
    void pauseReading();
    void resumeReading();
    // Stops reading and closes the reading end, as a client that goes away does.
    void closeOutput();
    // Waits for Varimux to end and gives its exit code.
    int finish();
    std::uint32_t processId() const { return child.process.processId().value; }

  private:
    void collect();

    varimux::platform::SpawnedChild child;
    std::thread reader;
    std::mutex lock;
    std::condition_variable changed;
    std::string output;
    std::size_t taken = 0;
    bool paused = false;
    bool closing = false;
    bool ended = false;
    int code = -1;
};

}  // namespace stress
