/*
 * Pins down how the number parsers treat bad, short and oversized text. The free-length hex
 * readers stop at the first character that is no digit and keep what they have, while the
 * fixed-length ones need all their digits and give -1 otherwise. Text_To_Int takes decimal or 0x
 * text and clamps it, and the packed form drops blanks first.
 */
#include <gtest/gtest.h>

#include <climits>

#include "engine/util/numbers.h"

namespace {

TEST(Numbers, HexDigit) {
  const char* digits = "0123456789ABCDEF";
  const char* lower = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(Hex_Digit(digits[i]), i);
    EXPECT_EQ(Hex_Digit(lower[i]), i);
  }
  // Several of these sit right beside the valid ranges in ASCII: '/' and ':' around the decimal
  // digits, '@' and 'G' around the capitals, '`' and 'g' around the small letters.
  const int others[] = {'g', 'G', 'x', ' ', 0, '/', ':', '@', '`', 0xFF};
  for (int c : others) EXPECT_EQ(Hex_Digit(c), 0xFF);
}

TEST(Numbers, FreeLengthHex) {
  struct Case {
    const char* text;
    uint32_t u32;
    uint64_t u64;
  };
  const Case cases[] = {
      {"12G4", 0x12, 0x12},
      {"ffFF", 0xFFFF, 0xFFFF},
      {"", 0, 0},
      {"0x12", 0, 0},  // stops at 'x'
      {"123456789", 0x23456789, 0x123456789},
      {"123456789ABCDEF012", 0xBCDEF012, 0x3456789ABCDEF012},  // overflow shifts out
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex_To_U32(c.text), c.u32) << c.text;
    EXPECT_EQ(Hex_Text_Value(c.text), c.u32) << c.text;
    EXPECT_EQ(Hex_To_U64(c.text), c.u64) << c.text;
  }
  EXPECT_EQ(Hex_To_U32(nullptr), 0u);
}

TEST(Numbers, FixedLengthHex) {
  EXPECT_EQ(Hex_Word_Value("12G4"), -1);
  EXPECT_EQ(Hex_Word_Value("1234"), 0x1234);
  EXPECT_EQ(Hex_Word_Value("12345"), 0x1234);
  EXPECT_EQ(Hex_Word_Value("123"), -1);  // ends early: no read past the end
  EXPECT_EQ(Hex_Byte_Value("fF"), 0xFF);
  EXPECT_EQ(Hex_Byte_Value("f"), -1);
  EXPECT_EQ(Hex_Byte_Value(""), -1);
  EXPECT_EQ(Hex_Byte_Value(" 1"), -1);
  EXPECT_EQ(Hex_24_Value("ABCDEF"), 0xABCDEF);
  EXPECT_EQ(Hex_24_Value("ABCDE"), -1);
  // The result must be wider than 32 bits, or this value could not be told from the failure value
  // -1.
  EXPECT_EQ(Hex_Long_Value("FFFFFFFF"), 0xFFFFFFFFll);
  EXPECT_EQ(Hex_Long_Value("0000001x"), -1);
  EXPECT_EQ(Hex_Long_Value(nullptr), -1);
}

TEST(Numbers, TextToInt) {
  struct Case {
    const char* text;
    int32_t want;
  };
  // Hex text fills the 32-bit pattern, so 0xFFFFFFFF reads as -1, while decimal text is clamped to
  // the signed range.
  const Case cases[] = {
      {"1234", 1234},
      {"  \t 42", 42},
      {"0x1F", 0x1F},
      {"0X1f", 0x1F},
      {"  0x1021", 0x1021},
      {"0x", 0},  // prefix alone
      {"0xG", 0},
      {"0x12G4", 0x12},
      {"-17", -17},
      {"+17", 17},
      {"12abc", 12},  // a number prefix
      {"abc", 0},
      {"", 0},
      {"- 5", 0},
      {"0xFFFFFFFF", -1},  // the 32-bit pattern
      {"0x80000000", INT32_MIN},
      {"0x123456789", -1},  // beyond 32 bits: clamped to 0xFFFFFFFF
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},  // clamped
      {"99999999999999999999999", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"-99999999999999999999999", INT32_MIN},
      {"0017", 17},                          // leading zeros are decimal
      {"                         0x10", 0},  // more than 20 blanks: no hex prefix
      {"                         15", 15},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text_To_Int(c.text), c.want) << '"' << c.text << '"';
  }
  EXPECT_EQ(Text_To_Int(nullptr), 0);
}

TEST(Numbers, TextToIntPacked) {
  EXPECT_EQ(Text_To_Int_Packed("0x 12 34"), 0x1234);
  EXPECT_EQ(Text_To_Int_Packed(" 1 0\t0 0"), 1000);
  // The blank goes before the sign is read, so this gives -5 where Text_To_Int gives 0.
  EXPECT_EQ(Text_To_Int_Packed("- 5"), -5);
  // Only the first 50 characters count.
  std::string text(49, ' ');
  // The 49 blanks use up 49 of the 50 characters, so '9' is the last one counted and '8' is
  // dropped.
  text += "98";
  EXPECT_EQ(Text_To_Int_Packed(text.c_str()), 9);
  EXPECT_EQ(Text_To_Int_Packed(nullptr), 0);
}

}  // namespace
