// The gang procedures run from the window's buttons and F5 on the gang
// bench: AUTO PROGRAM over six targets with its lamps, banner, log
// entries and balance; a locked target, disabled targets and a failing
// lock step; the start's supply prompts and its adapter checks; ERASE
// FLASH's questions and the question before writing twice.
#include "gang/app/gang_procedures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/code/code_image.h"
#include "gang/app/gang_views.h"
#include "gang/tests/gang_window_bench.h"
#include "platform/ui/types.h"
#include "programmer/run/frame.h"
#include "programmer/files/preferences.h"
#include "programmer/show/result_sound.h"
#include "programmer/window/views.h"

namespace gang {
namespace {

namespace ui = platform::ui;

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class GangProcedures : public testing::GangWindowBench {
 protected:
  // Six CC2530 (the keys of `extra` added to port p's line), the enabled
  // targets and a code file over the lower half of the flash.
  void Six(const std::vector<std::string>& extra = {}, TargetMask enabled = kAllTargets) {
    std::string lines;
    for (int p = 1; p <= 6; ++p) {
      lines += "target port=" + std::to_string(p) + " chip=CC2530F256";
      if (static_cast<size_t>(p - 1) < extra.size()) lines += " " + extra[p - 1];
      lines += "\n";
    }
    GangBench(lines);
    Enable(enabled);
    code_ = CodeFile("code.hex", 0.3, 5, 0, 0x20000);
  }

  std::string code_;
};

TEST_F(GangProcedures, AutoProgramPassesOnSixTargets) {
  Six();
  programmer::g_preferences.LogFileEnable = 1;
  programmer::g_preferences.LogFileName = Path("gang-log.txt");
  OpenGang(code_);
  // Four devices left: six passed ones leave none, not fewer.
  ASSERT_TRUE(ui_.Type(Dlg(), ids::kTotal, "4"));
  Press(ids::kAutoProgram);
  EXPECT_EQ(Shown(0), ids::kBannerPass) << LastReport();
  EXPECT_EQ(programmer::g_codeValid.load(), 1);
  for (int t = 1; t <= 6; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(Shown(ids::kRowOverAll, t), ids::kPicPassed);
    EXPECT_EQ(Shown(ids::kRowConnect, t), ids::kPicPassed);
    EXPECT_EQ(Shown(ids::kRowProgramVerify, t), ids::kPicPassed);
    EXPECT_EQ(Shown(ids::kRowLock, t), ids::kPicOff);
    ExpectProgrammed(t);
  }
  EXPECT_EQ(programmer::Result_Calls().logs, 6);
  EXPECT_EQ(programmer::Result_Calls().lastSound, programmer::kSoundPassed);
  // Six log entries, one per target, each marked passed.
  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    if (entry.path().filename().string().rfind("gang-log", 0) == 0) log += ReadAll(entry.path());
  }
  size_t entries = 0;
  for (size_t at = log.find("  MCU:  CC2530F256"); at != std::string::npos;
       at = log.find("  MCU:  CC2530F256", at + 1)) {
    ++entries;
  }
  EXPECT_EQ(entries, 6u) << log;
  EXPECT_EQ(log.find("FAIL"), std::string::npos) << log;
  // The balance never goes below 0.
  EXPECT_EQ(Dlg().Balance(), 0);
  EXPECT_EQ(Dlg().Text(ids::kBalance), "0");
  ExpectInOrder(LastReport(), {"SoC communication initialization.", "   Target # 1 ..... done",
                               "   Target # 6 ..... done", "Erasing memory", "Flash programming",
                               "Verifying check sum", " -------- D O N E --- ( run time ="});
}

// One run's outcome per case: the setup or bench that makes it, and what
// the window and the results show for target `target`.
struct OutcomeCase {
  const char* name;
  std::vector<std::string> extra;
  TargetMask enabled;
  bool lockBox;
  int banner;
  int target;
  int row;
  int lamp;
  int overall;
  int codeValid;
};

class Outcome : public GangProcedures, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(Outcome, BannerLampAndOverAll) {
  const OutcomeCase& c = GetParam();
  Six(c.extra, c.enabled);
  g_setup.UnblockDebugEn = 0;
  if (c.lockBox) {
    g_setup.LockSecurityBitsEnable = 1;
    // Page 0 protected by the setup; the debug interface stays open.
    g_setup.LockBitsFromCodeEnable = 0;
    g_setup.LockBitsPage7_0 = 0xFE;
    g_setup.FlashLockProtectionBits = 1;
  }
  OpenGang(code_);
  Press(ids::kAutoProgram);
  EXPECT_EQ(Shown(0), c.banner) << LastReport();
  EXPECT_EQ(Shown(c.row, c.target), c.lamp) << LastReport();
  EXPECT_EQ(g_gangState.overall[c.target - 1], c.overall);
  EXPECT_EQ(programmer::g_codeValid.load(), c.codeValid);
}

INSTANTIATE_TEST_SUITE_P(
    Gang, Outcome,
    ::testing::Values(
        OutcomeCase{"LockedTarget", {"", "", "faults=locked"}, kAllTargets, false,
                    ids::kBannerPass, 3, ids::kRowConnect, ids::kPicLocked, 0, 1},
        OutcomeCase{"DisabledTargets", {}, 0x3F & ~0x02 & ~0x10, false, ids::kBannerPass, 5,
                    ids::kRowOverAll, ids::kPicOff, 2, 1},
        OutcomeCase{"LockStepFailsOnTargetOne", {"stuck=0x3FFF0:0x01:0x01"}, kAllTargets, true,
                    ids::kBannerPassFail, 1, ids::kRowLock, ids::kPicFailed, 0, 0},
        OutcomeCase{"LockStepPasses", {}, kAllTargets, true, ids::kBannerPass, 1, ids::kRowLock,
                    ids::kPicPassed, 1, 1}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return info.param.name; });

TEST_F(GangProcedures, DisabledTargetsKeepTheirFlashAndLamps) {
  Six({}, 0x3F & ~0x02 & ~0x10);
  OpenGang(code_);
  const std::vector<uint8_t> before2 = Flash(2), before5 = Flash(5);
  Press(ids::kAutoProgram);
  EXPECT_EQ(g_targetLineBits.activeMask, 0x2E);
  EXPECT_EQ(Gang_Shown().overall, 4);
  for (int t : {2, 5}) {
    for (int row : {ids::kRowOverAll, ids::kRowConnect, ids::kRowEraseBlank, ids::kRowProgramVerify,
                    ids::kRowLock}) {
      EXPECT_EQ(Shown(row, t), ids::kPicOff) << t << " row " << row;
    }
  }
  EXPECT_EQ(Flash(2), before2);
  EXPECT_EQ(Flash(5), before5);
  EXPECT_EQ(programmer::Result_Calls().logs, 4);
}

// READ / COPY with targets 2 and 5 enabled: the views offer exactly those
// two, showing #2 first; the compare menu's read goes through the same
// step when asked to read first.
TEST_F(GangProcedures, ReadMarksTheTargetsTheViewsShow) {
  Six({}, 0x02 | 0x10);
  OpenGang(code_);
  Gang_View_Select(0);
  Press(ids::kReadCopy);
  EXPECT_EQ(Gang_View_Selected(), 1) << LastReport();
  EXPECT_EQ(g_readTargetMarks, (std::array<uint8_t, 6>{0, 1, 0, 0, 1, 0}));
  g_readTargetMarks = {};
  EXPECT_EQ(g_gangReadForViews(), 1) << LastReport();
  EXPECT_EQ(g_readTargetMarks, (std::array<uint8_t, 6>{0, 1, 0, 0, 1, 0}));
}

// READ / COPY's flash view shows one target at a time: "Copy" saves the
// selected target's memory, and that file becomes the code file with the
// "All Memory" option, serialization and banked code switched off.
TEST_F(GangProcedures, ReadCopySavesTheSelectedTargetAndOpensItAsTheCode) {
  Six({}, 0x02 | 0x10);
  for (int p = 1; p <= 6; ++p) Flash(p).assign(Flash(p).size(), 0xFF);
  Flash(2)[0x100] = 0x22;
  Flash(5)[0x100] = 0x55;
  Flash(5)[0x1FFFF] = 0x5A;
  OpenGang(code_);
  g_setup.FlashEraseModeIndex = 4;
  g_setup.SerializationEnable = 1;
  g_setup.BankedPlacementCode = 1;
  Dlg().SetCheck(ids::kBankedCode, true);
  const std::string copy = Path("copy5.txt");
  std::vector<std::string> selectable;
  ui_.OnModal(programmer::TargetMemViewDlg::kDialogId, [&](ui::Dialog& d) {
    for (size_t t = 0; t < kViewTargetButtons.size(); ++t) {
      if (d.IsEnabled(kViewTargetButtons[t])) selectable.push_back("#" + std::to_string(t + 1));
    }
    ASSERT_TRUE(ui_.Click(d, kViewTargetButtons[4]));
    ui_.AnswerFileDialog(copy);
    ASSERT_TRUE(ui_.Click(d, programmer::TargetMemViewDlg::kCopy));
  });
  ui_.AnswerMessageBox(ui::IDOK, "Contents of the Flash Memory has been saved in the file\r\n");
  Press(ids::kReadCopy);
  EXPECT_EQ(ui_.PendingAnswers(), 0u) << LastReport();
  EXPECT_EQ(selectable, (std::vector<std::string>{"#2", "#5"}));
  EXPECT_FALSE(ReadAll(copy).empty());
  EXPECT_EQ(programmer::g_app.codeFileName, copy);
  EXPECT_EQ(g_code.image.data[0x100], 0x55);
  EXPECT_EQ(g_code.image.data[0x1FFFF], 0x5A);
  EXPECT_EQ(g_setup.FlashEraseModeIndex, 1);
  EXPECT_EQ(g_setup.SerializationEnable, 0);
  EXPECT_EQ(g_setup.BankedPlacementCode, 0);
  EXPECT_FALSE(Dlg().IsChecked(ids::kBankedCode));
  EXPECT_EQ(Dlg().Text(ids::kMemoryOption), "* All Memory *");
  const std::string box = ui_.MessageBoxes().back().text;
  EXPECT_NE(box.find(" * Serialization feature has been disabled.\r\n"), std::string::npos) << box;
}

TEST_F(GangProcedures, F5AndNextRepeatTheGangAutoProgram) {
  Six();
  OpenGang(code_);
  Press(ids::kAutoProgram);
  ASSERT_EQ(Shown(0), ids::kBannerPass);
  for (int p = 1; p <= 6; ++p) Flash(p).assign(Flash(p).size(), 0xFF);
  programmer::Result_Calls_Reset();
  ui_.Key(Dlg(), {.key = ui::VK_F5});
  ASSERT_TRUE(ui_.PumpUntil([] { return !programmer::Procedure_Busy(); }, 600000));
  EXPECT_EQ(Shown(0), ids::kBannerPass) << LastReport();
  EXPECT_EQ(programmer::Result_Calls().logs, 6) << LastReport();
  for (int p = 1; p <= 6; ++p) ExpectProgrammed(p);
  // The NEXT button does the same.
  for (int p = 1; p <= 6; ++p) Flash(p).assign(Flash(p).size(), 0xFF);
  Press(ids::kNext);
  EXPECT_EQ(Shown(0), ids::kBannerPass) << LastReport();
  for (int p = 1; p <= 6; ++p) ExpectProgrammed(p);
}

// An external supply that stays at 2.5 V for a 3.3 V setting: the first
// prompt, then the second one after OK; Cancel ends the start.
TEST_F(GangProcedures, ExternalSupplyPromptsThenCancel) {
  GangBench("target port=1 chip=CC2530F256\ntarget port=2 chip=CC2530F256\n",
            "adapter serial=20041234 type=8 firmware=gang vtarget=2500");
  Enable(0x03);
  code_ = CodeFile("code.hex", 0.3, 5, 0, 0x20000);
  g_setup.PowerFromPODEnable = 0;
  OpenGang(code_);
  ui_.AnswerMessageBox(ui::IDOK, "Turn DC Power ON now.\r\n\r\nPlease press:");
  ui_.AnswerMessageBox(ui::IDOK, "Target's DC Voltage is still below 2.7 V\r\n\r\n"
                                 "Turn DC Power ON once again.\r\n\r\n");
  ui_.AnswerMessageBox(ui::IDCANCEL, "Target's DC Voltage is still below 2.7 V");
  Press(ids::kAutoProgram);
  EXPECT_EQ(ui_.PendingAnswers(), 0u);
  EXPECT_TRUE(ui_.ScriptProblems().empty());
  EXPECT_EQ(Shown(0), ids::kBannerFail);
  EXPECT_EQ(programmer::g_codeValid.load(), 0);
  EXPECT_EQ(LastReport().find("SoC communication"), std::string::npos) << LastReport();
  for (int t = 0; t < 2; ++t) EXPECT_EQ(g_gangState.present[t], 0);
}

TEST_F(GangProcedures, ErasingAskAndTheWriteTwiceQuestion) {
  Six();
  g_setup.FlashEraseModeIndex = 4;
  g_setup.EraseDefMainMemEn1 = 1;
  g_setup.EraseFlashStart1 = 8 * 2048;
  g_setup.EraseFlashStop1 = 9 * 2048 - 1;
  for (int p = 1; p <= 6; ++p) Flash(p)[0x10] = Flash(p)[8 * 2048 + 4] = 0x00;
  OpenGang(code_);
  programmer::g_app.writtenSinceErase = 3;
  // No: the user ranges only.
  ui_.AnswerMessageBox(ui::IDNO, "Would you like to erase all memory contents?");
  Press(ids::kEraseFlash);
  for (int p = 1; p <= 6; ++p) {
    EXPECT_EQ(Flash(p)[8 * 2048 + 4], 0xFF) << p;
    EXPECT_EQ(Flash(p)[0x10], 0x00) << p;
    EXPECT_EQ(Shown(ids::kRowEraseBlank, p), ids::kPicWritten) << p;
  }
  EXPECT_EQ(programmer::g_app.writtenSinceErase, 0);
  // A write marks the flash written; a second write asks first.
  Press(ids::kWriteFlash);
  EXPECT_EQ(programmer::g_app.writtenSinceErase & 1, 1);
  const std::string written = LastReport();
  ui_.AnswerMessageBox(ui::IDCANCEL, "Please erase flash memory first.");
  Press(ids::kWriteFlash);
  EXPECT_EQ(ui_.PendingAnswers(), 0u);
  // Cancel: nothing ran.
  EXPECT_EQ(LastReport(), written);
}

TEST_F(GangProcedures, EraseAllOnTheFirstQuestion) {
  Six();
  for (int p = 1; p <= 6; ++p) Flash(p)[0x10] = 0x00;
  OpenGang(code_);
  ui_.AnswerMessageBox(ui::IDYES, " All memory will be erased.\r\n");
  Press(ids::kEraseFlash);
  EXPECT_EQ(Shown(0), ids::kBannerPass) << LastReport();
  for (int p = 1; p <= 6; ++p) EXPECT_EQ(Flash(p)[0x10], 0xFF) << p;
}

TEST_F(GangProcedures, AnUnsupportedAdapterGetsTheBoxAndNoFirmware) {
  Six();
  OpenGang(code_);
  g_adapterType = 4;
  const int before = bench_->adapter(0).counters().transfersOut;
  ui_.AnswerMessageBox(ui::IDOK, "Connected programming adapter is not supported.");
  Press(ids::kAutoProgram);
  EXPECT_EQ(ui_.PendingAnswers(), 0u);
  EXPECT_EQ(Shown(0), ids::kBannerFail);
  // The adapter heard nothing of the run.
  EXPECT_EQ(bench_->adapter(0).counters().transfersOut, before);
}

TEST_F(GangProcedures, AFailingFirmwareCheckEndsTheStartBeforeTheSupply) {
  Six();
  OpenGang(code_);
  sim::AdapterFaults faults;
  faults.lostReplies = 1000;
  bench_->adapter(0).SetFaults(faults);
  g_adapterFirmware.confirmed = 0;
  Press(ids::kAutoProgram);
  EXPECT_EQ(Shown(0), ids::kBannerFail);
  EXPECT_EQ(LastReport().find("SoC communication"), std::string::npos) << LastReport();
  for (const auto& box : ui_.MessageBoxes()) {
    EXPECT_EQ(box.text.find("powered"), std::string::npos) << box.text;
  }
  EXPECT_EQ(programmer::g_codeValid.load(), 0);
}

}  // namespace
}  // namespace gang
