/*
 * Turns signed wait times into waits of at least one microsecond on the process clock, and lets
 * long waits sleep coarsely first.
 */
#include "engine/util/timing.h"

#include "platform/os/clock.h"

using platform::os::CurrentClock;

namespace {

void WaitUs(int64_t us) {
  CurrentClock().DelayUs(static_cast<uint64_t>(us < 1 ? 1 : us));
}

}  // namespace

void Delay_Us(int32_t us) {
  WaitUs(us);
}

void Delay_Ms(int32_t ms) {
  WaitUs(int64_t{ms} * 1000);
}

void Delay_Us_Sleep(int32_t us, bool sleep) {
  if (us < 1) us = 1;
  if (!sleep || us <= 700) {
    WaitUs(us);
    return;
  }
  platform::os::Clock& clock = CurrentClock();
  const uint64_t start = clock.NowUs();
  clock.DelayMs((static_cast<uint64_t>(us) + 500) / 1000);
  const uint64_t spent = clock.NowUs() - start;
  // 1400 us sleeps 1 ms and leaves about 400 us; 1600 us sleeps 2 ms, and the test keeps the
  // unsigned subtraction from wrapping.
  if (spent < static_cast<uint64_t>(us)) clock.DelayUs(static_cast<uint64_t>(us) - spent);
}

double Clock_Ms() {
  return static_cast<double>(CurrentClock().NowUs()) / 1000.0;
}
