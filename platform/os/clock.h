// One clock for all waiting and time-taking: monotonic milliseconds and
// microsecond delays. The real clock reads the system's monotonic clock;
// the virtual clock is set by tests and by the simulated bench, where a
// delay advances simulated time at once.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform::os {

class Clock {
 public:
  virtual ~Clock() = default;
  // Microseconds since an arbitrary fixed start; never goes backwards.
  virtual uint64_t NowUs() = 0;
  // Waits at least `us` microseconds.
  virtual void DelayUs(uint64_t us) = 0;

  uint64_t NowMs() { return NowUs() / 1000; }
  void DelayMs(uint64_t ms) { DelayUs(ms * 1000); }
};

class RealClock final : public Clock {
 public:
  uint64_t NowUs() override;
  // Sleeps for long waits and spins for the last stretch, so short
  // delays are kept to the microsecond.
  void DelayUs(uint64_t us) override;
};

class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(uint64_t startUs = 0) : now_(startUs) {}
  uint64_t NowUs() override { return now_.load(std::memory_order_acquire); }
  void DelayUs(uint64_t us) override { Advance(us); }

  void Set(uint64_t us) { now_.store(us, std::memory_order_release); }
  void Advance(uint64_t us) { now_.fetch_add(us, std::memory_order_acq_rel); }

 private:
  std::atomic<uint64_t> now_;
};

// The process's clock: the real one unless another is installed.
Clock& CurrentClock();
// Installs `clock` (nullptr restores the real clock) and returns the one it
// replaces. The caller keeps `clock` alive while it is installed.
Clock* InstallClock(Clock* clock);

// Installs a clock for the lifetime of a scope; tests use it.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock) : previous_(InstallClock(&clock)) {}
  ~ScopedClock() { InstallClock(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace platform::os
