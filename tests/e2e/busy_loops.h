#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace e2e {

// Threads that spin while a test runs, so that faults which depend on timing show.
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

}  // namespace e2e
