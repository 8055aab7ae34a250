// Simulated time of a bench, in microseconds. Every adapter of a bench
// shares one clock; host waits advance it at once, and transfers move it on
// to the moment the far side is done.
#pragma once

#include <atomic>
#include <cstdint>

namespace sim {

class SimClock {
 public:
  uint64_t NowUs() const { return now_.load(std::memory_order_acquire); }
  void Advance(uint64_t us) { now_.fetch_add(us, std::memory_order_acq_rel); }
  // Moves the clock on to `us` unless it is already later.
  void AdvanceTo(uint64_t us) {
    uint64_t now = now_.load(std::memory_order_acquire);
    while (now < us && !now_.compare_exchange_weak(now, us, std::memory_order_acq_rel)) {
    }
  }

 private:
  std::atomic<uint64_t> now_{0};
};

}  // namespace sim
