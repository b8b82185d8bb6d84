#include <windows.h>

#include "platform/control_signals.h"

namespace varimux::platform {

namespace {

ControlHandler installedHandler = nullptr;

BOOL WINAPI controlRoutine(DWORD type) {
    return installedHandler(type) ? TRUE : FALSE;
}

}  // namespace

void installControlHandler(ControlHandler handler) {
    installedHandler = handler;
    ::SetConsoleCtrlHandler(controlRoutine, TRUE);
}

void sendControlSignal(std::uint32_t type, std::uint32_t processGroupId) {
    ::GenerateConsoleCtrlEvent(type, processGroupId);
}

}  // namespace varimux::platform
