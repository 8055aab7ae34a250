// AUTO PROGRAM over six targets on the simulated gang bench: every target
// passing, a debug-locked target, disabled targets, a stuck bit in either
// verify mode, the lock step failing on one target, and the checks that
// end a start before anything reaches the targets.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/adapter/adapter.h"
#include "gang/app/gang_edition.h"
#include "gang/app/gang_run.h"
#include "gang/app/gang_serial.h"
#include "gang/engine/tests/gang_bench.h"
#include "gang/tests/gang_run_bench.h"
#include "platform/ui/headless.h"
#include "programmer/run/frame.h"
#include "programmer/edition/report.h"
#include "programmer/serial/serial_number.h"
#include "programmer/edition/text_printf.h"

namespace gang {
namespace {

using gangtest::Targets;

// Fixture for the tests that drive run_ directly, with no window: each sets up the bench, runs
// AutoProgram or single steps, then checks lamps, flash and the global run state.
class GangAutoProgram : public testing::GangRunBench {
 protected:
  // Settings a test wants to differ from Connect and Code, such as the erase mode, verify mode or
  // adapter type, must be changed after this call, because it overwrites them.
  void Begin(const std::vector<std::string>& extra = {}, TargetMask enabled = kAllTargets) {
    Connect(extra, "CC2530F256", enabled);
    Code();
  }
  // Targets count from 1 and a row's lamps have consecutive ids starting at the row's own, so
  // target 3 is found at row + 2.
  int Lamp(int row, int target) const { return run_.lamps.wanted[row + target - 1]; }
};

// Code placed wholly beyond the chips' flash (a 32-kB chip, code from
// 0x10000): AUTO PROGRAM fails before the erase, and every chip keeps what
// it held.
TEST_F(GangAutoProgram, AnImageWithNoByteInTheFlashFailsBeforeTheErase) {
  // The bench is built by hand here because Begin would load a random image, while this test needs
  // code that lies only above 0x7FFF, the last address of a 32-kB flash.
  Gang_Edition_Install();
  Start(Targets(6, "CC2530F32"), "CC2530F32");
  std::memcpy(g_link.rememberedSerialText, g_link.serialText, sizeof g_link.serialText);
  g_adapterType = 8;
  g_setup.PowerFromPODEnable = 1;
  g_setup.Vcc_in_mV = 3300;
  g_setup.FlashEraseModeIndex = 1;
  Code_Clear_Main_Image();
  for (int32_t a = 0x10000; a < 0x10400; ++a) {
    Code_Image_Put(g_code.image, a, static_cast<uint8_t>(a));
  }
  g_code.loaded = 1;
  // The first half of each flash (the lock page at its end left alone).
  for (int t = 1; t <= 6; ++t) std::fill(Flash(t).begin(), Flash(t).begin() + 0x4000, 0x3C);
  // Besides the result, the report must name the reason and lack any erase line, and the 0x3C
  // filler must survive; together these show the run ended before the erase.
  EXPECT_NE(run_.AutoProgram(), 1);
  EXPECT_NE(run_.report.find("ERROR!! No byte of the code"), std::string::npos) << run_.report;
  EXPECT_EQ(run_.report.find("Erasing"), std::string::npos) << run_.report;
  for (int t = 1; t <= 6; ++t) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(std::all_of(Flash(t).begin(), Flash(t).begin() + 0x4000,
                            [](uint8_t b) { return b == 0x3C; }));
  }
  EXPECT_EQ(programmer::g_codeValid.load(), 0);
}

TEST_F(GangAutoProgram, SixTargetsPass) {
  Begin();
  EXPECT_EQ(run_.AutoProgram(), 1) << run_.report;
  // AutoProgram returns 1 for a passed run, while overall counts the targets that passed.
  EXPECT_EQ(run_.overall, 6);
  EXPECT_EQ(run_.lamps.wanted[0], ids::kBannerPass);
  EXPECT_EQ(programmer::g_codeValid.load(), 1);
  for (int t = 1; t <= 6; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(Lamp(ids::kRowOverAll, t), ids::kPicPassed);
    EXPECT_EQ(Lamp(ids::kRowConnect, t), ids::kPicPassed);
    EXPECT_EQ(Lamp(ids::kRowProgramVerify, t), ids::kPicPassed);
    EXPECT_EQ(Lamp(ids::kRowLock, t), ids::kPicOff);
    ExpectFlashIsWriteImage(Flash(t));
  }
}

TEST_F(GangAutoProgram, ALockedTargetIsLeftOutAndShowsNoEntry) {
  g_setup.UnblockDebugEn = 0;
  // The list is indexed by port - 1, so the third entry puts the fault on target 3, which is
  // g_gangState.overall[2] below.
  Begin({"", "", "faults=locked"});
  // One target that cannot be entered does not fail the gang: the run still returns 1 and shows
  // the pass banner, and only the count drops to 5.
  EXPECT_EQ(run_.AutoProgram(), 1) << run_.report;
  EXPECT_EQ(run_.lamps.wanted[0], ids::kBannerPass);
  EXPECT_EQ(Lamp(ids::kRowConnect, 3), ids::kPicLocked);
  EXPECT_EQ(g_gangState.overall[2], 0);
  EXPECT_EQ(run_.overall, 5);
  EXPECT_EQ(Lamp(ids::kRowOverAll, 3), ids::kPicFailed);
}

TEST_F(GangAutoProgram, DisabledTargetsAreNeitherTouchedNorCounted) {
  // Bit t - 1 selects target t, so clearing 0x02 and 0x10 leaves 0x2D: targets 1, 3, 4 and 6.
  Begin({}, 0x3F & ~0x02 & ~0x10);
  std::vector<uint8_t> before2 = Flash(2), before5 = Flash(5);
  EXPECT_EQ(run_.AutoProgram(), 1) << run_.report;
  EXPECT_EQ(g_targetLineBits.activeMask, 0x2E);
  EXPECT_EQ(run_.overall, 4);
  for (int t : {2, 5}) {
    // A disabled target holds 2, distinct from 0 for failed and 1 for passed, so it cannot be
    // mistaken for a failure.
    EXPECT_EQ(g_gangState.overall[t - 1], 2) << t;
    for (int row : {ids::kRowOverAll, ids::kRowConnect, ids::kRowEraseBlank, ids::kRowProgramVerify,
                    ids::kRowLock}) {
      EXPECT_EQ(Lamp(row, t), ids::kPicOff) << t << " row " << row;
    }
  }
  EXPECT_EQ(Flash(2), before2);
  EXPECT_EQ(Flash(5), before5);
}

// The parameter is the VerifyModeIndex the run uses.
class StuckBit : public GangAutoProgram, public ::testing::WithParamInterface<int32_t> {};

TEST_P(StuckBit, FailsTargetFourAloneInEitherVerifyMode) {
  // On target 4, bit 0 of the byte at 0x100 always reads 0.
  Begin({"", "", "", "stuck=0x100:0x01:0x00"});
  g_setup.VerifyModeIndex = GetParam();
  // The stuck bit also fails the blank check, which would end the chain
  // for the gang before the verification.
  g_setup.EnableBlankCheck = 0;
  // The random image defines only part of the flash, so this byte is set explicitly; 0xFF needs
  // bit 0 high, the stuck bit makes it read 0xFE, and verification has a certain mismatch.
  Code_Image_Put(g_code.image, 0x100, 0xFF);
  EXPECT_EQ(run_.AutoProgram(), 1) << run_.report;
  EXPECT_EQ(run_.overall, 5);
  EXPECT_EQ(run_.lamps.wanted[0], ids::kBannerPass);
  for (int t = 1; t <= 6; ++t) {
    EXPECT_EQ(g_gangState.overall[t - 1], t == 4 ? 0 : 1) << t;
    EXPECT_EQ(Lamp(ids::kRowProgramVerify, t), t == 4 ? ids::kPicFailed : ids::kPicPassed) << t;
    EXPECT_EQ(Lamp(ids::kRowOverAll, t), t == 4 ? ids::kPicFailed : ids::kPicPassed) << t;
  }
  EXPECT_NE(run_.report.find(" failed\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Gang, StuckBit, ::testing::Values(1, 2));

TEST_F(GangAutoProgram, AnUnsupportedAdapterGetsNoFirmwareAndNoSupply) {
  Begin();
  // Set after Begin, since Connect stores type 8.
  g_adapterType = 4;
  platform::ui::HeadlessBackend ui;
  // The headless backend has to be in place before the run so that the error box is recorded in
  // ui, where the test can read it.
  platform::ui::ScopedBackend use(ui);
  EXPECT_EQ(run_.AutoProgram(), 0);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_NE(ui.MessageBoxes()[0].text.find("Connected programming adapter is not supported."),
            std::string::npos);
  EXPECT_EQ(ui.MessageBoxes()[0].caption, "Error");
  EXPECT_EQ(programmer::g_codeValid.load(), 0);
  for (int t = 1; t <= 6; ++t) EXPECT_EQ(g_gangState.present[t - 1], 0);
}

TEST_F(GangAutoProgram, EraseByUserRangesOnEveryActiveTarget) {
  Begin({}, 0x3F & ~0x02);
  for (int p = 1; p <= 6; ++p) {
    // Pages are 2048 bytes, so these zeros sit in pages 0, 8 and 100; only the one in page 8 lies
    // inside the erase range and should turn to 0xFF.
    Flash(p)[0x10] = Flash(p)[8 * 2048 + 4] = Flash(p)[100 * 2048] = 0x00;
  }
  g_setup.FlashEraseModeIndex = 4;
  g_setup.EraseDefMainMemEn1 = 1;
  g_setup.EraseFlashStart1 = 8 * 2048;
  // The stop address is inclusive: 16384 to 18431 covers exactly page 8.
  g_setup.EraseFlashStop1 = 9 * 2048 - 1;
  ASSERT_EQ(Code_Build_Masks(1, 0), 1);
  // Start, Erase and Finish are called singly so that nothing is programmed afterwards and the
  // erased bytes stay visible.
  ASSERT_EQ(run_.Start(), 1);
  EXPECT_EQ(run_.Erase(), 1);
  for (int p = 1; p <= 6; ++p) {
    SCOPED_TRACE(p);
    const bool active = p != 2;
    EXPECT_EQ(Flash(p)[8 * 2048 + 4], active ? 0xFF : 0x00);
    EXPECT_EQ(Flash(p)[0x10], 0x00);
    EXPECT_EQ(Flash(p)[100 * 2048], 0x00);
    EXPECT_EQ(Lamp(ids::kRowEraseBlank, p), active ? ids::kPicWritten : ids::kPicOff);
  }
  run_.Finish(31);
  // An erase alone gives no verdict on the code, so the banner ends idle and the code is not
  // marked valid.
  EXPECT_EQ(run_.lamps.wanted[0], ids::kBannerIdle);
  EXPECT_EQ(programmer::g_codeValid.load(), 0);
}

// Write SN writes each target's own bytes and checks them read back: a
// target whose serial-number location cannot hold them loses its serial
// result alone.
TEST_F(GangAutoProgram, WriteSnChecksEachTargetReadBack) {
  // Target 2 always reads bit 2 of 0x1F001 as 1. Its second serial byte is 0x30 + 1 + 16 = 0x41,
  // where that bit is 0, so it reads back as 0x45 and fails.
  Begin({"", "stuck=0x1F001:0x04:0x04"});
  Gang_Serial_Reset();
  programmer::Report_Clear_All();
  g_setup.SerializationEnable = 1;
  g_setup.SNStartAddress = 0x1F000;
  g_gangSerial.snMemSize = 4;
  for (int t = 0; t < kGangTargets; ++t) {
    g_gangSerial.snText[t] = programmer::Printf("000%1.1i", t + 1);
    for (int i = 0; i < 4; ++i) {
      // The low digit differs by target and the high digit by byte position, so swapped targets or
      // bytes would show; target 2 gets 0x31, 0x41, 0x51, 0x61.
      g_gangSerial.snWriteBytes[Gang_Index(i, t)] = static_cast<uint8_t>(0x30 + t + i * 16);
    }
  }
  ASSERT_EQ(run_.Start(), 1);
  ASSERT_EQ(run_.Connect(), 1);
  // The chain's Write SN step.
  EXPECT_EQ(Gang_Write_Sn(), 1) << programmer::Report_Text();
  for (int t = 1; t <= 6; ++t) {
    EXPECT_EQ(g_gangState.serial[t - 1], t == 2 ? 0 : 1) << t;
    if (t != 2) {
      for (int i = 0; i < 4; ++i) EXPECT_EQ(Flash(t)[0x1F000 + i], 0x30 + (t - 1) + i * 16) << t;
    }
  }
  // Each line carries the target's own serial number.
  const std::string dots(23, '.');
  const std::string report = programmer::Report_Text();
  EXPECT_NE(report.find("   Writing SN:  p2  0002" + dots + "...\t failed\r\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("   Writing SN:  p1  0001" + dots + "...\t done\r\n"), std::string::npos);
  run_.Finish(31);
  // The serial state is global, so it is cleared again to keep these numbers out of later tests.
  Gang_Serial_Reset();
}

// The example gang bench: AUTO PROGRAM passes on five targets and fails
// the one with the stuck bit.
TEST_F(GangAutoProgram, TheExampleBenchFailsTargetFourAlone) {
  std::ifstream in(std::string(YQD_SOURCE_DIR) + "/examples/gang_bench.txt");
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  // The leading newline matches the word only at the start of a line, not inside a comment. An
  // unreadable file gives empty text and stops at the next check.
  const size_t firstTarget = all.find("\ntarget ");
  ASSERT_NE(firstTarget, std::string::npos);
  Gang_Edition_Install();
  const size_t adapterLine = all.find("\nadapter ");
  // This also catches a missing adapter line, since npos is larger than any position, and keeps
  // the length computed below from wrapping around.
  ASSERT_LT(adapterLine, firstTarget);
  // The targets' text runs from the first target line to the end of the file; the adapter's text
  // runs from its line up to the newline before that target line.
  Start(all.substr(firstTarget + 1), "CC2530F256", kAllTargets,
        all.substr(adapterLine + 1, firstTarget - adapterLine - 1));
  std::memcpy(g_link.rememberedSerialText, g_link.serialText, sizeof g_link.serialText);
  g_adapterType = 8;
  g_setup.PowerFromPODEnable = 1;
  g_setup.Vcc_in_mV = 3300;
  g_setup.FlashEraseModeIndex = 1;
  g_setup.VerifyModeIndex = 2;
  g_setup.EnableBlankCheck = 0;
  LoadRandomCodeImage(0.3, 11);
  Code_Image_Put(g_code.image, 0x100, 0xFF);
  EXPECT_EQ(run_.AutoProgram(), 1) << run_.report;
  EXPECT_EQ(run_.overall, 5);
  EXPECT_EQ(Lamp(ids::kRowOverAll, 4), ids::kPicFailed);
}

}  // namespace
}  // namespace gang
