// The gang engine end to end on the bench: six chips behind one gang
// adapter, programmed, checked and read through the link as a run does.
#include "gang/engine/tests/gang_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ccdebug/debug.h"
#include "engine/code/code_file.h"
#include "engine/target/loops.h"

namespace {

using gangtest::Targets;

// Takes six simulated chips through a whole run: connect, erase, program, three kinds of
// verification, read back, and a last comparison with the flash files saved when the bench closes.
// A second test covers erase and blank check alone. Both rely on Start to select the gang program
// edition and the device before Tgt_Connect, and they judge results per target through the arrays
// in g_gangState as well as by return value.
struct SixParts {
  const char* chip;
  const char* device;
};

class SixChips : public gangtest::GangBench, public ::testing::WithParamInterface<SixParts> {};

TEST_P(SixChips, ProgramsAndChecksEveryTarget) {
  // The code comes from a file, and each chip's flash is saved to one.
  const std::filesystem::path folder =
      std::filesystem::path(YQD_BINARY_DIR) / "scratch" / "gang_saves" / GetParam().chip;
  std::filesystem::create_directories(folder);
  std::vector<std::string> saves(6);
  for (int p = 1; p <= 6; ++p) {
    const auto path = folder / ("target" + std::to_string(p) + ".hex");
    // A file left by an earlier run must not stand in for the one this run saves.
    std::filesystem::remove(path);
    saves[p - 1] = "save=" + path.string();
  }
  Start(Targets(6, GetParam().chip, saves), GetParam().device);
  ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
  EXPECT_EQ(g_targetLineBits.activeMask, 0x3F);
  for (int t = 0; t < kGangTargets; ++t) {
    EXPECT_EQ(g_gangState.present[t], 1) << t;
    EXPECT_EQ(g_gangRun.clockValid[t], 1) << t;
  }
  // Programming flash can only clear bits, so with all bytes at 0x00 the image comes out right
  // only if the erase really ran.
  for (int p = 1; p <= 6; ++p) std::fill(Flash(p).begin(), Flash(p).end(), 0x00);
  // Mode 1 is the full erase in the edition that Start selects; Program reads this setting through
  // Tgt_Erase_Pages.
  g_setup.FlashEraseModeIndex = 1;
  LoadRandomCodeImage(0.3, 11, 300);
  const std::string codeFile = (folder / "code.hex").string();
  // Writing the random image out and reading it in again means the programmed bytes have passed
  // through the file code.
  ASSERT_EQ(Code_Write_Main_File(3, codeFile.c_str()), 1);
  ASSERT_EQ(Code_Read_File(kImageMain, 3, codeFile.c_str(), "code.hex"), 1);
  ASSERT_EQ(Program(), 1);
  for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(g_gangState.program[t], 1) << t;
  for (int p = 1; p <= 6; ++p) {
    SCOPED_TRACE(p);
    ExpectFlashIsWriteImage(Flash(p));
  }
  EXPECT_EQ(Tgt_Verify_Checksum(kGangAccess), 1);
  for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(g_gangState.verify[t], 1) << t;
  ASSERT_EQ(Code_Word_Sum_Verify_Mask(), 1);
  for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(g_gangTargetSums[t], g_code.expectedSum) << t;
  EXPECT_EQ(Tgt_Verify_Read_Back(0, g_flashEnd + 1, kGangAccess), 1);
  for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(g_gangState.verify[t], 1) << t;
  // Clearing first ensures that the bytes compared below come from this read and not from the
  // verification before it.
  Gang_Clear_Read_Back();
  Code_Build_Read_Mask(1);
  ASSERT_EQ(Tgt_Read_Range(0, g_flashEnd + 1, kGangAccess), 1);
  for (int t = 0; t < kGangTargets; ++t) {
    for (int32_t a = 0; a <= g_flashEnd; ++a)
      ASSERT_EQ(g_gangReadBack[Gang_Index(a, t)], Flash(t + 1)[a]) << t << " at " << a;
  }
  // The bench saves each chip's flash when it goes; each equals the file.
  const int32_t flashEnd = g_flashEnd;
  // The saved files exist only once the bench is dropped, so this comes before they are read.
  Stop();
  for (int p = 1; p <= 6; ++p) {
    SCOPED_TRACE(p);
    const std::string saved = (folder / ("target" + std::to_string(p) + ".hex")).string();
    // Loading into the slave image leaves the main image intact as the reference.
    ASSERT_EQ(Code_Read_File(kImageSlave, 3, saved.c_str(), "saved.hex"), 1);
    for (int32_t a = 0; a <= flashEnd; ++a) {
      // Addresses the image does not define were erased and never programmed, so they must read
      // 0xFF.
      const uint8_t want = g_code.image.defined[a] ? g_code.image.data[a] : 0xFF;
      ASSERT_EQ(g_code.slaveImage.data[a], want) << "at " << a;
    }
  }
}

TEST_P(SixChips, ErasesAndFindsEveryTargetBlank) {
  Start(Targets(6, GetParam().chip), GetParam().device);
  ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
  ASSERT_EQ(Tgt_Erase_All(kGangAccess), 1);
  for (int p = 1; p <= 6; ++p)
    EXPECT_TRUE(std::all_of(Flash(p).begin(), Flash(p).end(), [](uint8_t b) { return b == 0xFF; }));
  Code_Build_Page_Table();
  EXPECT_EQ(Tgt_Blank_Check_All(kGangAccess), 1);
  for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(g_gangState.blank[t], 1) << t;
}

INSTANTIATE_TEST_SUITE_P(Gang, SixChips,
                         ::testing::Values(SixParts{"CC2530F256", "CC2530F256"},
                                           SixParts{"CC2430F128", "CC2430F128"}),
                         [](const auto& info) { return std::string(info.param.chip); });

}  // namespace
