/*
 * Adds up the milliseconds of each stretch between start or resume and stop, reading a plain
 * function as its tick source.
 */
#include "diag/tick_timer.h"

namespace varimux {

TickTimer::TickTimer(TickSource ticks) : ticks(ticks) {}

void TickTimer::start() {
    total = 0;
    startTick = ticks();
    running = true;
}

std::uint32_t TickTimer::stop() {
    if (running) {
        // Unsigned subtraction handles a wrap: a start of 0xFFFFFFF0 and a stop at 0x10 add 0x20,
        // 32 ms.
        total += ticks() - startTick;
        running = false;
    }
    return total;
}

std::uint32_t TickTimer::elapsed() const {
    return running ? total + (ticks() - startTick) : total;
}

// Unlike start, this keeps the total gathered so far.
void TickTimer::resume() {
    startTick = ticks();
    running = true;
}

void TickTimer::reset() {
    startTick = 0;
    total = 0;
    running = false;
}

void TickTimer::set(std::int32_t ms) {
    // A negative value becomes 0; while running, the stretch starts over so elapsed is ms plus the
    // time since.
    total = ms < 0 ? 0 : static_cast<std::uint32_t>(ms);
    if (running) startTick = ticks();
}

}  // namespace varimux
