/*
 * Turns hexadecimal and decimal text into integers one character at a time, keeping no state
 * between calls. The fixed-width readers share HexFixed and refuse a missing digit; the open-ended
 * ones go through Hex_To_U64, which stops at the first other character and lets high digits fall
 * out. Text_To_Int clamps instead, and Text_To_Int_Packed feeds it a copy without blanks.
 */
#include "engine/util/numbers.h"

#include <limits>

namespace {

// Reads up to `digits` hexadecimal digits; -1 when one is missing.
int64_t HexFixed(const char* text, int digits) {
  if (!text) return -1;
  int64_t value = 0;
  for (int i = 0; i < digits; ++i) {
    const int d = Hex_Digit(static_cast<unsigned char>(text[i]));
    if (d == 0xFF) return -1;  // also stops at the terminating 0
    // "1A" goes 0, 1, 0x1A. Eight digits fill 32 bits at most, so a valid value is never negative.
    value = (value << 4) | d;
  }
  return value;
}

bool IsBlankOrTab(char c) {
  return c == ' ' || c == '\t';
}

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

uint32_t Hex_To_U32(const char* text) {
  // Keeps the low 32 bits: "123456789" gives 0x23456789.
  return static_cast<uint32_t>(Hex_To_U64(text));
}

uint32_t Hex_Text_Value(const char* text) {
  return Hex_To_U32(text);
}

uint64_t Hex_To_U64(const char* text) {
  uint64_t value = 0;
  if (!text) return 0;
  for (; *text; ++text) {
    const int d = Hex_Digit(static_cast<unsigned char>(*text));
    if (d == 0xFF) break;
    value = (value << 4) | static_cast<uint64_t>(d);
  }
  return value;
}

int32_t Hex_Byte_Value(const char* text) {
  return static_cast<int32_t>(HexFixed(text, 2));
}
int32_t Hex_Word_Value(const char* text) {
  return static_cast<int32_t>(HexFixed(text, 4));
}
int32_t Hex_24_Value(const char* text) {
  return static_cast<int32_t>(HexFixed(text, 6));
}
int64_t Hex_Long_Value(const char* text) {
  return HexFixed(text, 8);
}

int32_t Text_To_Int(const char* text) {
  if (!text) return 0;
  // With 21 blanks before "0x10" one is left, the prefix test fails, and the decimal path reads
  // just the "0".
  for (int i = 0; i < 20 && IsBlankOrTab(*text); ++i) ++text;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    uint64_t value = 0;
    for (const char* p = text + 2; *p; ++p) {
      const int d = Hex_Digit(static_cast<unsigned char>(*p));
      if (d == 0xFF) break;
      value = (value << 4) | static_cast<uint64_t>(d);
      // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
      if (value > 0xFFFFFFFFu) {
        value = 0xFFFFFFFFu;
        break;
      }
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
  }
  while (IsCSpace(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  // Accumulates the magnitude, which can reach 2^31 for the negative limit.
  constexpr int64_t kMaxMagnitude = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    magnitude = magnitude * 10 + (*text - '0');
    // Clamping at every step keeps the next multiplication by 10 within 64 bits.
    if (magnitude > kMaxMagnitude) magnitude = kMaxMagnitude;
  }
  if (negative) return static_cast<int32_t>(-magnitude);
  // 2147483648 is reachable with a minus sign only; without one it becomes 2147483647.
  if (magnitude > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(magnitude);
}

int32_t Text_To_Int_Packed(const char* text) {
  if (!text) return 0;
  char packed[51];
  int n = 0;
  // The limit counts characters read, dropped blanks included, so the copy and its 0 fit in 51
  // bytes.
  for (int i = 0; i < 50 && text[i]; ++i) {
    if (!IsBlankOrTab(text[i])) packed[n++] = text[i];
  }
  packed[n] = 0;
  return Text_To_Int(packed);
}
