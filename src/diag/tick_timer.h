#pragma once

#include <cstdint>

namespace varimux {

using TickSource = std::uint32_t (*)();

// A millisecond stopwatch over a 32-bit tick count; a wrap of the count inside a
// stretch is counted right because the stretch is taken modulo 2^32.
class TickTimer {
  public:
    explicit TickTimer(TickSource ticks);

    void start();
    std::uint32_t stop();
    std::uint32_t elapsed() const;
    void resume();
    void reset();
    void set(std::int32_t ms);

  private:
    TickSource ticks;
    std::uint32_t startTick = 0;
    std::uint32_t total = 0;
    bool running = false;
};

}  // namespace varimux
