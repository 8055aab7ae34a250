#include "engine/checksum/checksum_banks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/setup/setup_keys.h"

namespace {

constexpr int32_t kTop = 0x3FFFF;
constexpr int32_t kDigits = 0x100;  // where "123456789" lies in the test image

struct Bank {
  int32_t enable, start, end, result;
};

// The checksum settings of one case; unlisted banks stay disabled.
struct Settings {
  int32_t type = 0, init = 0, invert = 0, overwrite = 0;
  uint32_t poly = 0;
  std::vector<Bank> banks;
};

void Apply(const Settings& s) {
  int32_t* enables[] = {&g_setup.CS1_Enable, &g_setup.CS2_Enable, &g_setup.CS3_Enable,
                        &g_setup.CS4_Enable};
  int32_t* starts[] = {&g_setup.CS1_StartAddress, &g_setup.CS2_StartAddress,
                       &g_setup.CS3_StartAddress, &g_setup.CS4_StartAddress};
  int32_t* ends[] = {&g_setup.CS1_EndAddress, &g_setup.CS2_EndAddress, &g_setup.CS3_EndAddress,
                     &g_setup.CS4_EndAddress};
  int32_t* results[] = {&g_setup.CS1_ResultAddress, &g_setup.CS2_ResultAddress,
                        &g_setup.CS3_ResultAddress, &g_setup.CS4_ResultAddress};
  for (size_t n = 0; n < 4; ++n) {
    const Bank b = n < s.banks.size() ? s.banks[n] : Bank{0, 0, 0, 0};
    *enables[n] = b.enable;
    *starts[n] = b.start;
    *ends[n] = b.end;
    *results[n] = b.result;
  }
  g_setup.CS_type_index = s.type;
  g_setup.CS_Init_index = s.init;
  g_setup.CS_Result_index = s.invert;
  g_setup.CS_code_overwrite_en = s.overwrite;
  g_setup.CS_Polynominal = static_cast<int32_t>(s.poly);
}

// A whole code image, exactly 256 KB so that the sanitizer sees any read
// past it: erased bytes with the nine digits at kDigits.
std::vector<uint8_t> DigitImage(const char* text = "123456789") {
  std::vector<uint8_t> image(kTop + 1, 0xFF);
  std::memcpy(image.data() + kDigits, text, std::strlen(text));
  return image;
}

// Select, feed the whole image, finish: what the code image does.
void Compute(const Settings& s, const std::vector<uint8_t>& image) {
  Apply(s);
  Checksum_Select_Algorithm();
  EXPECT_EQ(Checksum_Feed(0, kTop, image.data()), 1);
  Checksum_Finish();
}

class ChecksumBanks : public ::testing::Test {
 protected:
  void TearDown() override {
    Setup_Reset_Defaults();
    // The banks back as the default setup sets them up (all off): a bank
    // left on would place its result into the next test's write image.
    Checksum_Select_Algorithm();
  }
};

TEST_F(ChecksumBanks, StandardCheckValuesAndHandSums) {
  const Bank digits{1, kDigits, kDigits + 8, 0};
  struct Case {
    const char* what;
    Settings s;
    uint32_t want;
  };
  const Case cases[] = {
      {"CRC-16 0x11021, init ones", {5, 1, 0, 0, 0, {digits}}, 0x29B1},
      {"CRC-16 own poly 0x8005, init 0", {6, 0, 0, 0, 0x8005, {digits}}, 0xFEE8},
      {"CRC-16 own poly 0x1021 in a 32-bit key", {6, 1, 0, 0, 0xABCD1021, {digits}}, 0x29B1},
      {"CRC-32, init ones, inverted", {7, 1, 1, 0, 0, {digits}}, 0xCBF43926},
      {"CRC-32, init ones, as is", {7, 1, 0, 0, 0, {digits}}, 0x340BC6D9},
      {"CRC-32 own poly 0x04C11DB7", {8, 1, 1, 0, 0x04C11DB7, {digits}}, 0xCBF43926},
      {"CRC-32 own poly 0x1EDC6F41", {8, 1, 1, 0, 0x1EDC6F41, {digits}}, 0xE3069283},
      // A user polynomial of 0 stands for the standard one.
      {"CRC-16 own poly 0", {6, 1, 0, 0, 0, {digits}}, 0x29B1},
      {"CRC-16 own poly 0x10000", {6, 1, 0, 0, 0x10000, {digits}}, 0x29B1},
      {"CRC-32 own poly 0", {8, 1, 1, 0, 0, {digits}}, 0xCBF43926},
      // 0x31 + ... + 0x39 = 0x1DD
      {"sum 8/16", {1, 0, 0, 0, 0, {digits}}, 0x01DD},
      {"sum 8/32", {2, 0, 0, 0, 0, {digits}}, 0x01DD},
      {"sum 8/16, init ones", {1, 1, 0, 0, 0, {digits}}, 0x01DC},  // 0xFFFF + 0x1DD
      {"sum 8/32, init ones", {2, 1, 0, 0, 0, {digits}}, 0x1DC},   // wraps in 32 bits
      {"sum 8/16, inverted", {1, 0, 1, 0, 0, {digits}}, 0xFE22},
      {"sum 8/32, inverted", {2, 0, 1, 0, 0, {digits}}, 0xFFFFFE22},
      {"sum 8/32, init start", {2, 2, 0, 0, 0, {digits}}, 0x100 + 0x1DD},
      // Words 0x3231 0x3433 0x3635 0x3837 0xFF39 over ten bytes.
      {"sum 16/16", {3, 0, 0, 0, 0, {{1, kDigits, kDigits + 9, 0}}}, 0xD409},
      {"sum 16/32", {4, 0, 0, 0, 0, {{1, kDigits, kDigits + 9, 0}}}, 0x1D409},
  };
  const std::vector<uint8_t> image = DigitImage();
  for (const Case& c : cases) {
    Compute(c.s, image);
    EXPECT_EQ(g_checksumBanks[0].status, kChecksumDone) << c.what;
    EXPECT_EQ(g_checksumBanks[0].result, c.want)
        << c.what << std::hex << " got 0x" << g_checksumBanks[0].result;
    EXPECT_EQ(g_checksumBanks[0].byteCount, c.s.banks[0].end - c.s.banks[0].start + 1);
  }
}

TEST_F(ChecksumBanks, FeedingInPiecesGivesTheSameResult) {
  const std::vector<uint8_t> image = DigitImage();
  const Settings s{7, 1, 1, 0, 0, {{1, kDigits, kDigits + 8, 0}, {1, kDigits + 4, kDigits + 8, 0}}};
  Apply(s);
  Checksum_Select_Algorithm();
  ASSERT_EQ(Checksum_Feed(0, kDigits + 5, image.data()), 1);
  ASSERT_EQ(Checksum_Feed(kDigits + 6, kTop, image.data() + kDigits + 6), 1);
  Checksum_Finish();
  EXPECT_EQ(g_checksumBanks[0].status, kChecksumDone);
  EXPECT_EQ(g_checksumBanks[0].result, 0xCBF43926u);
  EXPECT_EQ(g_checksumBanks[1].status, kChecksumDone);  // "56789"
  std::vector<uint8_t> five = DigitImage();
  std::memcpy(five.data(), "56789", 5);
  Compute({7, 1, 1, 0, 0, {{1, 0, 4, 0}}}, five);
  const uint32_t crcOfTail = g_checksumBanks[0].result;
  Apply(s);
  Checksum_Select_Algorithm();
  ASSERT_EQ(Checksum_Feed(0, kDigits + 5, image.data()), 1);
  ASSERT_EQ(Checksum_Feed(kDigits + 6, kTop, image.data() + kDigits + 6), 1);
  Checksum_Finish();
  EXPECT_EQ(g_checksumBanks[1].result, crcOfTail);
}

TEST_F(ChecksumBanks, StatusAndReportText) {
  const std::vector<uint8_t> image = DigitImage();
  // Bank 1 done (16-bit), bank 2 odd 16-bit range: one byte past its end,
  // bank 3 start above end: one word at its start, bank 4 disabled.
  Compute({3,
           0,
           0,
           0,
           0,
           {{1, kDigits, kDigits + 9, 0},
            {1, kDigits, kDigits + 8, 0},
            {3, 0x2000, 0x1000, 0},
            {2, 0, 0xFF, 0}}},
          image);
  EXPECT_EQ(g_checksumBanks[0].status, kChecksumDone);
  EXPECT_EQ(g_checksumBanks[1].status, kChecksumOverload);
  EXPECT_EQ(g_checksumBanks[1].byteCount, 10);
  EXPECT_EQ(g_checksumBanks[2].status, kChecksumOverload);
  EXPECT_EQ(g_checksumBanks[2].byteCount, 2);
  EXPECT_EQ(g_checksumBanks[3].status, kChecksumOff);
  EXPECT_EQ(g_checksumBanks[3].result, 0u);
  std::string text = "before\r\n";
  EXPECT_TRUE(Checksum_Report_Text(text));
  EXPECT_EQ(text,
            "before\r\n"
            "-- CS1 = 0xD409\r\n"
            "-- CS2  overload error\r\n"
            "-- CS3  overload error\r\n");

  // 32-bit results and a bank that was not fed to its end.
  Apply({2, 0, 0, 0, 0, {{0, 0, 0, 0}, {1, kDigits, kDigits + 8, 0}, {1, 0x100, 0x1FF, 0}}});
  Checksum_Select_Algorithm();
  EXPECT_EQ(g_checksumBanks[1].status, kChecksumRunning);
  ASSERT_EQ(Checksum_Feed(0, 0x10F, image.data()), 1);
  Checksum_Finish();
  EXPECT_EQ(g_checksumBanks[2].status, kChecksumPending);
  text.clear();
  EXPECT_TRUE(Checksum_Report_Text(text));
  EXPECT_EQ(text, "-- CS2 = 0x000001DD\r\n-- CS3  pending error\r\n");

  Compute({2, 0, 0, 0, 0, {}}, image);
  text.clear();
  EXPECT_FALSE(Checksum_Report_Text(text));
  EXPECT_EQ(text, "");
}

TEST_F(ChecksumBanks, UnusableAlgorithmsAndRanges) {
  const std::vector<uint8_t> image = DigitImage();
  for (int32_t type : {0, 9, 12, -1}) {
    Apply({type, 1, 0, 0, 0, {{1, kDigits, kDigits + 8, 0}}});
    Checksum_Select_Algorithm();
    EXPECT_EQ(g_checksumBanks[0].status, kChecksumRunning) << type;
    EXPECT_EQ(Checksum_Feed(0, kTop, image.data()), 0) << type;
    Checksum_Finish();
    EXPECT_EQ(g_checksumBanks[0].status, kChecksumPending) << type;
  }
  Apply({2, 0, 0, 0, 0, {{1, kDigits, kDigits + 8, 0}}});
  Checksum_Select_Algorithm();
  EXPECT_EQ(Checksum_Feed(5, 5, image.data()), 0);
  EXPECT_EQ(Checksum_Feed(6, 5, image.data()), 0);
}

TEST_F(ChecksumBanks, WordAtTheImageEndStaysInside) {
  // A 16-bit bank over the last byte only: the word's high byte lies past
  // the image and reads as erased; the bank reports the overload.
  std::vector<uint8_t> image(kTop + 1, 0xFF);
  image[kTop] = 0x12;
  Compute({4, 0, 0, 0, 0, {{1, kTop, kTop, 0}, {1, kTop - 1, kTop, 0}}}, image);
  EXPECT_EQ(g_checksumBanks[0].status, kChecksumOverload);
  EXPECT_EQ(g_checksumBanks[1].status, kChecksumDone);
  EXPECT_EQ(g_checksumBanks[1].result, 0x12FFu);
  // The same when the data given ends earlier than the image.
  Apply({4, 0, 0, 0, 0, {{1, 0x10, 0x20, 0}}});
  Checksum_Select_Algorithm();
  std::vector<uint8_t> piece(0x11, 0x01);
  ASSERT_EQ(Checksum_Feed(0x10, 0x20, piece.data()), 1);
  Checksum_Finish();
  EXPECT_EQ(g_checksumBanks[0].status, kChecksumOverload);
  EXPECT_EQ(g_checksumBanks[0].result, 8 * 0x0101u + 0xFF01u);
}

TEST_F(ChecksumBanks, PlacingResults) {
  const std::vector<uint8_t> image = DigitImage();
  std::vector<uint8_t> data(kTop + 1, 0xFF), flags(kTop + 1, 0);
  auto reset = [&] {
    std::fill(data.begin(), data.end(), 0xFF);
    std::fill(flags.begin(), flags.end(), 0);
    flags[0x500] = 1;  // code at 0x500
    data[0x500] = 0x55;
  };
  // Bank 1 saved at 0x400, bank 2 computed only, bank 3 saved at the flash's
  // last four bytes.
  const Settings s{7,
                   1,
                   1,
                   0,
                   0,
                   {{3, kDigits, kDigits + 8, 0x400},
                    {1, kDigits, kDigits + 8, 0x600},
                    {3, kDigits, kDigits + 8, kTop - 3}}};
  Compute(s, image);
  reset();
  EXPECT_TRUE(Checksum_Place_Results(1, 0, kTop, data.data(), flags.data()));
  const uint8_t le[] = {0x26, 0x39, 0xF4, 0xCB};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(data[0x400 + i], le[i]);
    EXPECT_EQ(flags[0x400 + i], 1);
    EXPECT_EQ(data[kTop - 3 + i], le[i]);
    EXPECT_EQ(flags[kTop - 3 + i], 1);
    EXPECT_EQ(flags[0x600 + i], 0);
  }
  EXPECT_EQ(flags[0x404], 0);

