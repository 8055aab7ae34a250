/*
 * Turns the host's option text into UvDriverSettings and back, and derives from them the supply,
 * speed word and adapter name. Reading starts from the defaults and replaces a setting through the
 * pointer SettingOfLetter gives, so a later duplicate wins. The derived values bring stored
 * numbers into range without changing the settings.
 */
#include "uvdriver/options.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace uvdrv {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A decimal number as "%d" reads it at `p`; false when there is none or
// it does not fit 32 bits.
bool ReadDecimal(const char* p, int32_t* value) {
  while (IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  int64_t magnitude = 0;
  bool fits = true;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (fits) magnitude = magnitude * 10 + (*p - '0');
    // One above the maximum passes here for the sake of -2147483648; the check below refuses it
    // when positive. Beyond that no more digits are added, so the 64-bit value cannot overflow.
    if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + 1) fits = false;
  }
  const int64_t v = negative ? -magnitude : magnitude;
  if (!fits || v > std::numeric_limits<int32_t>::max()) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

int32_t* SettingOfLetter(UvDriverSettings& s, char letter) {
  switch (letter) {
    case 'A':
      return &s.anyAdapter;
    case 'C':
      return &s.speedIndex;
    case 'O':
      return &s.flags;
    case 'S':
      return &s.serial;
    case 'V':
      return &s.vccIndex;
    default:
      return nullptr;
  }
}

}  // namespace

UvDriverSettings SettingsFromOptionText(const char* text) {
  UvDriverSettings s;
  if (!text) return s;
  for (const char* p = text; *p; ++p) {
    if (*p != '-') continue;
    // A dash that ends the text yields the terminating zero as its letter, which matches no
    // setting.
    int32_t* setting = SettingOfLetter(s, p[1]);
    if (!setting) continue;
    ++p;  // the letter; the number's own characters are skipped after it
    ReadDecimal(p + 1, setting);
  }
  return s;
}

std::string OptionText(const UvDriverSettings& s) {
  char text[96];
  std::snprintf(text, sizeof text, "-V%d -C%d -A%d -S%d -O%d", s.vccIndex, s.speedIndex,
                s.anyAdapter, s.serial, s.flags);
  return text;
}

void ReadOptionText(const char* text, UvDriverSettings* settings) {
  if (settings) *settings = SettingsFromOptionText(text);
}

void WriteOptionText(const UvDriverSettings& settings, char* field, size_t size) {
  const std::string text = OptionText(settings);
  // The strict comparison leaves room for the zero: 30 characters need a field of 31.
  if (field && text.size() < size) std::memcpy(field, text.c_str(), text.size() + 1);
}

int32_t ClampedVccIndex(int32_t index) {
  return index < 0 ? 0 : index > 8 ? 8 : index;
}

int32_t SupplyMillivolts(const UvDriverSettings& s) {
  const int32_t index = ClampedVccIndex(s.vccIndex);
  // Index 5 gives 3000 mV; 12 is held to 8 and gives 3600.
  return index == 0 ? 0 : 2000 + 200 * index;
}

int32_t SpeedWord(const UvDriverSettings& s) {
  return s.speedIndex & 1;
}

std::string AdapterText(const UvDriverSettings& s) {
  if (s.anyAdapter != 0 || s.serial < kFirstAdapterSerial) return "*";
  char text[16];
  std::snprintf(text, sizeof text, "%8.8li", static_cast<long>(s.serial));
  return text;
}

}  // namespace uvdrv
