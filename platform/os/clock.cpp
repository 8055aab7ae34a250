/*
 * Keeps one process-wide clock pointer that falls back to a monotonic real clock while none is
 * installed, and builds a polling wait on the clock's own NowUs and DelayUs.
 */
#include "platform/os/clock.h"

#include <time.h>

#include <algorithm>

namespace platform::os {

namespace {

RealClock g_realClock;
std::atomic<Clock*> g_clock{nullptr};

}  // namespace

uint64_t RealClock::NowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

void RealClock::DelayUs(uint64_t us) {
  const uint64_t end = NowUs() + us;
  constexpr uint64_t kSpinUs = 200;
  for (;;) {
    const uint64_t now = NowUs();
    if (now >= end) return;
    const uint64_t left = end - now;
    // Sleeps to 200 us before the end and spins the rest, since nanosleep can overshoot: with 1000
    // us left it sleeps 800. An interrupted sleep just loops and recomputes.
    if (left > kSpinUs) {
      const uint64_t sleepUs = left - kSpinUs;
      timespec ts{static_cast<time_t>(sleepUs / 1000000u),
                  static_cast<long>((sleepUs % 1000000u) * 1000u)};
      nanosleep(&ts, nullptr);
    }
  }
}

bool Clock::WaitFor(const std::function<bool()>& done, uint64_t timeoutUs, uint64_t pollUs) {
  const uint64_t start = NowUs();
  const uint64_t step = pollUs ? pollUs : 1;
  for (;;) {
    // Tested before the timeout, so a zero timeout still checks once and a condition met during
    // the last delay counts.
    if (done()) return true;
    const uint64_t waited = NowUs() - start;
    if (waited >= timeoutUs) return false;
    // Cuts the last delay to the time left: timeout 250 and poll 100 give 100, 100, 50 if the
    // delays are exact.
    DelayUs(std::min(step, timeoutUs - waited));
  }
}

Clock& CurrentClock() {
  Clock* c = g_clock.load(std::memory_order_acquire);
  return c ? *c : g_realClock;
}

// Returns the previous pointer so a caller can put it back; null selects the real clock. The
// installed clock is not owned and must outlive its use.
Clock* InstallClock(Clock* clock) {
  return g_clock.exchange(clock, std::memory_order_acq_rel);
}

}  // namespace platform::os
