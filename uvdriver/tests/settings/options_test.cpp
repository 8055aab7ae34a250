// The option text the host keeps for the driver: the scan of
// "-V%d -C%d -A%d -S%d -O%d" over the defaults, what the settings mean at
// connect, and the text written back.
#include "uvdriver/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace uvdrv {
namespace {

struct OptionCase {
  const char* text;
  UvDriverSettings want;
  int32_t supplyMv;
  int32_t speedWord;
  const char* adapter;
};

TEST(OptionText, ScanOverTheDefaults) {
  const OptionCase cases[] = {
      // The defaults: 3.0 V from the adapter, fast, any adapter, download all.
      {"", {5, 0, 1, 20080000, 0x700}, 3000, 0, "*"},
      {nullptr, {5, 0, 1, 20080000, 0x700}, 3000, 0, "*"},
      // External supply, slow interface, only the adapter with that number.
      {"-V0 -C1 -A0 -S20123456 -O1792", {0, 1, 0, 20123456, 1792}, 0, 1, "20123456"},
      // A stored number of 20000000 or less means any adapter.
      {"-A0 -S20000000", {5, 0, 0, 20000000, 0x700}, 3000, 0, "*"},
      {"-A0 -S20000001", {5, 0, 0, 20000001, 0x700}, 3000, 0, "20000001"},
      // Out-of-range supply indexes are held to 0..8 when used.
      {"-V9", {9, 0, 1, 20080000, 0x700}, 3600, 0, "*"},
      {"-V-1", {-1, 0, 1, 20080000, 0x700}, 0, 0, "*"},
      {"-V1 -C2", {1, 2, 1, 20080000, 0x700}, 2200, 0, "*"},
      // Read as "%d" reads: blanks and a sign before the digits.
      {"-V 7 -S+20100001", {7, 0, 1, 20100001, 0x700}, 3400, 0, "*"},
      // No number, a lower-case letter or a number too long for 32 bits
      // leave the setting alone.
      {"-Vx -C -v3 -S99999999999", {5, 0, 1, 20080000, 0x700}, 3000, 0, "*"},
      {"-S-2147483648", {5, 0, 1, -2147483647 - 1, 0x700}, 3000, 0, "*"},
      // Letters anywhere, other characters skipped, no blanks needed.
      {"xx-O256yy-A0-V3-C1", {3, 1, 0, 20080000, 256}, 2600, 1, "20080000"},
      // A later value replaces an earlier one.
      {"-V2 -V4", {4, 0, 1, 20080000, 0x700}, 2800, 0, "*"},
      // A '-' right after the letter is the number's sign, not the next option.
      {"-S-V3", {3, 0, 1, 20080000, 0x700}, 2600, 0, "*"},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    const UvDriverSettings s = SettingsFromOptionText(c.text);
    EXPECT_EQ(s, c.want);
    EXPECT_EQ(SupplyMillivolts(s), c.supplyMv);
    EXPECT_EQ(SpeedWord(s), c.speedWord);
    EXPECT_EQ(AdapterText(s), c.adapter);
    // The text written back reads as the same settings.
    EXPECT_EQ(SettingsFromOptionText(OptionText(s).c_str()), s);
  }
}

TEST(OptionText, WrittenInTheFiveLetterForm) {
  EXPECT_EQ(OptionText(UvDriverSettings{}), "-V5 -C0 -A1 -S20080000 -O1792");
  EXPECT_EQ(OptionText({0, 1, 0, 20123456, 0x300}), "-V0 -C1 -A0 -S20123456 -O768");

  char field[64];
  std::memset(field, 'x', sizeof field);
  UvDriverSettings s;
  ReadOptionText("-V0 -C1 -A0 -S20123456 -O1792", &s);
  WriteOptionText(s, field, sizeof field);
  EXPECT_STREQ(field, "-V0 -C1 -A0 -S20123456 -O1792");

  // A field too small for the text is left as it was, never cut short.
  char small[12] = "-V3";
  WriteOptionText(s, small, sizeof small);
  EXPECT_STREQ(small, "-V3");
}

}  // namespace
}  // namespace uvdrv
