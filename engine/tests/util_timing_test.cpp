/*
 * Checks the engine's delay functions and its millisecond clock against a simulated clock, so that
 * the advance can be compared exactly. Each test makes a VirtualClock, installs it with a
 * ScopedClock and only then calls the functions, which are expected to read and advance that
 * clock.
 */
#include <gtest/gtest.h>

#include "engine/util/timing.h"
#include "platform/os/clock.h"

namespace {

using platform::os::ScopedClock;
using platform::os::VirtualClock;

TEST(Timing, DelaysGoThroughTheProcessClock) {
  VirtualClock clock(1000);
  ScopedClock scope(clock);
  struct Case {
    void (*wait)(int32_t);
    int32_t value;
    uint64_t advancesUs;
  };
  const Case cases[] = {
      {Delay_Us, 250, 250}, {Delay_Us, 0, 1},  // at least one microsecond
      {Delay_Us, -40, 1},   {Delay_Ms, 3, 3000},
      {Delay_Ms, 0, 1},     {Delay_Ms, 3000000, 3000000000ull},  // no 32-bit overflow
  };
  for (const Case& c : cases) {
    const uint64_t before = clock.NowUs();
    c.wait(c.value);
    // The widest case advances 3000000000 us, more than an int32_t holds, so the difference is
    // taken in 64 bits.
    EXPECT_EQ(clock.NowUs() - before, c.advancesUs) << c.value;
  }
}

TEST(Timing, SleepingDelay) {
  VirtualClock clock;
  ScopedClock scope(clock);
  struct Case {
    int32_t us;
    bool sleep;
    uint64_t advancesUs;
  };
  const Case cases[] = {
      {500, true, 500},                         // short: no sleep
      {700, true, 700},    {1200, true, 1200},  // sleeps 1 ms, then the rest
      {1600, true, 2000},                       // sleeps (1600 + 500) / 1000 = 2 ms, nothing left
      {1600, false, 1600}, {0, true, 1},
  };
  for (const Case& c : cases) {
    const uint64_t before = clock.NowUs();
    Delay_Us_Sleep(c.us, c.sleep);
    EXPECT_EQ(clock.NowUs() - before, c.advancesUs) << c.us << " " << c.sleep;
  }
}

TEST(Timing, ClockMs) {
  // The clock starts at 2500 us, which Clock_Ms must report with its fraction, as 2.5.
  VirtualClock clock(2500);
  ScopedClock scope(clock);
  EXPECT_DOUBLE_EQ(Clock_Ms(), 2.5);
  Delay_Ms(10);
  EXPECT_DOUBLE_EQ(Clock_Ms(), 12.5);
}

}  // namespace
