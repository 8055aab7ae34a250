// The run frame on the simulated bench: the supply-settle rule, the run
// time and its cap, the reset and application-start choices, the adapter
// connection by serial number, the code-file reader's modes and messages,
// the pair lamps and the balance counter.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/adapter/adapter.h"
#include "engine/code/code_image.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/target_state.h"
#include "engine/util/timing.h"
#include "platform/ui/types.h"
#include "programmer/files/code_file_read.h"
#include "programmer/edition/command_line.h"
#include "programmer/single/procedures_single.h"
#include "programmer/run/single_run.h"
#include "programmer/run/steps.h"
#include "programmer/tests/procedure_bench.h"
#include "sim/cc/cc85xx.h"
#include "sim/cc/chip.h"
#include "sim/ports/spi_port.h"
#include "sim/ports/target_port.h"

namespace programmer {
namespace {

namespace ui = platform::ui;
using testing::ProcedureBench;

class FrameBench : public ProcedureBench {
 protected:
  sim::TargetPort& Port() { return bench_->adapter(0).Part<sim::TargetPort>(); }
  std::vector<uint8_t>& Flash() { return Port().chip()->Flash().main; }
  void StartCc1110(const std::string& adapterKeys = " vtarget=3300") {
    Bench("adapter serial=20041234 type=8" + adapterKeys + "\ntarget chip=CC1110F8\n", "CC1110F8");
    Open(CodeFile("code.hex", 1.0, 3, 0, 0x1000));
  }
  bool Done() { return LastReport().find(" -------- D O N E ---") != std::string::npos; }
};

TEST_F(FrameBench, TheSupplySettlesAbove2VoltsAndWithin300MillivoltsOfTheSetting) {
  struct Case {
    int targetMv;
    int32_t settingMv;
    bool settles;
  };
  // 2.00 V is the floor whatever the setting; 3.0 V is near enough to 3.3 V.
  const Case cases[] = {{1950, 2200, false},
                        {2100, 2200, true},
                        {3000, 3300, true},
                        {2950, 3300, false},
                        {3300, 3300, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.targetMv);
    StartCc1110(" vtarget=" + std::to_string(c.targetMv));
    g_setup.Vcc_in_mV = c.settingMv;
    g_setup.PowerFromPODEnable = 0;  // the target's own supply
    g_app.scriptAutoRun = 1;         // nobody can switch it on: the prompts give up
    Dlg().Enable(ids::kBlankCheck, true);
    Press(ids::kBlankCheck);
    if (c.settles) {
      EXPECT_TRUE(Done()) << Report_History();
    } else {
      EXPECT_NE(Report_Text().find("Target's DC Voltage is still below 2.0 V...\t failed"),
                std::string::npos)
          << Report_Text();
      EXPECT_EQ(Banner(), ids::kBannerFailed);
    }
    TearDownBench();
  }
}

TEST_F(FrameBench, TheRunTimeIsCappedAndNeverComesFromAStaleStart) {
  StartCc1110();
  struct Case {
    int32_t started;
    double ago;  // ms before now that the run started
    const char* shown;
  };
  const Case cases[] = {{1, 2500, "run time =   2.5 sec."},
                        {1, 2000000, "run time =1000.0 sec."},  // above 999.999 s
                        {1, -5000, "run time =1000.0 sec."},    // a clock that went back
                        {0, 5000, "run time =   0.0 sec."}};    // no start in this run
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    SingleRun run;
    if (c.started == 1) run.StartClock(Clock_Ms() - c.ago + 20);  // the finish waits 20 ms first
    g_app.pausedMs = 0;
    run.Finish(1);
    EXPECT_NE(LastReport().find(c.shown), std::string::npos) << LastReport();
  }
}

TEST_F(FrameBench, ResetAndApplicationStartFollowTheSetupOnlyAfterAutoProgram) {
  struct Case {
    int32_t mode;
    int32_t runSeconds;
    bool powered;  // the target is left powered and running
    const char* line;
  };
  const Case cases[] = {{0, 0, false, ""},
                        {1, 0, true, " --- Resetting Target device --- \r\n"},
                        {2, 0, true, " --- Toggling Vcc and Reset --- \r\n"},
                        {3, 0, true, " --- Soft Reset ---........................."},
                        {1, 2, false, " --- Stop application program ---\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 10 + c.runSeconds);
    StartCc1110("");
    g_setup.PowerFromPODEnable = 1;
    g_setup.ApplicationStartEnable = c.mode;
    g_setup.ApplProgramRunTime = c.runSeconds;
    Press(ids::kAutoProgram);
    EXPECT_TRUE(Done()) << LastReport();
    if (c.line[0] != 0) {
      EXPECT_NE(LastReport().find(c.line), std::string::npos) << LastReport();
    }
    EXPECT_EQ(g_targetSupplyOn, c.powered ? 1 : 0);
    EXPECT_EQ(Port().resetActive(), !c.powered);
    // A single step always leaves the target unpowered.
    Press(ids::kVerifyFlash);
    EXPECT_TRUE(Done()) << LastReport();
    EXPECT_EQ(g_targetSupplyOn, 0);
    TearDownBench();
  }
}

TEST_F(FrameBench, AnAdapterNamedOnTheCommandLineIsFoundOrReported) {
  Bench("adapter serial=20041234 type=8 vtarget=3300\nadapter serial=20045678 type=8\n",
        "CC1110F8");
  g_commandLine = "-yqd 20049999";
  ui_.AnswerMessageBox(ui::IDOK, "Cannot find YQD Adapter SN: 20049999");
  EXPECT_EQ(ConnectAdapter(), 0);
  g_commandLine = "-yqd 20045678";
  EXPECT_EQ(ConnectAdapter(), 1);
  EXPECT_EQ(g_adapterIdentity.serial, 20045678);
  EXPECT_TRUE(ui_.ScriptProblems().empty()) << ui_.ScriptProblems()[0];
}

// With no adapter on the bus the box points at the udev rule where it is
// installed, never at a file of the source tree.
TEST_F(FrameBench, NoAdapterNamesTheInstalledUdevRule) {
  Bench("", "CC1110F8");
  ui_.AnswerMessageBox(ui::IDOK, "Programming adapter has not been detected.");
  EXPECT_EQ(ConnectAdapter(), 0);
  ASSERT_EQ(ui_.MessageBoxes().size(), 1u);
  const std::string text = ui_.MessageBoxes()[0].text;
  EXPECT_NE(text.find("\r\n/etc/udev/rules.d/60-yqd.rules "), std::string::npos) << text;
  EXPECT_EQ(text.find("platform/"), std::string::npos) << text;
  EXPECT_TRUE(ui_.ScriptProblems().empty()) << ui_.ScriptProblems()[0];
}

TEST_F(FrameBench, TheCodeFileReaderRefusesWhatItCannotRead) {
  StartCc1110();
  const std::string good = Path("code.hex");
  // A project is no code: nothing is touched.
  EXPECT_EQ(ReadCodeFile(CodeRead::kMain, Path("setup.QVCCprj")), -1);
  EXPECT_EQ(g_app.codeFileName, good);
  EXPECT_EQ(g_code.loaded, 1);

  // A file that is gone, and one of an unknown type: the read fails.
  ui_.AnswerMessageBox(ui::IDOK, "Open File or Read File Error");
  EXPECT_EQ(ReadCodeFile(CodeRead::kMain, Path("gone.hex")), 0);
  EXPECT_EQ(g_codeValid.load(), 0);
  std::ofstream(Path("code.bin")) << "x";
  ui_.AnswerMessageBox(ui::IDOK, "This in not a valid Code File");
  EXPECT_EQ(ReadCodeFile(CodeRead::kMain, Path("code.bin")), 0);

  // A broken file under a long path: the box shows its start and its name.
  const std::string folder = Path("a-folder-name-long-enough-to-be-cut");
  std::filesystem::create_directories(folder);
  const std::string broken = folder + "/broken.hex";
  std::ofstream(broken) << ":10000000zz\n";
  const std::string shown = broken.substr(0, 35) + "..../broken.hex";
  ui_.AnswerMessageBox(ui::IDOK, shown);
  EXPECT_NE(ReadCodeFile(CodeRead::kMain, broken), 1);
  // A read that failed leaves the code read before.
  EXPECT_EQ(g_code.loaded, 1);
  EXPECT_EQ(g_app.codeFileName, good);
  EXPECT_TRUE(ui_.ScriptProblems().empty()) << ui_.ScriptProblems()[0];

  ASSERT_EQ(ReadCodeFile(CodeRead::kMain, good), 1);
  EXPECT_EQ(g_codeValid.load(), 1);
  EXPECT_EQ(g_app.codeFileName, good);

  // The second file of a compare goes into the write image alone.
  const std::string other = CodeFile("other.hex", 1.0, 77, 0, 0x800);
  ASSERT_EQ(ReadCodeFile(CodeRead::kMain, good), 1);
  const uint8_t mainByte = g_code.image.data[0x10];
  ASSERT_EQ(ReadCodeFile(CodeRead::kCompare, other), 1);
  EXPECT_EQ(g_code.writeImage.data[0x10], image_[0x10]);
  EXPECT_EQ(g_code.writeImage.defined[0x900], 0);
  EXPECT_EQ(g_code.image.data[0x10], mainByte);
  EXPECT_EQ(g_app.codeFileName, good);
}

TEST_F(FrameBench, AReloadProgramsTheFileAsItIsNowWithItsOwnChecksum) {
  Bench("adapter serial=20041234 type=8 vtarget=3300\ntarget chip=CC1110F8\n", "CC1110F8");
  const std::string code = CodeFile("code.hex", 1.0, 3, 0, 0x1000);
  const std::string changed = CodeFile("changed.hex", 1.0, 99, 0, 0x1000);
  Open(code);
  g_setup.CodeFileReload = 1;
  const uint32_t before = Code_Checksum_Main(0);
  // The file changes on disk after it was loaded.
  std::filesystem::rename(changed, code);
  Press(ids::kAutoProgram);
  EXPECT_TRUE(Done()) << LastReport();
  for (int32_t a = 0; a < 0x1000; ++a) ASSERT_EQ(Flash()[a], Expected(a)) << a;
  const uint32_t after = Code_Checksum_Main(0);
  EXPECT_NE(after, before);
  EXPECT_EQ(after, Code_Word_Sum(image_.data(), defined_.data(), 0, kTopAddress));
}

TEST_F(FrameBench, APairWithoutItsSlaveShowsTheMasterAloneAndFails) {
  Bench("adapter serial=20041234 type=8 vtarget=3300\ntarget chip=CC8530 id=0x11112222\n",
        "CC8530");
  g_setup.TwoMCUEnable = 1;
  Open(BootCodeFile("master.hex", 0x1000, 7));
  ui_.AnswerMessageBox(ui::IDOK);
  Press(ids::kAutoProgram);
  EXPECT_NE(LastReport().find(" --------------- FAILED !!! ---"), std::string::npos)
      << LastReport();
  EXPECT_EQ(LampShown(lamp::kConnect), ids::kPicPass);
  EXPECT_EQ(LampShown(lamp::kSlaveConnect), ids::kPicFail);
  EXPECT_EQ(Result_Calls().lastLogResult, 16);
  EXPECT_EQ(LampShown(lamp::kAuto), ids::kPicFail);
  EXPECT_EQ(LampShown(lamp::kSlaveAuto), ids::kPicFail);
}

TEST_F(FrameBench, APairWithoutItsMasterShowsTheSlaveAloneAndFails) {
  Bench(
      "adapter serial=20041234 type=8 vtarget=3300\n"
      "target chip=CC8530 id=0x11112222 faults=absent\n"
      "target chip=CC8530 mcu=1 id=0x33334444\n",
      "CC8530");
  g_setup.TwoMCUEnable = 1;
  Open(BootCodeFile("master.hex", 0x1000, 7));
  ui_.AnswerMessageBox(ui::IDOK);
  Press(ids::kAutoProgram);
  EXPECT_NE(LastReport().find(" --------------- FAILED !!! ---"), std::string::npos)
      << LastReport();
  EXPECT_EQ(LampShown(lamp::kConnect), ids::kPicFail);
  EXPECT_EQ(LampShown(lamp::kSlaveConnect), ids::kPicPass);
  EXPECT_EQ(Result_Calls().lastLogResult, 32);
}

TEST_F(FrameBench, ACc85xxAloneIsProgrammed) {
  Bench("adapter serial=20041234 type=8 vtarget=3300\ntarget chip=CC8530 id=0x11112222\n",
        "CC8530");
  std::vector<uint8_t> bytes;
  Open(BootCodeFile("alone.hex", 0x2000, 5, &bytes));
  Press(ids::kAutoProgram);
  EXPECT_TRUE(Done()) << LastReport();
  sim::Cc85xx& mcu = *bench_->adapter(0).Part<sim::SpiPort>().mcu(0);
  for (uint32_t i = 0; i < bytes.size(); ++i) {
    ASSERT_EQ(mcu.FlashAt(protocol::cc85xx::kFlashStart + i), bytes[i]) << i;
  }
  EXPECT_EQ(LampShown(lamp::kAuto), ids::kPicPass);
  EXPECT_EQ(LampShown(lamp::kSlaveAuto), ids::kPicOff);
  EXPECT_EQ(Dlg().Text(ids::kTargetName), g_targetName);
}

TEST_F(FrameBench, TheBalanceCountsPassedDevicesDownToZero) {
  StartCc1110();
  Dlg().SetText(ids::kTotal, "2");
  const char* const after[] = {"1", "0", "0"};
  for (const char* want : after) {
    Press(ids::kAutoProgram);
    EXPECT_TRUE(Done()) << LastReport();
    EXPECT_EQ(Dlg().Text(ids::kBalance), want);
  }
  EXPECT_EQ(Dlg().Balance(), 0);
}

}  // namespace
}  // namespace programmer
