#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace varimux::testing {

// Threads that spin beside a test for its whole scope, so that a fault that hides on a
// quiet machine, where every thread runs the moment it can, shows up.
class BusyLoops {
  public:
    explicit BusyLoops(int count = 2) {
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([this] {
                while (!done.load(std::memory_order_relaxed)) {
                }
            });
        }
    }
    ~BusyLoops() {
        done = true;
        for (std::thread& thread : threads)
            thread.join();
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

  private:
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
};

}  // namespace varimux::testing
