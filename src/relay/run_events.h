#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace varimux {

// What the main thread waits for, and the one owner of the server's restart. The
// restart's state changes under the same lock as the readers' ends, so a stop or a start
// is never lost between the client's thread and main, and a reader's end is always
// told apart: the end of the server in use ends the run; the end of a stopped one does
// not.
class RunEvents {
  public:
    enum class Woken {
        serverReplaced,  // a stopped server's reader ended, or a new server is read
        serverEnded,     // the server in use ended: the run ends
        clientEnded,     // the client closed its input: the run ends once the server has
        clientGone,      // nobody reads what is written to the client: the run ends
        endRequested,    // a signal asked the run to end
        periodPassed,
    };

    void serverReaderEnded();
    void clientReaderEnded();
    void clientGone();
    void requestEnd();

    // The restart, on the client's thread, in this order. beginStop is false unless the
    // server is running; beginStart is false unless a stopped server awaits its start.
    bool beginStop();
    void stopDone();
    bool beginStart();
    void startFailed();
    // The new server's reader is about to start: the server counts as running again.
    void serverReaderStarting();

    // Waits until one of the outcomes above; each is taken once. An end of the run
    // waits for a stop or start under way to finish, so the readers are left alone.
    Woken wait(std::optional<std::chrono::milliseconds> period);
    // Once the run ends: waits, with no limit, until the current server reader has ended
    // (serverEnded), the client has gone, or an end has been asked for; the first of
    // these in that order.
    Woken waitWhileEnding();
    // The same, and until main has taken up that end and come back to its wait, so what
    // main makes of it comes before what follows.
    bool waitForServerReaderEndTakenUp(std::chrono::steady_clock::time_point deadline);

  private:
    enum class State { running, stopping, awaitingStart, starting, ending };

    void endRun(std::unique_lock<std::mutex>& hold);

    std::mutex lock;
    std::condition_variable changed;
    State state = State::running;
    bool readerEnded = false;
    bool serverEnded = false;
    int serversReplaced = 0;
    bool takingUp = false;  // main has taken an outcome and not come back to wait yet
    bool clientEnded = false;
    bool gone = false;
    bool endAsked = false;
};

}  // namespace varimux
