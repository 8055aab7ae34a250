// Hexadecimal and decimal number parsers for every text format of the
// system. All of them read C-locale digits only and never look past the
// terminating 0 of their text; a null text reads as an empty one.
#pragma once

#include <cstdint>

// 0..15 for '0'..'9', 'A'..'F', 'a'..'f'; 0xFF for any other character.
constexpr int Hex_Digit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0xFF;
}

// Hexadecimal digits up to the first other character; digits beyond the
// width shift the first ones out.
uint32_t Hex_To_U32(const char* text);
uint32_t Hex_Text_Value(const char* text);  // the same as Hex_To_U32
uint64_t Hex_To_U64(const char* text);

// Exactly 2, 4, 6 or 8 hexadecimal digits, high first; -1 when any of them
// is not a digit (a text that ends early included). The eight-digit form is
// 64 bits wide so that 0xFFFFFFFF stays apart from -1.
int32_t Hex_Byte_Value(const char* text);
int32_t Hex_Word_Value(const char* text);
int32_t Hex_24_Value(const char* text);
int64_t Hex_Long_Value(const char* text);

// A typed number: after up to 20 leading blanks and tabs, "0x" or "0X"
// selects hexadecimal, otherwise a decimal number with an optional sign is
// read (leading white space allowed, as the standard conversion does).
// The number ends at the first character that is not a digit; no digits
// give 0. Out of range values are clamped: decimal to INT32_MIN..INT32_MAX,
// hexadecimal to 0xFFFFFFFF. A hexadecimal value is returned as its 32-bit
// pattern, so 0xFFFFFFFF gives -1.
int32_t Text_To_Int(const char* text);

// The first 50 characters with every blank and tab removed, then as
// Text_To_Int ("0x 12 34" gives 0x1234).
int32_t Text_To_Int_Packed(const char* text);
