#include "platform/os/clock.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/os/thread.h"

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

// On a clock with one time line the wait polls on that line: it looks at
// the start, every step and at the deadline.
TEST(Clock, WaitForLooksEveryStepAndAtTheDeadline) {
  struct Case {
    uint64_t trueFromUs;  // the predicate holds from this time on
    uint64_t timeoutUs, pollUs;
    bool expectDone;
    uint64_t expectEndUs;
  };
  const Case cases[] = {
      {0, 5000, 1000, true, 0},        // already true: no time passes
      {2500, 5000, 1000, true, 3000},  // seen at the first look after it
      {3000, 5000, 1000, true, 3000},  // seen at a look that falls on it
      {5000, 5000, 1000, true, 5000},  // true exactly at the deadline still counts
      {9000, 5000, 1000, false, 5000},
      {9000, 2500, 1000, false, 2500},  // a step that does not divide the budget
      {9000, 0, 1000, false, 0},
  };
  for (const Case& c : cases) {
    VirtualClock clock;
    ScopedClock scope(clock);
    const bool done = CurrentClock().WaitFor([&] { return clock.NowUs() >= c.trueFromUs; },
                                             c.timeoutUs, c.pollUs);
    EXPECT_EQ(done, c.expectDone) << "true from " << c.trueFromUs << ", budget " << c.timeoutUs;
    EXPECT_EQ(clock.NowUs(), c.expectEndUs) << "true from " << c.trueFromUs;
  }
}

// On the real clock the helpers are the plain operations; nothing here
// waits in real time.
TEST(Clock, OnTheRealClockAWaitAndAWorkerArePlain) {
  ASSERT_NE(dynamic_cast<RealClock*>(&CurrentClock()), nullptr);
  EXPECT_TRUE(CurrentClock().WaitFor([] { return true; }, 1000000));
  EXPECT_FALSE(CurrentClock().WaitFor([] { return false; }, 0));
  std::atomic<int> ran{0};
  {
    WorkerThread worker([&] { ++ran; });
    WorkerThread other([&] { ++ran; });
    worker.Join();
    EXPECT_FALSE(worker.Joinable());
    EXPECT_TRUE(other.Joinable());
  }  // a worker still joinable is joined when it goes
  EXPECT_EQ(ran.load(), 2);
}

}  // namespace
}  // namespace platform::os
