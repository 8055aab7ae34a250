// A stop pressed in the middle of AUTO PROGRAM's write, and questions
// answered Cancel or No, on the simulated bench.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/setup/setup_keys.h"
#include "platform/ui/types.h"
#include "programmer/single/procedures_single.h"
#include "programmer/run/steps.h"
#include "programmer/tests/procedure_bench.h"
#include "sim/cc/chip.h"
#include "sim/ports/target_port.h"

namespace programmer {
namespace {

namespace ui = platform::ui;
using testing::ProcedureBench;

class StopBench : public ProcedureBench {
 protected:
  std::vector<uint8_t>& Flash() {
    return bench_->adapter(0).Part<sim::TargetPort>().chip()->Flash().main;
  }
  // After a run has ended no lamp shows a step under way or waiting.
  void ExpectNoLampLeftRunning() {
    for (int row = 0; row < 19; ++row) {
      const int shown = LampShown(ids::kLampIds[row]);
      if (row == 0) continue;  // the supply lamp: 116 is a supply that is up
      EXPECT_NE(shown, ids::kPicBusy) << "lamp row " << row;
      EXPECT_NE(shown, ids::kPicPending) << "lamp row " << row;
    }
  }
};

TEST_F(StopBench, AStopInTheWriteEndsAtAPacketBoundaryAndTheNextRunPasses) {
  Bench("adapter serial=20041234 type=8 vtarget=3300\ntarget chip=CC2530F256\n", "CC2530F256");
  Open(CodeFile("code.hex", 1.0, 21));
  Result_Calls_Reset();
  ASSERT_TRUE(ui_.Click(Dlg(), ids::kAutoProgram));
  // Well into the write.
  ASSERT_TRUE(RunGuiUntil(
      [] {
        return Report_Text().find("Flash programming") != std::string::npos &&
               Progress_Value() >= 30;
      },
      60000));
  ASSERT_TRUE(Procedure_Busy());
  ASSERT_TRUE(ui_.Click(Dlg(), ids::kAutoProgram));
  ASSERT_TRUE(ui_.PumpUntil([] { return !Procedure_Busy(); }, 600000));

  const std::string report = Report_Text();
  EXPECT_EQ(report.find("Attempting graceful stop"), 0u) << report;
  EXPECT_NE(report.find("...\t done\r\nYQD should still respond correctly\t\r\n"
                        "AUTO PROGRAM...\t failed\r\n"),
            std::string::npos)
      << report;
  // The stopped run wrote nothing more: no result line, sound or log entry.
  EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;
  EXPECT_EQ(report.find("D O N E"), std::string::npos) << report;
  EXPECT_EQ(Result_Calls().sounds, 0);
  EXPECT_EQ(Result_Calls().logs, 0);
  EXPECT_EQ(Banner(), ids::kBannerFailed);
  ExpectNoLampLeftRunning();
  EXPECT_EQ(LampShown(lamp::kWrite), ids::kPicNotDone);
  EXPECT_EQ(Dlg().Text(ids::kAutoProgram), "AUTO PROG.");
  int32_t unwritten = 0;
  for (int32_t a = 0; a < 0x3FFF0; ++a) unwritten += Flash()[a] != Expected(a);
  EXPECT_GT(unwritten, 0);

  // The adapter and the chip answer the next run, which passes.
  Press(ids::kAutoProgram);
  EXPECT_NE(LastReport().find(" -------- D O N E ---"), std::string::npos) << LastReport();
  for (int32_t a = 0; a < 0x3FFF0; ++a) ASSERT_EQ(Flash()[a], Expected(a)) << a;
  EXPECT_EQ(Result_Calls().lastSound, 1);
}

TEST_F(StopBench, QuestionsAnsweredCancelOrNoTerminateTheRun) {
  // A CC2530F32 where the setup names a CC2530F64: the mismatch question,
  // then the oversize question of the write.
  Bench("adapter serial=20041234 type=8 vtarget=3300\ntarget chip=CC2530F32\n", "CC2530F64");
  Open(CodeFile("big.hex", 1.0, 3, 0, 0xC000));
  ui_.AnswerMessageBox(ui::IDNO, "does not match selection");
  Press(ids::kAutoProgram);
  EXPECT_NE(LastReport().find(" --------------- FAILED !!! ---"), std::string::npos)
      << LastReport();

  ui_.AnswerMessageBox(ui::IDYES, "does not match selection");
  ui_.AnswerMessageBox(ui::IDNO, "exceeds the Target Microcontroller Flash Memory space");
  Press(ids::kAutoProgram);
  EXPECT_NE(LastReport().find("  ---------- TERMINATED BY USER ------------\r\n"),
            std::string::npos)
      << LastReport();
  EXPECT_EQ(Banner(), ids::kBannerIdle);
  // The write's question ended the run: the steps after it never ran, and
  // none is left lit as running.
  ExpectNoLampLeftRunning();
  EXPECT_EQ(LampShown(lamp::kErase), ids::kPicPass);
  EXPECT_EQ(LampShown(lamp::kWrite), ids::kPicFail);
  for (int id : {lamp::kVerify, lamp::kChecksum}) EXPECT_EQ(LampShown(id), ids::kPicNotDone) << id;
  EXPECT_EQ(Result_Calls().lastLogResult, 15);
  for (int32_t a = 0; a < 0x100; ++a) ASSERT_EQ(Flash()[a], 0xFF) << a;

  // ERASE FLASH's question answered Cancel: nothing runs.
  g_setup.FlashEraseModeIndex = 2;
  ui_.AnswerMessageBox(ui::IDCANCEL, "Would you like to erase all memory contents?");
  Flash()[0x20] = 0x00;
  Press(ids::kEraseFlash);
  EXPECT_EQ(Flash()[0x20], 0x00);
  EXPECT_TRUE(ui_.ScriptProblems().empty()) << ui_.ScriptProblems()[0];
}

TEST_F(StopBench, ASupplyPromptCancelledLeavesNoLampWaiting) {
  // The run ends at its start, before the connection: the five lamps it
  // set waiting show that their steps were not done.
  Bench("adapter serial=20041234 type=8\ntarget chip=CC2530F32\n", "CC2530F32");
  Open(CodeFile("code.hex", 1.0, 3, 0, 0x4000));
  g_setup.PowerFromPODEnable = 0;
  ui_.AnswerMessageBox(ui::IDOK, "Turn DC Power ON now.");
  ui_.AnswerMessageBox(ui::IDCANCEL, "Turn DC Power ON once again.");
  Press(ids::kAutoProgram);
  ASSERT_NE(LastReport().find("TERMINATED BY USER"), std::string::npos) << LastReport();
  EXPECT_EQ(Banner(), ids::kBannerIdle);
  ExpectNoLampLeftRunning();
  for (int id : {lamp::kConnect, lamp::kErase, lamp::kWrite, lamp::kVerify, lamp::kChecksum}) {
    EXPECT_EQ(LampShown(id), ids::kPicNotDone) << id;
  }
}

}  // namespace
}  // namespace programmer
