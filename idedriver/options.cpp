/*
 * Sorts the host's argument list into one fixed row per option and converts option texts to
 * numbers. DriverOptions sets the row names once in its constructor; Parse empties the values and
 * fills them again, matching names through StartsWithNoCase. The two number converters work on
 * whatever text they get and keep no state.
 */
#include "idedriver/options.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace idedriver {

namespace {

// The order must follow OptionRow, whose enumerators index the rows.
constexpr const char* kNames[kOptionRows] = {"-MCUtype", "-yqdSN", "-yqdVcc", "-yqdSpeed",
                                             "-IeeeAddrLocation", "-RetainIeeeAddr",
                                             "-IeeeAddrValue"};

}  // namespace

bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    if (*text == '\0') return false;
    if (std::tolower(static_cast<unsigned char>(*text)) !=
        std::tolower(static_cast<unsigned char>(*prefix)))
      return false;
  }
  return true;
}

DriverOptions::DriverOptions() {
  for (int i = 0; i < kOptionRows; ++i) {
    rows_[i] = DriverOption{};
    std::snprintf(rows_[i].name, sizeof rows_[i].name, "%s", kNames[i]);
  }
}

void DriverOptions::Clear() {
  for (DriverOption& row : rows_) {
    std::memset(row.value, 0, sizeof row.value);
    row.set = 0;
    row.extra = 0;
  }
}

void DriverOptions::Parse(const std::vector<std::string>& arguments) {
  Clear();
  for (size_t i = 0; i < arguments.size(); ++i) {
    size_t current = i;
    for (DriverOption& row : rows_) {
      // With "-yqdSN", "12" the row takes "12" and current moves onto it, so the outer loop
      // resumes after the value.
      if (current + 1 < arguments.size() && StartsWithNoCase(arguments[current].c_str(), row.name)) {
        std::snprintf(row.value, sizeof row.value, "%s", arguments[current + 1].c_str());
        row.set = 1;
        ++current;
      }
    }
    i = current;
  }
}

uint64_t ParseHexOption(const char* text) {
  uint64_t value = 0;
  for (; *text != '\0'; ++text) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
    if (c >= '0' && c <= '9') {
      value = value << 4 | static_cast<uint64_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value = value << 4 | static_cast<uint64_t>(c - 'a' + 10);
    } else if (c == 'x') {
      // "0x1F" runs 0, reset to 0, 1, then 1 << 4 | 15 = 31. Beyond 16 digits the highest ones are
      // shifted out.
      value = 0;
    } else {
      break;
    }
  }
  return value;
}

int VoltsToMillivolts(const char* text) {
  // C locale: a '.' is the decimal point whatever the process's locale.
  int whole = 0;
  int fraction = 0;
  int scale = 1000;
  const char* p = text;
  bool negative = false;
  while (*p == ' ') ++p;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  // Digits stop counting once whole reaches 100000, so it never exceeds 999999 and whole * 1000 +
  // 999 still fits an int.
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
    if (whole < 100000) whole = whole * 10 + (*p - '0');
  if (*p == '.') {
    for (++p; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
      // "3.3" adds 3 * 100 to 3000 and gives 3300. The third decimal brings scale to 1, and later
      // digits are dropped without rounding.
      if (scale > 1) {
        scale /= 10;
        fraction += (*p - '0') * scale;
      }
    }
  }
  const int mv = whole * 1000 + fraction;
  return negative ? -mv : mv;
}

}  // namespace idedriver

