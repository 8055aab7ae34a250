/*
 * Answers the local time from the system, or from a set start that runs on with CurrentClock.
 * Calendar work goes through one count of seconds since 1970: ToSeconds packs a date, and
 * FromSeconds unpacks it and derives the weekday and day of the year. The count follows the local
 * calendar, with no time zone or daylight-saving shift. LocalNow and SetLocalTime share the g_
 * variables and touch them only under g_mutex.
 */
#include "platform/os/local_time.h"

#include <ctime>
#include <mutex>

#include "platform/os/clock.h"

namespace platform::os {
namespace {

std::mutex g_mutex;
bool g_set = false;
bool g_setValid = false;
int64_t g_baseSeconds = 0;  // seconds since 1970-01-01 00:00 of the set time
uint64_t g_baseUs = 0;      // the process clock when it was set

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, so that a leap day falls at the end. 1970-01-01 becomes year
  // 1969, day 306, which gives 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

LocalTime FromSeconds(int64_t seconds) {
  // Rounds down before 1970 as well: -1 second gives day -1 and rest 86399, which is 23:59:59.
  int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  int64_t rest = seconds - days * 86400;
  LocalTime t;
  t.hour = static_cast<int32_t>(rest / 3600);
  t.minute = static_cast<int32_t>(rest / 60 % 60);
  t.second = static_cast<int32_t>(rest % 60);
  // Adding 11 keeps the sum positive for negative days: day -1 gives 10 % 7 = 3, a Wednesday.
  t.weekDay = static_cast<int32_t>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months are counted from March as 0, so 10 and 11 are January and February of the next calendar
  // year.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2);
  t.year = static_cast<int32_t>(y);
  t.month = static_cast<int32_t>(m);
  t.day = static_cast<int32_t>(d);
  t.dayOfYear = static_cast<int32_t>(days - DaysFromCivil(y, 1, 1) + 1);
  t.valid = true;
  return t;
}

int64_t ToSeconds(const LocalTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace

LocalTime LocalNow() {
  {
    std::lock_guard lock(g_mutex);
    if (g_set) {
      if (!g_setValid) return LocalTime{};
      const uint64_t now = CurrentClock().NowUs();
      // Another clock that reads less may have been installed since; the unsigned difference would
      // then wrap to a huge value, so the elapsed time is held at 0.
      const int64_t elapsed =
          now >= g_baseUs ? static_cast<int64_t>((now - g_baseUs) / 1000000) : 0;
      return FromSeconds(g_baseSeconds + elapsed);
    }
  }
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &parts) == nullptr) return {};
  return MakeLocalTime(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                       parts.tm_min, parts.tm_sec);
}

void SetLocalTime(const LocalTime* start) {
  std::lock_guard lock(g_mutex);
  g_set = start != nullptr;
  if (!g_set) return;
  g_setValid = start->valid;
  g_baseSeconds = ToSeconds(*start);
  g_baseUs = CurrentClock().NowUs();
}

LocalTime LocalTimeAdd(const LocalTime& time, int64_t seconds) {
  return FromSeconds(ToSeconds(time) + seconds);
}

LocalTime MakeLocalTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                        int32_t second) {
  LocalTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  // The round trip fills the derived fields and carries days over: 30 February 2023 becomes 2
  // March.
  return FromSeconds(ToSeconds(t));
}

}  // namespace platform::os
