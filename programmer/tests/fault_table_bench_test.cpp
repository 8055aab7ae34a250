// Faults on the simulated bench are never a pass: every AUTO PROGRAM run
// below ends with the FAILED line, the failed banner and a red AUTO PROGRAM
// lamp, the fail sound and a log entry of the failure. Within the link's
// retry budget a busy adapter still passes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/setup/setup_keys.h"
#include "engine/target/target_state.h"
#include "platform/ui/types.h"
#include "programmer/edition/app_state.h"
#include "programmer/files/code_file_read.h"
#include "programmer/single/procedures_single.h"
#include "programmer/run/steps.h"
#include "programmer/tests/procedure_bench.h"
#include "sim/cc/chip.h"
#include "sim/ports/target_port.h"

namespace programmer {
namespace {

namespace ui = platform::ui;
using testing::ProcedureBench;

class FaultTable : public ProcedureBench {
 protected:
  bool Failed() {
    return LastReport().find(" --------------- FAILED !!! ---") != std::string::npos;
  }
  bool Done() { return LastReport().find(" -------- D O N E ---") != std::string::npos; }
  std::vector<uint8_t>& Flash() {
    return bench_->adapter(0).Part<sim::TargetPort>().chip()->Flash().main;
  }

 public:
  // Busy or lost replies from a point well into the next run.
  void Strike(int busy, int lost) {
    sim::Adapter& adapter = bench_->adapter(0);
    sim::AdapterFaults faults;
    faults.busyReplies = busy;
    faults.lostReplies = lost;
    faults.afterTransfers = adapter.counters().transfersOut + 60;
    adapter.SetFaults(faults);
  }
};

std::string Hex(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// The 16 lock bytes of a CC2530F32 stuck erased: a lock write never takes.
std::string StuckLockList() {
  std::string list;
  for (int a = 0x7FF0; a < 0x8000; ++a) list += (list.empty() ? "" : ",") + Hex(a) + ":0xFF:0xFF";
  return list;
}

struct FaultCase {
  const char* name;
  std::string adapter;  // the adapter line's extra keys
  std::string target;   // the target line's extra keys ("-" for no target line)
  std::function<void(FaultTable&)> setup;
  bool passes = false;
};

TEST_F(FaultTable, EveryFaultEndsFailedAndNoneIsAPass) {
  const FaultCase cases[] = {
      {"absent target", " vtarget=3300", "faults=absent", nullptr},
      {"unpowered target", "", "faults=unpowered",
       [](FaultTable&) { g_setup.PowerFromPODEnable = 1; }},
      {"locked chip, unblocking off", " vtarget=3300", "faults=locked",
       [](FaultTable&) { g_setup.UnblockDebugEn = 0; }},
      {"locked chip, unblocking on", " vtarget=3300", "faults=locked",
       [](FaultTable&) { g_setup.UnblockDebugEn = 1; }, true},
      {"stuck flash bit", " vtarget=3300", "stuck=0x1234:0x01:0", nullptr},
      {"lost replies", " vtarget=3300", "", [](FaultTable& t) { t.Strike(0, 1000); }},
      {"busy beyond the retry budget", " vtarget=3300", "",
       [](FaultTable& t) { t.Strike(100000, 0); }},
      {"busy within the retry budget", " vtarget=3300", "", [](FaultTable& t) { t.Strike(3, 0); },
       true},
      {"supply never settles, unattended", "", "",
       [](FaultTable&) {
         g_setup.PowerFromPODEnable = 0;
         g_app.scriptAutoRun = 1;
       }},
      {"supply never settles, adapter powered", "", "faults=unpowered",
       [](FaultTable&) { g_setup.PowerFromPODEnable = 1; }},
      {"code file deleted before the reload", " vtarget=3300", "",
       [](FaultTable& t) {
         g_setup.CodeFileReload = 1;
         std::filesystem::remove(t.FilePath("code.hex"));
       }},
      {"lock write fails", " vtarget=3300", "stuck=" + StuckLockList(),
       [](FaultTable&) {
         g_setup.LockSecurityBitsEnable = 1;
         g_setup.LockBitsFromCodeEnable = 0;
         g_setup.FlashLockProtectionBits = 0x1E;
       }},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bench(
        "adapter serial=20041234 type=8" + c.adapter + "\ntarget chip=CC2530F32 " + c.target + "\n",
        "CC2530F32");
    const std::string code = CodeFile("code.hex", 1.0, 3, 0, 0x4000);
    Open(code);
    if (c.setup) c.setup(*this);
    Press(ids::kAutoProgram);
    const ResultCalls calls = Result_Calls();
    if (c.passes) {
      EXPECT_TRUE(Done()) << LastReport();
      EXPECT_EQ(calls.lastSound, 1);
      EXPECT_EQ(calls.lastLogResult, 1);
      for (int32_t a = 0; a < 0x4000; ++a) ASSERT_EQ(Flash()[a], Expected(a)) << a;
    } else {
      EXPECT_TRUE(Failed()) << LastReport();
      EXPECT_FALSE(Done());
      EXPECT_EQ(Banner(), ids::kBannerFailed);
      EXPECT_NE(LampShown(lamp::kAuto), ids::kPicPass);
      EXPECT_EQ(calls.lastSound, 2);
      EXPECT_EQ(calls.logs, 1);
      EXPECT_NE(calls.lastLogResult, 1);
      EXPECT_EQ(g_codeValid.load(), 0);
    }
    // The target is left unpowered either way.
    EXPECT_EQ(g_targetSupplyOn, 0);
    TearDownBench();
  }
}

TEST_F(FaultTable, ERASE_FLASHUnblocksALockedChipAndTheNextRunPasses) {
  Bench("adapter serial=20041234 type=8 vtarget=3300\ntarget chip=CC2530F32 faults=locked\n",
        "CC2530F32");
  Open(CodeFile("code.hex", 1.0, 3, 0, 0x4000));
  ui_.AnswerMessageBox(ui::IDOK, "Access to target devices is blocked");
  Press(ids::kAutoProgram);
  EXPECT_TRUE(Failed()) << LastReport();

  ui_.AnswerMessageBox(ui::IDYES, "All memory will be erased");
  Press(ids::kEraseFlash);
  EXPECT_TRUE(Done()) << LastReport();

  Press(ids::kAutoProgram);
  EXPECT_TRUE(Done()) << LastReport();
  for (int32_t a = 0; a < 0x4000; ++a) ASSERT_EQ(Flash()[a], Expected(a)) << a;
}

TEST_F(FaultTable, WriteLockBitsWithoutATargetEndsLikeEveryOtherRun) {
  Bench("adapter serial=20041234 type=8\ntarget chip=CC2530F32 faults=absent\n", "CC2530F32");
  Open(CodeFile("code.hex", 1.0, 3, 0, 0x4000));
  g_setup.PowerFromPODEnable = 1;
  g_setup.LockSecurityBitsEnable = 1;
  Dlg().Enable(ids::kWriteLockBits, true);
  ui_.AnswerMessageBox(ui::IDYES, "Debug Lock");
  ui_.AnswerMessageBox(ui::IDOK, "Target Microcontroller is not responding");
  Press(ids::kWriteLockBits);
  EXPECT_TRUE(Failed()) << LastReport();
  EXPECT_EQ(Banner(), ids::kBannerFailed);
  EXPECT_EQ(g_targetSupplyOn, 0);
  EXPECT_EQ(Result_Calls().lastSound, 2);
}

TEST_F(FaultTable, ASingleStepThatCannotStartLeavesNoPassMark) {
  Bench("adapter serial=20041234 type=8\ntarget chip=CC2530F32\n", "CC2530F32");
  Open(CodeFile("code.hex", 1.0, 3, 0, 0x4000));
  g_codeValid = 1;  // the run before passed
  g_setup.PowerFromPODEnable = 1;
  Dlg().Enable(ids::kBlankCheck, true);
  // The supply comes up, but the adapter's supply is switched away: no
  // supply at all while the target hangs on a broken line.
  bench_->adapter(0).Part<sim::TargetPort>().unpowered = true;
  ui_.AnswerMessageBox(ui::IDOK, "Device is not powered up");
  Press(ids::kBlankCheck);
  EXPECT_EQ(g_codeValid.load(), 0);
  EXPECT_EQ(Banner(), ids::kBannerFailed);
}

TEST_F(FaultTable, AttendedAnExternalSupplyPromptCancelledTerminatesTheRun) {
  Bench("adapter serial=20041234 type=8\ntarget chip=CC2530F32\n", "CC2530F32");
  Open(CodeFile("code.hex", 1.0, 3, 0, 0x4000));
  g_setup.PowerFromPODEnable = 0;
  ui_.AnswerMessageBox(ui::IDOK, "Turn DC Power ON now.");
  ui_.AnswerMessageBox(ui::IDCANCEL, "Turn DC Power ON once again.");
  Press(ids::kAutoProgram);
  EXPECT_NE(LastReport().find("  ---------- TERMINATED BY USER ------------\r\n"),
            std::string::npos)
      << LastReport();
  EXPECT_EQ(Banner(), ids::kBannerIdle);
  EXPECT_EQ(Result_Calls().lastLogResult, 15);
}

TEST_F(FaultTable, AWrongSmallerChipIsNeverAPassWhenTheAnswersAreAutomatic) {
  // The setup names a CC2530F256, a CC2530F32 is connected: the mismatch
  // question is answered Yes, but the image does not fit and the question
  // whose Yes would write a part of it is answered No.
  Bench("adapter serial=20041234 type=8 vtarget=3300\ntarget chip=CC2530F32\n", "CC2530F256");
  Open(CodeFile("big.hex", 1.0, 3, 0, 0x10000));
  g_app.scriptAutoRun = 1;
  Press(ids::kAutoProgram);
  EXPECT_TRUE(Failed()) << LastReport();
  EXPECT_NE(LastReport().find("  Writing procedure terminated ........."), std::string::npos);
  EXPECT_EQ(Result_Calls().lastSound, 2);
  EXPECT_NE(Result_Calls().lastLogResult, 1);
  EXPECT_EQ(LampShown(lamp::kWrite), ids::kPicFail);
  // Nothing was written.
  for (int32_t a = 0; a < 0x100; ++a) ASSERT_EQ(Flash()[a], 0xFF) << a;
}

TEST_F(FaultTable, AnSnOverlappingTheCodeIsRefusedWhenTheAnswersAreAutomatic) {
  Bench("adapter serial=20041234 type=8 vtarget=3300\ntarget chip=CC2530F32\n", "CC2530F32");
  Open(CodeFile("code.hex", 1.0, 3, 0, 0x4000));
  g_setup.SerializationEnable = 1;
  g_setup.SNStartAddress = 0x100;  // inside the code
  g_code.serialCount = 8;
  g_app.scriptAutoRun = 1;
  Press(ids::kAutoProgram);
  EXPECT_TRUE(Failed()) << LastReport();
  EXPECT_NE(
      LastReport().find("Serial Number or Model Text is defined\r\n in the active code space."),
      std::string::npos);
  EXPECT_EQ(Result_Calls().lastSound, 2);
  for (int32_t a = 0; a < 0x200; ++a) ASSERT_EQ(Flash()[a], 0xFF) << a;

  // Attended, the user may accept it: the code around the SN is written.
  g_app.scriptAutoRun = 0;
  ui_.AnswerMessageBox(ui::IDYES, "overlaps active code space");
  Press(ids::kAutoProgram);
  EXPECT_TRUE(Done()) << LastReport();
  EXPECT_EQ(Flash()[0x200], Expected(0x200));
}

}  // namespace
}  // namespace programmer
