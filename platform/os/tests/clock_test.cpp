#include "platform/os/clock.h"

#include <gtest/gtest.h>

namespace platform::os {
namespace {

TEST(Clock, VirtualClockAdvancesOnDelayOnly) {
  VirtualClock clock(5000);
  ScopedClock scope(clock);
  EXPECT_EQ(CurrentClock().NowUs(), 5000u);
  EXPECT_EQ(CurrentClock().NowMs(), 5u);
  CurrentClock().DelayUs(250);
  CurrentClock().DelayMs(3);
  EXPECT_EQ(clock.NowUs(), 5000u + 250u + 3000u);
  clock.Set(1);
  EXPECT_EQ(CurrentClock().NowUs(), 1u);
}

TEST(Clock, ScopeRestoresTheRealClock) {
  Clock* before = &CurrentClock();
  {
    VirtualClock clock;
    ScopedClock scope(clock);
    EXPECT_EQ(&CurrentClock(), &clock);
  }
  EXPECT_EQ(&CurrentClock(), before);
  EXPECT_NE(dynamic_cast<RealClock*>(&CurrentClock()), nullptr);
}

TEST(Clock, RealClockIsMonotonic) {
  RealClock clock;
  uint64_t last = clock.NowUs();
  for (int i = 0; i < 1000; ++i) {
    const uint64_t now = clock.NowUs();
    EXPECT_GE(now, last);
    last = now;
  }
  // A zero delay returns at once; no test waits in real time.
  clock.DelayUs(0);
}

}  // namespace
}  // namespace platform::os
