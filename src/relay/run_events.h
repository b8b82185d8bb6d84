#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "relay/server_life.h"

namespace varimux {

// The one owner of what a run waits for: the server's life, the client's end and a
// signal's request, all under one lock, so no event is lost between the threads that see
// them (the readers, main's wait, the client's actions) and the threads that act on them
// (main, and the client's thread for a rule's stop or start). Main waits in its own wait,
// which takes the signals meanwhile; every change wakes it.
class RunEvents {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // Sleeps until something main watches happens, a change wakes it, or until (none: no
    // limit), and takes what came.
    using MainWait = std::function<void(std::optional<TimePoint> until)>;

    enum class Woken {
        serverEnded,   // the server in use ended by itself: the run ends
        clientEnded,   // the client closed its input: the run ends once the server has
        clientGone,    // nobody reads what is written to the client: the run ends
        endRequested,  // a signal asked the run to end
        periodPassed,
    };

    // hard: a stop ends the server's group once the grace is over.
    explicit RunEvents(bool hard) : life(hard) {}

    void serverOutputEnded();
    void clientReaderEnded();
    void clientGone();
    void requestEnd();
    // The server's process has ended, or may have: a stop waiting for it looks again.
    void processEnded();

    // From here, main's waits (on the thread that calls this) go through wait, and each
    // change calls wakeMain.
    void setMainWait(MainWait wait, std::function<void()> wakeMain);

    // Moves the server's life on, for the thread that carries out what it says.
    LifeAction serverLife(LifeEvent event);
    ServerState serverState() const;
    // A signal has asked the run to end, whether or not main has taken that up.
    bool endWasRequested() const;
    bool serverStartFailed() const;
    // The client has gone or a signal asked the end: nothing more reaches the client.
    bool runIsEnding() const;

    // Main's wait: until one of the outcomes above; each is taken once, the run's end
    // first for every outcome but the period.
    Woken wait(std::optional<std::chrono::milliseconds> period);
    // Once the client has closed: waits, with no limit, until the server's output has
    // ended, the client has gone, or an end has been asked for; the first of these in that
    // order.
    Woken waitWhileEnding();
    // A stop's wait for the server's life to come to its end: false when the deadline
    // came first, or, when the wait may be cut short, the client went or an end was asked
    // for, so that nothing more of the server's can be delivered in time.
    bool waitForServerEnd(bool cutShort,
                          std::optional<std::chrono::steady_clock::time_point> deadline);
    // A stop's wait for the server's process: until ended() (asked under the lock) says
    // it has, or the deadline; ended()'s last answer.
    bool waitForProcessEnd(const std::function<bool()>& ended, TimePoint deadline);
    // Until no stop or start of a rule's is under way, so the run's end finds the server
    // settled; false when the deadline came first.
    bool waitForSettledServer(std::optional<std::chrono::steady_clock::time_point> deadline);

  private:
    bool ending() const { return gone || endAsked; }
    void notify();
    // Until done() or the deadline (none: no limit); done()'s last answer.
    template <typename Done>
    bool waitUntil(std::unique_lock<std::mutex>& hold, std::optional<TimePoint> deadline,
                   Done done);

    mutable std::mutex lock;
    std::condition_variable changed;
    ServerLife life;
    bool serverEnded = false;
    bool clientEnded = false;
    bool gone = false;
    bool endAsked = false;
    MainWait mainWait;
    std::function<void()> wakeMain;
    std::thread::id mainThread;
};

}  // namespace varimux
