#pragma once

#include <atomic>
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
    // Signals that a stopped server has been started again; stays set until taken up.
    void setRestartEvent();
    bool restartEventSet() const;

    // Waits for slot 0 (the server reader's end, or the restart event while a restart is
    // under way) or slot 1 (the client reader's end). Taking up the restart event resets
    // it; a reader's end stays signalled until clearServerReaderEnd.
    Woken wait(bool slot0IsRestartEvent, std::optional<std::chrono::milliseconds> period);
    void clearServerReaderEnd();

    std::atomic<bool> restartPending{false};

  private:
    mutable std::mutex lock;
    std::condition_variable changed;
    bool serverEnded = false;
    bool clientEnded = false;
    bool restartSignalled = false;
};

}  // namespace varimux
