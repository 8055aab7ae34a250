// Scripts in the programmer's own window on the simulated bench: the
// Script File button runs a script on the worker thread, -rf runs one on
// the GUI thread at start-up and closes the program, and VCCON, VCCOFF and
// RESET reach the target through the window's buttons.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "engine/adapter/adapter.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "platform/os/clock.h"
#include "platform/ui/headless.h"
#include "platform/usb/bench.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/command_line.h"
#include "programmer/dialogs/about_dialog.h"
#include "programmer/edition/edition.h"
#include "programmer/single/main_dialog.h"
#include "programmer/edition/report.h"
#include "programmer/script/script.h"
#include "programmer/files/setup_file.h"
#include "programmer/run/worker.h"
#include "sim/adapter/adapter_hardware.h"
#include "sim/bench/bench.h"

namespace programmer {
namespace {

// Runs scripts through the real main window on a simulated bench and compares what reached the
// target, the report and the window's text. The fixture installs a copy of the edition in which
// one procedure row is replaced by a stub; Open then builds the bench, the link, the settings file
// and the window, in that order. A test starts a script by a button click or by a command line set
// before Open, pumps the GUI, and reads the stub's thread id and call count to tell where the
// script ran.
constexpr int kScriptButton = 1062;

// Written by the stub on whichever thread runs the procedure and read by the tests once the run is
// over, so the reads need no lock.
std::thread::id g_procedureThread;
int g_blankChecks = 0;

// Stands in for the procedure of row 5. It touches no hardware: it notes the calling thread,
// counts the call and returns 1 as its pass mark.
int32_t BlankCheckHere(job::Run& /*run*/) {
  g_procedureThread = std::this_thread::get_id();
  ++g_blankChecks;
  return 1;
}

// Owns the bench, the window and a temporary folder for one test. The constructor resets the
// program's global state and the destructor resets it again, so nothing set by one test leaks into
// the next. The bench and the window stay null until Open is called.
class ScriptBench : public ::testing::Test {
 protected:
  ScriptBench() : useUi_(ui_) {
    App_State_Reset();
    Report_Clear_All();
    Script_State_Reset();
    Setup_Reset_Defaults();
    g_commandLine.clear();
    g_blankChecks = 0;
    // The rows are copied before one is changed, so the shared edition table keeps its own
    // functions for other tests in the same process.
    rows_.assign(kQuelvaneEdition.procedures.begin(), kQuelvaneEdition.procedures.end());
    for (ProcedureRow& row : rows_) {
      if (row.code == 5) row.run = BlankCheckHere;
    }
    edition_ = kQuelvaneEdition;
    edition_.procedures = rows_;
    Edition_Install(&edition_);
    // mkdtemp writes the final name over the X characters, so the template has to be a writable
    // array and not a string literal.
    char folder[] = "/tmp/yqd-script-bench-XXXXXX";
    folder_ = mkdtemp(folder);
    g_script.traceFolder = folder_;
    Script_Set_Trace_Viewer([](const std::string&) {});
    // The splash closes itself.
    ui_.OnModal(StartUp2View::kDialogId,
                [](platform::ui::Dialog& d) { d.EndDialog(platform::ui::IDOK); });
  }
  ~ScriptBench() override {
    // The order matters: the worker is stopped before the window goes, the link is closed while
    // the bench is still installed, and the rule breaches are read after that so that those of the
    // closing are counted too.
    Procedure_Shutdown();
    dialog_.reset();
    Link_Close();
    if (bench_) {
      for (const auto& b : bench_->Breaches()) ADD_FAILURE() << b.rule << ": " << b.detail;
    }
    scoped_.reset();
    Script_State_Reset();
    Edition_Install(nullptr);
    Setup_Reset_Defaults();
    App_State_Reset();
    Report_Clear_All();
    g_commandLine.clear();
    const std::string command = "rm -rf '" + folder_ + "'";
    if (system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << folder_;
  }

  std::string WriteScript(const std::string& text) {
    const std::string path = folder_ + "/bench.sf";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the path is returned. A second call replaces the script under the same path.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // The bench, then the window, which connects the adapter and runs its
  // start-up command.
  void Open(
      const std::string& benchText = "adapter serial=20041234 type=8\ntarget chip=CC2530F256\n") {
    std::string error;
    bench_ = sim::Bench::Parse(benchText, &error);
    ASSERT_TRUE(bench_) << error;
    scoped_ = std::make_unique<platform::usb::ScopedBench>(bench_);
    Link_Construct();
    Adapter_Reset_State();
    // These two settings must be in place before the setup file is written below, because the
    // window takes its start values from that file.
    g_setup.PowerFromPODEnable = 1;
    g_setup.Vcc_in_mV = 3300;
    // The window starts from config.ini in the working folder.
    WriteSetupFile(Config_Ini_Path(), kSetupFlagsBase | kSetupConfigIni);
    dialog_ = std::make_unique<CVELDRANDlg>(edition_);
    ui_.Open(*dialog_);
    // Pumping carries out the start-up command. With -rf on the command line the script has
    // already ended when Open returns.
    ui_.Pump();
  }
  sim::TargetSupply& Supply() {
    return bench_->FindAdapter(20041234)->Part<sim::AdapterHardware>().supply;
  }

  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend useUi_;
  std::vector<ProcedureRow> rows_;
  Edition edition_;
  std::string folder_;
  std::shared_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::usb::ScopedBench> scoped_;
  std::unique_ptr<CVELDRANDlg> dialog_;
};

TEST_F(ScriptBench, TheScriptFileButtonRunsTheScriptOnTheWorker) {
  Open();
  ASSERT_EQ(g_link.openFlag, 1);
  const std::string path = WriteScript("VCCON\r\nBLANKCHECK\r\nRESET\r\n");
  // Filled in directly, in place of the file dialog that would otherwise choose the script.
  g_app.scriptFileName = path;
  g_app.scriptFileTitle = "bench.sf";
  g_app.scriptLoaded = 1;
  ASSERT_TRUE(ui_.Click(*dialog_, kScriptButton));
  // Read before anything is pumped, while the button still offers to cancel the run.
  EXPECT_EQ(dialog_->Text(kScriptButton), "CANCEL: bench.sf");
  ASSERT_TRUE(ui_.PumpUntil([] { return !Procedure_Busy(); }));
  EXPECT_EQ(g_blankChecks, 1);
  EXPECT_NE(g_procedureThread, std::this_thread::get_id());
  EXPECT_TRUE(Supply().on());
  EXPECT_NE(Report_History().find(" --- Reset Target Device ---"), std::string::npos);
  EXPECT_EQ(dialog_->Text(kScriptButton), "Script: bench.sf");
  EXPECT_EQ(g_app.scriptRunning.load(), 0);

  // The file changes but its name does not, so the supply going off also shows that a click reads
  // the script again instead of running the lines kept from the first click.
  WriteScript("VCCOFF\r\n");
  ASSERT_TRUE(ui_.Click(*dialog_, kScriptButton));
  ASSERT_TRUE(ui_.PumpUntil([] { return !Procedure_Busy(); }));
  EXPECT_FALSE(Supply().on());
  for (const std::string& p : ui_.ScriptProblems()) ADD_FAILURE() << p;
}

TEST_F(ScriptBench, AMessageBoxOfAScriptOnTheWorkerIsAnsweredInTheWindow) {
  Open();
  g_app.scriptFileName = WriteScript(
      "MESSAGEBOX YESNO\r\n\"Next board?\"\r\nIF BUTTONYES GOTO yes\r\nEND\r\n>yes\r\n"
      "BLANKCHECK\r\nRETURN\r\n");
  g_app.scriptFileTitle = "bench.sf";
  g_app.scriptLoaded = 1;
  ui_.AnswerMessageBox(platform::ui::IDYES, "Next board?");
  ui_.AnswerMessageBox(platform::ui::IDOK, "return without call");
  ASSERT_TRUE(ui_.Click(*dialog_, kScriptButton));
  ASSERT_TRUE(ui_.PumpUntil([] { return !Procedure_Busy(); }));
  EXPECT_EQ(g_blankChecks, 1);
  EXPECT_NE(g_procedureThread, std::this_thread::get_id());
  const auto boxes = ui_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Line [000]");
  EXPECT_EQ(boxes[1].caption, "Script file command ERROR");
  EXPECT_TRUE(ui_.ScriptProblems().empty());
}

TEST_F(ScriptBench, AStartUpScriptRunsOnTheGuiThreadAndClosesTheWindow) {
  g_commandLine = "-rf " + WriteScript("VCCON\r\nBLANKCHECK\r\n");
  // Has to be set before Open, which runs the start-up command.
  Open();
  EXPECT_EQ(g_blankChecks, 1);
  EXPECT_EQ(g_procedureThread, std::this_thread::get_id());
  EXPECT_TRUE(Supply().on());
  EXPECT_FALSE(dialog_->IsOpen());
  EXPECT_EQ(g_app.dialogUp.load(), 0);
}

// VCCOFF without an adapter: the POWER button's command says the adapter
// is missing, once.
TEST_F(ScriptBench, VccOffWithoutAnAdapterSaysSoOnce) {
  const auto missing = [this] {
    int n = 0;
    for (const auto& box : ui_.MessageBoxes()) {
      // rfind with position 0 matches at the start of the text only, which makes this a prefix
      // test; whatever follows the first sentence is ignored.
      n += box.text.rfind("The programming adapter is not connected", 0) == 0 ? 1 : 0;
    }
    return n;
  };
  // Boxes shown as they are, not answered by the script.
  g_commandLine = "-rf " + WriteScript("GUIMSGBOX ENABLE\r\nVCCOFF\r\n");
  Open("");
  ASSERT_EQ(g_link.openFlag, 0);
  EXPECT_EQ(missing(), 1);
}

}  // namespace
}  // namespace programmer
