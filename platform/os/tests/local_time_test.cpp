// The local date and time: set by a test, it runs on with the process
// clock across the end of a day, a month and a leap year's February.
#include "platform/os/local_time.h"

#include <gtest/gtest.h>

#include "platform/os/clock.h"

namespace platform::os {
namespace {

TEST(LocalTime, ASetTimeRunsOnWithTheClock) {
  VirtualClock clock(5'000'000);
  ScopedClock useClock(clock);
  ScopedLocalTime at(MakeLocalTime(2028, 2, 28, 23, 59, 59));
  LocalTime t = LocalNow();
  EXPECT_TRUE(t.valid);
  EXPECT_EQ(t.year, 2028);
  EXPECT_EQ(t.dayOfYear, 59);
  clock.Advance(1'000'000);
  t = LocalNow();
  EXPECT_EQ(t.month, 2);  // 2028 is a leap year
  EXPECT_EQ(t.day, 29);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.second, 0);
  clock.Advance(86'400'000'000ull);
  t = LocalNow();
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.dayOfYear, 61);
  EXPECT_EQ(t.weekDay, 3);  // a Wednesday
}

TEST(LocalTime, CalendarArithmetic) {
  struct Case {
    LocalTime from;
    int64_t seconds;
    int32_t year, month, day, hour, minute, second, dayOfYear;
  };
  const Case cases[] = {
      {MakeLocalTime(2026, 12, 31, 23, 59, 30), 45, 2027, 1, 1, 0, 0, 15, 1},
      {MakeLocalTime(2026, 12, 15, 10, 0, 0), 0, 2026, 12, 15, 10, 0, 0, 349},
      {MakeLocalTime(2100, 2, 28, 12, 0, 0), 86400, 2100, 3, 1, 12, 0, 0, 60},  // no leap day
      {MakeLocalTime(1970, 1, 1, 0, 0, 0), -1, 1969, 12, 31, 23, 59, 59, 365},
  };
  for (const Case& c : cases) {
    const LocalTime t = LocalTimeAdd(c.from, c.seconds);
    EXPECT_EQ(t.year, c.year);
    EXPECT_EQ(t.month, c.month);
    EXPECT_EQ(t.day, c.day);
    EXPECT_EQ(t.hour, c.hour);
    EXPECT_EQ(t.minute, c.minute);
    EXPECT_EQ(t.second, c.second);
    EXPECT_EQ(t.dayOfYear, c.dayOfYear);
  }
}

TEST(LocalTime, AnUnreadableTimeAndTheSystemTime) {
  {
    ScopedLocalTime at(LocalTime{});
    EXPECT_FALSE(LocalNow().valid);
  }
  const LocalTime now = LocalNow();
  EXPECT_TRUE(now.valid);
  EXPECT_GE(now.year, 2024);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
}

}  // namespace
}  // namespace platform::os
