// A machine made busy for a while: threads that spin on every core (and
// more), as when a build runs beside the test, until the object goes away.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

class BusyCores {
public:
    explicit BusyCores(int threads) {
        for (int i = 0; i < threads; ++i) {
            workers_.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!stop_.load(std::memory_order_relaxed)) ++spin;
            });
        }
    }
    ~BusyCores() {
        stop_ = true;
        for (std::thread& worker : workers_) worker.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> workers_;
};
