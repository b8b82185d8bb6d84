/*
 * Hands console control events from the system's handler threads to the thread in RunWait::wait,
 * which sleeps until an event, a wake() or the child's end. open() makes both events and installs
 * route; the destructor removes route, releases held calls and closes the handles. Routing state
 * is shared under routeLock.
 */
#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/handle_win32.h"
#include "platform/run_wait.h"
#include "platform/system_error.h"

namespace varimux::platform {

namespace {

// The system calls the routine on a thread of its own for each event; it queues the event
// for main's wait and, for the events after which the system ends the process, waits for
// the ordered end that main carries out.
std::mutex routeLock;
std::condition_variable routeChanged;
std::deque<ControlEvent> queued;
Handle queuedReady = noHandle;
// Calls of route held for an ending event; the destructor waits for this to reach 0 before
// dropping queuedReady.
int callsUnderWay = 0;
// Once the destructor sets this, route refuses events and held calls return.
bool uninstalling = false;

bool endsTheProcess(DWORD type) {
    return type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT;
}

ControlType controlTypeOf(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
            return ControlType::ctrlC;
        case CTRL_BREAK_EVENT:
            return ControlType::ctrlBreak;
        case CTRL_CLOSE_EVENT:
            return ControlType::close;
        case CTRL_LOGOFF_EVENT:
            return ControlType::logoff;
        case CTRL_SHUTDOWN_EVENT:
            return ControlType::shutdown;
        default:
            return ControlType::unknown;
    }
}

}  // namespace

int __stdcall RunWait::route(unsigned long type) {
    std::unique_lock<std::mutex> hold(routeLock);
    // FALSE passes the event to the next handler, as happens when nothing is open to take it.
    if (queuedReady == noHandle || uninstalling) return FALSE;
    queued.push_back({controlTypeOf(type)});
    ::SetEvent(toWin32(queuedReady));
    if (endsTheProcess(type)) {
        ++callsUnderWay;
        // The wait releases routeLock, so wait() can take the queue in the meantime.
        routeChanged.wait(hold, [] { return uninstalling; });
        --callsUnderWay;
        routeChanged.notify_all();
    }
    return TRUE;
}

RunWait::RunWait() = default;

RunWait::~RunWait() {
    if (eventsReady != noHandle) {
        ::SetConsoleCtrlHandler(reinterpret_cast<PHANDLER_ROUTINE>(&route), FALSE);
        // The handler is removed first so that no new call starts. Held calls leave before
        // queuedReady goes, since the handle is closed below.
        std::unique_lock<std::mutex> hold(routeLock);
        uninstalling = true;
        routeChanged.notify_all();
        routeChanged.wait(hold, [] { return callsUnderWay == 0; });
        queuedReady = noHandle;
        queued.clear();
    }
    for (Handle held : {eventsReady, woken}) {
        if (held != noHandle) ::CloseHandle(toWin32(held));
    }
}

std::error_code RunWait::open() {
    if (woken == noHandle) {
        // Auto-reset and initially unset: each SetEvent releases one wait.
        HANDLE made = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (made == nullptr) return lastError();
        woken = fromWin32(made);
    }
    if (eventsReady == noHandle) {
        HANDLE made = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (made == nullptr) return lastError();
        eventsReady = fromWin32(made);
        {
            std::lock_guard<std::mutex> hold(routeLock);
            // Set before route is installed, so route's first call finds the handle.
            queuedReady = eventsReady;
            uninstalling = false;
        }
        ::SetConsoleCtrlHandler(reinterpret_cast<PHANDLER_ROUTINE>(&route), TRUE);
    }
    return {};
}

void RunWait::wake() {
    if (woken != noHandle) ::SetEvent(toWin32(woken));
}

RunWaitResult RunWait::wait(std::optional<std::chrono::milliseconds> timeout, Handle,
                            Handle childEnd) {
    // An anonymous pipe tells that its reader has gone only to a write, which the relay
    // sees by itself: the output is not watched here.
    HANDLE watched[3] = {toWin32(eventsReady), toWin32(woken), toWin32(childEnd)};
    const DWORD count = childEnd != noHandle ? 3 : 2;
    // Negative times become 0, a poll. Long times stop short of INFINITE so the wait still ends.
    // For example, -5 ms waits 0 ms.
    const DWORD limit = timeout ? static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(
                                      timeout->count(), 0, INFINITE - 1))
                                : INFINITE;
    RunWaitResult came;
    ::WaitForMultipleObjects(count, watched, FALSE, limit);
    {
        std::lock_guard<std::mutex> hold(routeLock);
        came.events.assign(queued.begin(), queued.end());
        queued.clear();
    }
    // Probed with a zero timeout, because the wait's result is not kept.
    came.childEnded = count == 3 && ::WaitForSingleObject(watched[2], 0) == WAIT_OBJECT_0;
    return came;
}

void RunWait::takeStop() {}

bool pipeStillWritten(Handle) {
    return false;
}

// False, so stopWithServer passes no stop to the server.
bool canBeStopped() {
    return false;
}

void endBySignal(int) {}

}  // namespace varimux::platform
