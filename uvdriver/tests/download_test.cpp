// The flash download through AG_Init 0x0313 and 0x0314: progress, texts,
// the download flags and a verify that reads the flash back.
#include <vector>

#include "uvdriver/tests/uv_fixture.h"

namespace {

using Segments = std::vector<std::pair<uint32_t, std::vector<uint8_t>>>;

// Byte i is seed + 13 * i cut to eight bits. As 13 is odd, 256 bytes in a row are all different,
// so data shifted by a few bytes does not compare equal.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 13);
  return bytes;
}

// 0x100 and 0x300 bytes make 1024 in all, with a gap between the two. The byte counts and
// percentages expected below follow from these sizes.
Segments TwoSegments() {
  return {{Code(0x0000), Pattern(0x100, 1)}, {Code(0x1000), Pattern(0x300, 7)}};
}

std::vector<int> Positions(const std::vector<uvharness::ProgressEvent>& events,
                           const std::string& title) {
  std::vector<int> positions;
  for (const auto& e : events) {
    // Start and end events and those of the other phase are left out; the rest keep their order.
    if (e.operation == UV_PROGRESS_SET && e.title == title) positions.push_back(e.position);
  }
  return positions;
}

class UvDownload : public UvBench {
 protected:
  // The host changes the options between sessions: EnumUv351 again.
  void Options(const char* text) {
    // The record is what enumUv is handed, so the text has to be in it before the call.
    std::snprintf(Host().Record().optionText, sizeof Host().Record().optionText, "%s", text);
    Host().Fn().enumUv(&Host().Record(), UV_ENUM_TYPE);
  }
};

TEST_F(UvDownload, ProgressAndTextsOfTwoSegments) {
  sim::cc::CcChip& chip = AddChip();
  ASSERT_EQ(Start(""), 0);
  Host().SetSegments(TwoSegments());
  EXPECT_EQ(Host().Download(), 0);
  EXPECT_EQ(
      Host().Outputs(),
      (std::vector<std::string>{"Flash Erase Done.\n", "Flash Write Done: 1024 bytes programmed.\n",
                                "Flash Verify Done: 1024 bytes verified.\n"}));
  for (const auto& n : Host().Notes()) EXPECT_EQ(n.value, UV_NOTE_FLASH_OUTPUT);
  // After the first segment 256 of 1024 bytes are done, which is 25 percent, and after the second
  // 100. One more 100 ends the phase.
  EXPECT_EQ(Positions(Host().Progress(), "Loading..."), (std::vector<int>{25, 100, 100}));
  EXPECT_EQ(Positions(Host().Progress(), "Verifying..."), (std::vector<int>{25, 100, 100}));
  EXPECT_EQ(Host().Progress().back().operation, UV_PROGRESS_END);
  for (const auto& [address, bytes] : TwoSegments()) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      // The mask takes off the memory space that Code() puts in the upper bits and leaves an index
      // into the flash array.
      ASSERT_EQ(chip.Flash().main[(address & 0xFFFFFF) + i], bytes[i]) << i;
    }
  }
}

TEST_F(UvDownload, VerifyFindsAStuckBit) {
  sim::cc::ChipFaults faults;
  faults.stuck.push_back({0x1005, 0x01, 0x00});
  AddChip("CC2530F256", faults);
  ASSERT_EQ(Start(""), 0);
  Segments segments = TwoSegments();
  // Offset 5 of the second segment is address 0x1005, where the fault sits. The pattern has 7 + 5
  // * 13 = 0x48 there, with bit 0 already clear; 0x5B has it set, so the byte read back differs.
  segments[1].second[5] = 0x5B;
  Host().SetSegments(segments);
  EXPECT_EQ(Host().Download(), 1);
  const std::vector<std::string> out = Host().Outputs();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), "*** Error: Flash Verify Failed at 1005\n");
  EXPECT_EQ(Host().Progress().back().operation, UV_PROGRESS_END);
}

