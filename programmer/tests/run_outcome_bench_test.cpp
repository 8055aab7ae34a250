// What a run's outcome rests on, in the programmer's own window on the
// simulated bench: the pass mark a script tests after a new IEEE/SN list,
// LOCKFLASH on a setup that does not lock, the code file a log entry names
// after a script loaded another one, and the list a script's LOADSNFILE
// shows in the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/setup/setup_keys.h"
#include "platform/os/local_time.h"
#include "programmer/edition/edition.h"
#include "programmer/run/frame.h"
#include "programmer/files/preferences.h"
#include "programmer/edition/procedure.h"
#include "programmer/edition/report.h"
#include "programmer/tests/procedure_bench.h"
#include "sim/cc/chip.h"
#include "sim/ports/target_port.h"

namespace programmer {
namespace {

using testing::ProcedureBench;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RunOutcomeBench : public ProcedureBench {
 protected:
  RunOutcomeBench() : date_(platform::os::MakeLocalTime(2026, 12, 17, 14, 20)) {}
  ~RunOutcomeBench() override {
    TearDownBench();
    g_preferences.LogFileEnable = 0;
    g_preferences.NewLogFileEveryDay = 0;
    g_preferences.LogFileName.clear();
  }

  void BenchOnly() {
    Bench("adapter serial=20041234 type=8 vtarget=3300\ntarget chip=CC2530F256\n", "CC2530F256");
    code_ = CodeFile("code.hex", 0.2, 11);
  }
  void Start() {
    BenchOnly();
    Open(code_);
  }

  // Runs `text` as the window's Script File does, to its end.
  void RunScript(const std::string& text) {
    const std::string path = Path("run.sf");
    std::ofstream(path, std::ios::binary) << text;
    g_app.scriptFileName = path;
    g_app.scriptFileTitle = "run.sf";
    g_app.scriptLoaded = 1;
    Result_Calls_Reset();
    ASSERT_TRUE(ui_.Click(Dlg(), CurrentEdition().scriptButtonId));
    ASSERT_TRUE(ui_.PumpUntil([] { return !Procedure_Busy(); }, 600000));
  }

  sim::cc::CcChip& Chip() { return *bench_->adapter(0).Part<sim::TargetPort>().chip(); }

  platform::os::ScopedLocalTime date_;
  std::string code_;
};

// Started with a code file and a new IEEE/SN list, a script finds no pass
// to test: the list came after the code was read.
TEST_F(RunOutcomeBench, AListGivenAtStartUpLeavesNoPassMark) {
  BenchOnly();
  const std::string list = Path("list.txt");
  std::ofstream(list, std::ios::binary) << "#IEEE_LIST\r\n0000000001\r\n";
  g_commandLine = "-cf " + code_ + " -nf " + list;
  Open("");
  EXPECT_EQ(g_code.loaded, 1);
  EXPECT_EQ(g_codeValid.load(), 0);
}

// LOCKFLASH locks the chip as the setup says; a setup whose lock box is off
// would leave the chip open, so the run fails and says why.
TEST_F(RunOutcomeBench, LockFlashFailsWhenTheSetupDoesNotLock) {
  Start();
  struct Case {
    int32_t lockBox;
    bool done;
  } cases[] = {{0, false}, {1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lockBox);
    g_setup.LockSecurityBitsEnable = c.lockBox;
    g_setup.LockBitsFromCodeEnable = 0;
    g_setup.LockBitsPage7_0 = 0xF0;  // pages 0 to 3 protected
    ::testing::internal::CaptureStderr();
    RunScript("LOCKFLASH\r\n");
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string report = LastReport();
    EXPECT_EQ(report.find(" -------- D O N E ---") != std::string::npos, c.done) << report;
    EXPECT_EQ(report.find(" --------------- FAILED !!! ---") != std::string::npos, !c.done)
        << report;
    EXPECT_EQ(g_codeValid.load(), c.done ? 1 : 0);
    EXPECT_EQ(err.find("nothing was locked") != std::string::npos, !c.done) << err;
    // The lock page's first byte: pages 0 to 3 protected only when locked.
    EXPECT_EQ(Chip().Flash().main[0x40000 - 16], c.done ? 0xF0 : 0xFF);
  }
}

// A script that loads another code file programs it; the log names that
// file by its full path, not the one the window was opened with.
TEST_F(RunOutcomeBench, TheLogNamesTheCodeFileAScriptLoaded) {
  Start();
  const std::string other = CodeFile("other.hex", 0.2, 12);
  g_preferences.LogFileEnable = 1;
  g_preferences.NewLogFileEveryDay = 1;
  g_preferences.LogFileName = Path("line");
  const std::string typed =
      std::filesystem::relative(other, std::filesystem::current_path()).string();
  ASSERT_NE(typed, other);
  RunScript("LOADCODEFILE " + typed + "\r\nAUTOPROGRAM\r\n");
  ASSERT_NE(LastReport().find(" -------- D O N E ---"), std::string::npos) << LastReport();
  const std::string log = ReadWhole(Path("line-2026-12-17.txt"));
  EXPECT_NE(log.find("  CodeFileName:   " + other + "\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find(code_), std::string::npos) << log;
  // The window's code-file fields stay as they were.
  EXPECT_EQ(g_app.codeFileName, code_);
}

// LOADSNFILE shows the new list in the window as the window's own command
// does: its name, its kind and what is left of it.
TEST_F(RunOutcomeBench, LoadSnFileShowsTheListInTheWindow) {
  Start();
  g_setup.IEEEAddressOption = 6;
  const std::string list = Path("list.txt");
  std::ofstream(list, std::ios::binary) << "#IEEE_LIST\r\n00124B0000000001\r\n00124B0000000002\r\n";
  RunScript("LOADSNFILE " + list + "\r\n");
  EXPECT_EQ(Dlg().Text(ids::kListFileName), list);
  EXPECT_EQ(Dlg().Text(ids::kListKind), "IEEE qty");
  EXPECT_EQ(Dlg().Text(ids::kPendingCount), "  2");
}

// A procedure whose button the serialization settings would grey can still
// be started from a button left enabled before the settings changed: while
// it runs, its button stays the way to cancel it.
TEST_F(RunOutcomeBench, ARunningProcedureKeepsItsButtonAsItsCancel) {
  Start();
  struct Case {
    int32_t code;
    int32_t serialization;
    int32_t ieeeOption;
  } cases[] = {{12, 0, 0},   // Read SN, serialization off
               {13, 1, 0},   // Write IEEE, no IEEE option
               {14, 0, 5}};  // Read IEEE, serialization off
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const ProcedureRow* row = Procedure_Find(CurrentEdition(), c.code);
    ASSERT_NE(row, nullptr);
    Dlg().Enable(row->buttonId, true);
    g_setup.SerializationEnable = c.serialization;
    g_setup.IEEEAddressOption = c.ieeeOption;
    ASSERT_TRUE(ui_.Click(Dlg(), row->buttonId));
    EXPECT_TRUE(Dlg().IsEnabled(row->buttonId));
    ASSERT_TRUE(ui_.PumpUntil([] { return !Procedure_Busy(); }, 600000));
  }
}

}  // namespace
}  // namespace programmer