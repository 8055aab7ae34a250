// The local date and time: log file names and entries, serial-number dates.
// The system's local time unless a test has set one; a set time runs on with
// the process clock (CurrentClock), so simulated time carries it across
// midnight or the turn of a month as it would on a real bench.
#pragma once

#include <cstdint>

namespace platform::os {

struct LocalTime {
  int32_t year = 0;
  int32_t month = 0;  // 1 to 12
  int32_t day = 0;    // 1 to 31
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  int32_t dayOfYear = 0;  // 1 to 366
  int32_t weekDay = 0;    // 0 Sunday to 6 Saturday
  bool valid = false;     // false when the time could not be read
};

// The local date and time now.
LocalTime LocalNow();

// Makes LocalNow start from `start` (its year to second; the rest is
// derived) at the process clock's present time. With `start.valid` false,
// LocalNow answers a time that cannot be read. nullptr returns to the
// system's time.
void SetLocalTime(const LocalTime* start);

// A calendar time `seconds` later (or earlier) than `time`.
LocalTime LocalTimeAdd(const LocalTime& time, int64_t seconds);

class ScopedLocalTime {
 public:
  explicit ScopedLocalTime(const LocalTime& start) { SetLocalTime(&start); }
  ~ScopedLocalTime() { SetLocalTime(nullptr); }
  ScopedLocalTime(const ScopedLocalTime&) = delete;
  ScopedLocalTime& operator=(const ScopedLocalTime&) = delete;
};

// A valid time from its parts (tests and callers that build one).
LocalTime MakeLocalTime(int32_t year, int32_t month, int32_t day, int32_t hour = 0,
                        int32_t minute = 0, int32_t second = 0);

}  // namespace platform::os