TEST_F(UvDownload, FlagsChooseTheSteps) {
  sim::cc::CcChip& chip = AddChip();
  // 768 is 0x300: 0x100 for erase and 0x200 for program, without the 0x400 for verify.
  ASSERT_EQ(Start("-O768"), 0);  // erase and program
  Host().SetSegments(TwoSegments());
  EXPECT_EQ(Host().Download(), 0);
  EXPECT_EQ(Host().Outputs(),
            (std::vector<std::string>{"Flash Erase Done.\n",
                                      "Flash Write Done: 1024 bytes programmed.\n"}));
  EXPECT_TRUE(Positions(Host().Progress(), "Verifying...").empty());

  // Verify alone reads the flash: what was programmed passes...
  Options("-O1024");
  Host().ClearRecords();
  EXPECT_EQ(Host().Download(), 0);
  EXPECT_EQ(Host().Outputs(),
            std::vector<std::string>{"Flash Verify Done: 1024 bytes verified.\n"});
  // ...and other bytes do not.
  Segments other = TwoSegments();
  other[0].second[0x10] ^= 0xFF;
  Host().SetSegments(other);
  Host().ClearRecords();
  EXPECT_EQ(Host().Download(), 1);
  EXPECT_EQ(Host().Outputs(), std::vector<std::string>{"*** Error: Flash Verify Failed at 0010\n"});
  // A verify alone leaves the programmed byte in place, here 1 + 16 * 13 = 209.
  EXPECT_EQ(chip.Flash().main[0x10], Pattern(0x100, 1)[0x10]);
}

TEST_F(UvDownload, ASegmentPastTheFlashEndFailsTheWrite) {
  sim::cc::CcChip& chip = AddChip();
  ASSERT_EQ(Start(""), 0);
  // The second segment would end at 0x40040, 0x40 bytes past the flash end at 0x40000. None of it
  // may be written, not even the half that fits, while the segment before it stays programmed.
  Host().SetSegments({{Code(0x0000), Pattern(0x40, 3)}, {Code(0x3FFC0), Pattern(0x80, 5)}});
  EXPECT_EQ(Host().Download(), 1);
  EXPECT_EQ(Host().Outputs().back(), "*** Error: Flash Write Failed at 3FFC0\n");
  EXPECT_EQ(Host().Progress().back().operation, UV_PROGRESS_END);
  EXPECT_EQ(chip.Flash().main[0x00], Pattern(0x40, 3)[0]);
  EXPECT_EQ(chip.Flash().main[0x3FFC0], 0xFF);
}

TEST_F(UvDownload, ATotalOfZeroShowsAFullBar) {
  AddChip();
  ASSERT_EQ(Start("-O512"), 0);  // program only
  // The second argument gives a total of 0 although 0x40 bytes follow. No percentage can be
  // divided out of that, so the bar has to go straight to 100.
  Host().SetSegments({{Code(0x0000), Pattern(0x40, 3)}}, 0);
  EXPECT_EQ(Host().Download(), 0);
  EXPECT_EQ(Positions(Host().Progress(), "Loading..."), (std::vector<int>{100, 100}));
}

TEST_F(UvDownload, EraseForgetsCachedCode) {
  sim::cc::CcChip& chip = AddChip();
  ASSERT_EQ(Start("-O1796"), 0);  // CODE cached, erase, program, verify
  const uint8_t value = 0x12;
  UvAddressCell cell{0x0100, 0};
  ASSERT_EQ(Host().Fn().memAcc(UV_MEM_WRITE_CODE, const_cast<uint8_t*>(&value), &cell, 1), 0);
  EXPECT_EQ(chip.Flash().main[0x100], 0x12);
  EXPECT_EQ(ReadByte(Code(0x0100)), 0x12);
  // The new segment covers 0x00 to 0x0F only, so 0x100 is erased and not programmed again. A
  // cached copy that outlived the erase would still answer 0x12.
  Host().SetSegments({{Code(0x0000), Pattern(0x10, 3)}});
  EXPECT_EQ(Host().Download(), 0);
  EXPECT_EQ(chip.Flash().main[0x100], 0xFF);
  EXPECT_EQ(ReadByte(Code(0x0100)), 0xFF);
}

TEST_F(UvDownload, ConnectFailsWhenTheEraseDoesNotEnd) {
  sim::cc::ChipFaults faults;
  faults.eraseSlowdown = 100.0;
  AddChip("CC2530F256", faults);
  EXPECT_EQ(Start(""), 1);
  // A connect that succeeds sends a host command and hands over the register view; a failed one
  // must do neither.
  EXPECT_TRUE(Host().Commands().empty());
  EXPECT_EQ(Host().RegisterView(), nullptr);
}

}  // namespace
