#include <windows.h>

#include <condition_variable>
#include <mutex>

#include "platform/control_signals.h"

namespace varimux::platform {

namespace {

// The system calls the routine on a thread of its own for each event; these say whom
// it calls and how many calls are under way.
std::mutex routeLock;
std::condition_variable routeChanged;
ControlHandler* installedHandler = nullptr;
int callsUnderWay = 0;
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

int __stdcall ControlHandlerInstallation::route(unsigned long type) {
    std::unique_lock<std::mutex> hold(routeLock);
    if (installedHandler == nullptr || uninstalling) return FALSE;
    ControlHandler& handler = *installedHandler;
    ++callsUnderWay;
    hold.unlock();
    bool handled = handler({controlTypeOf(type)});
    hold.lock();
    // The system ends the process as soon as the routine returns from these events, so
    // the routine waits for the ordered end that the handler asked for.
    if (handled && endsTheProcess(type)) routeChanged.wait(hold, [] { return uninstalling; });
    --callsUnderWay;
    routeChanged.notify_all();
    return handled ? TRUE : FALSE;
}

ControlHandlerInstallation::ControlHandlerInstallation(ControlHandler handler)
    : handler(std::move(handler)) {
    {
        std::lock_guard<std::mutex> hold(routeLock);
        installedHandler = &this->handler;
        uninstalling = false;
    }
    ::SetConsoleCtrlHandler(reinterpret_cast<PHANDLER_ROUTINE>(&route), TRUE);
}

std::error_code ControlHandlerInstallation::start() {
    return {};
}

ControlHandlerInstallation::~ControlHandlerInstallation() {
    ::SetConsoleCtrlHandler(reinterpret_cast<PHANDLER_ROUTINE>(&route), FALSE);
    std::unique_lock<std::mutex> hold(routeLock);
    uninstalling = true;
    routeChanged.notify_all();
    routeChanged.wait(hold, [] { return callsUnderWay == 0; });
    installedHandler = nullptr;
}

void sendControlSignal(ControlType type, std::uint32_t processGroupId) {
    // Only the keyboard's events can be sent to a process group.
    if (type != ControlType::ctrlC && type != ControlType::ctrlBreak) return;
    ::GenerateConsoleCtrlEvent(type == ControlType::ctrlC ? CTRL_C_EVENT : CTRL_BREAK_EVENT,
                               processGroupId);
}

std::string controlTypeName(ControlType type) {
    switch (type) {
        case ControlType::ctrlC:
            return "CTRL-C";
        case ControlType::ctrlBreak:
            return "BREAK";
        case ControlType::close:
            return "CLOSE";
        case ControlType::logoff:
            return "LOGOFF";
        case ControlType::shutdown:
            return "SHUTDOWN";
        case ControlType::suspend:
        case ControlType::resume:
        case ControlType::unknown:
            break;
    }
    return "unknown";
}

int exitStatusAfter(ControlType) {
    // What Windows gives a console process that a control event ended.
    return static_cast<int>(STATUS_CONTROL_C_EXIT);
}

}  // namespace varimux::platform
