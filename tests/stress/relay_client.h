#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "test_client.h"

namespace stress {

// Varimux as a real process, read line by line; unlike the end-to-end session this
// client can stop reading for a while, or close its end in the middle of a burst.
class RelayClient {
  public:
    RelayClient(const std::string& arguments, const std::filesystem::path& folder);

    // False once Varimux no longer reads its input.
    bool send(std::string_view bytes) { return client.send(bytes); }
    void closeInput() { client.closeInput(); }
    // The next line without its LF; empty when the output ended first (or after a
    // generous patience, which only keeps a broken run from hanging).
    std::optional<std::string> readLine();
    void pauseReading() { client.pauseReading(); }
    void resumeReading() { client.resumeReading(); }
    // Stops reading and closes the reading end, as a client that goes away does.
    void closeOutput() { client.closeOutput(); }
    // Waits for Varimux to end and gives its exit code.
    int finish();
    std::uint32_t processId() const { return client.processId(); }

  private:
    varimux::testing::TestClient client;
};

}  // namespace stress