  // Only checking: nothing is stored.
  reset();
  EXPECT_TRUE(Checksum_Place_Results(0, 0, kTop, data.data(), flags.data()));
  EXPECT_EQ(flags[0x400], 0);
  EXPECT_EQ(data[0x400], 0xFF);

  // A result over code: refused without overwrite, and no later bank is
  // written either.
  Settings over = s;
  over.banks[0].result = 0x4FE;
  Compute(over, image);
  reset();
  EXPECT_FALSE(Checksum_Place_Results(1, 0, kTop, data.data(), flags.data()));
  EXPECT_EQ(data[0x500], 0x55);
  EXPECT_EQ(flags[0x4FE], 0);
  EXPECT_EQ(flags[kTop], 0);
  over.overwrite = 1;
  Compute(over, image);
  reset();
  EXPECT_TRUE(Checksum_Place_Results(1, 0, kTop, data.data(), flags.data()));
  EXPECT_EQ(data[0x4FE], 0x26);
  EXPECT_EQ(data[0x500], 0xF4);
  EXPECT_EQ(data[kTop], 0xCB);

  // 16-bit results take two bytes; results outside [first, last] are skipped.
  Compute({5, 1, 0, 0, 0, {{3, kDigits, kDigits + 8, 0x20}, {3, kDigits, kDigits + 8, 0x7FFF}}},
          image);
  reset();
  EXPECT_TRUE(
      Checksum_Place_Results(1, 0x1000, 0x7FFF, data.data() + 0x1000, flags.data() + 0x1000));
  EXPECT_EQ(flags[0x20], 0);
  EXPECT_EQ(flags[0x7FFF], 0);
  reset();
  EXPECT_TRUE(Checksum_Place_Results(1, 0, kTop, data.data(), flags.data()));
  EXPECT_EQ(data[0x20], 0xB1);
  EXPECT_EQ(data[0x21], 0x29);
  EXPECT_EQ(flags[0x22], 0);
  EXPECT_EQ(data[0x7FFF], 0xB1);
  EXPECT_EQ(data[0x8000], 0x29);
}

}  // namespace
