#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace varimux {

// What the main thread waits for, and the restart handshake it shares with the
// client's actions.
class RunEvents {
  public:
    enum class Woken { serverSlot, clientSlot, periodPassed };

    void serverReaderEnded();
    void clientReaderEnded();

    // A stop for a restart: false when one is already under way.
    bool requestRestart();
    // True while a stopped server waits to be started again, and no start has been made
    // since: a second start then would leave two servers side by side.
    bool restartAwaitsStart() const;
    // Signals that the stopped server has been started again; stays set until taken up.
    void setRestartEvent();
    bool restartPending() const;

    // Waits for slot 0 (the server reader's end, or the restart event while a restart is
    // under way) or slot 1 (the client reader's end). Taking up the restart event resets
    // it and ends the restart in the same step, so no start can slip in between; a
    // reader's end stays signalled until clearServerReaderEnd.
    Woken wait(bool slot0IsRestartEvent, std::optional<std::chrono::milliseconds> period);
    void clearServerReaderEnd();
    // Waits until the server reader has ended or the deadline has passed; true when ended.
    bool waitForServerReaderEnd(std::chrono::steady_clock::time_point deadline);

  private:
    mutable std::mutex lock;
    std::condition_variable changed;
    bool serverEnded = false;
    bool clientEnded = false;
    bool restartSignalled = false;
    bool restarting = false;
};

}  // namespace varimux
