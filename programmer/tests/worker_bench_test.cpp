// The procedure buttons on the simulated bench: a press runs the button's
// procedure on a worker thread that erases and writes a CC2530 through the
// engine; a second press stops it at a packet boundary. Everything runs in
// the bench's simulated time.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/power.h"
#include "engine/tests/write_image_helpers.h"
#include "platform/os/clock.h"
#include "platform/ui/dialog.h"
#include "platform/ui/headless.h"
#include "platform/usb/bench.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/edition.h"
#include "programmer/edition/report.h"
#include "programmer/run/worker.h"
#include "sim/bench/bench.h"
#include "sim/cc/chip.h"
#include "sim/cc/figures.h"
#include "sim/ports/target_port.h"

namespace programmer {
namespace {

using platform::ui::ControlKind;
using platform::ui::MenuState;

constexpr int kEraseButton = 1003;  // ERASE FLASH, code 4
constexpr int kAutoButton = 1001;   // AUTO PROGRAM, code 2
constexpr int kNextButton = 1021;
constexpr int kReadSnButton = 1013;
constexpr int kScriptButton = 1062;
constexpr int kVerifyLockButton = 1004;
constexpr int kReportBox = 1042;
constexpr int kProgressBar = 1038;
constexpr int kMenus[] = {125, 222, 236, 237, 239, 220};

// The main dialog as far as the procedure buttons see it: the buttons,
// RESET, Total, the report box, the progress bar and the menu items that
// a run locks. Its setup refresh and repeat action follow the dialog's
// rules: the lock-dependent buttons by bit 0 of the unlock flag, and a
// locked setup repeats AUTO PROGRAM.
class ButtonsDialog final : public platform::ui::Dialog, public MainDialog, public ProcedureHost {
 public:
  ButtonsDialog() : Dialog(Spec()) {}
  platform::ui::Dialog& Window() override { return *this; }
  int32_t ShowVccAndCurrent() override { return 1; }

  void RefreshSetupState() override {
    for (int id : {1003, 1004, 1005, 1007, 1023}) Enable(id, (g_app.setupUnlock & 1) != 0);
    if (g_app.setupUnlock == 0 && !Procedure_Busy()) SetRepeatAction(1, "");
  }
  void SetRepeatAction(int32_t code, const std::string& text) override {
    if (g_app.setupUnlock == 0) {
      repeatCode = 1;
      repeatText = "AUTO PROGRAM";
    } else {
      repeatCode = code;
      repeatText = text;
    }
  }
  int32_t RepeatActionCode() const override { return repeatCode; }
  void ShowFailedResult() override { ++failedShown; }

  int32_t repeatCode = 0;
  std::string repeatText;
  int failedShown = 0;

 protected:
  void OnCommand(int id, platform::ui::Notify /*code*/) override { Procedure_Button(id); }

 private:
  static platform::ui::DialogSpec Spec() {
    platform::ui::DialogSpec s;
    s.id = 23;
    s.caption = "Quelvane-CC";
    s.width = 600;
    s.height = 400;
    int y = 10;
    for (const ProcedureRow& row : kQuelvaneEdition.procedures) {
      s.controls.push_back({row.buttonId, ControlKind::kButton, std::string(row.caption),
                            {10, y, 150, 20}});
      y += 22;
    }
    s.controls.push_back({1027, ControlKind::kButton, "RESET", {170, 10, 80, 20}});
    s.controls.push_back({1143, ControlKind::kEdit, "", {170, 40, 80, 20}});
    s.controls.push_back({kReportBox, ControlKind::kEdit, "", {260, 10, 330, 300},
                          platform::ui::kMultiLine | platform::ui::kReadOnly});
    s.controls.push_back({kProgressBar, ControlKind::kProgress, "", {260, 320, 330, 20}});
    platform::ui::MenuSpec popup{.id = 0, .text = "Menu"};
    for (int id : kMenus) popup.items.push_back({.id = id, .text = std::to_string(id)});
    s.menu.push_back(popup);
    return s;
  }
};

// What the bench procedure did, for the test to look at after the run.
std::atomic<int32_t> g_runResult{0};
std::atomic<int> g_runs{0};
std::thread::id g_runThread;

// ERASE FLASH and AUTO PROGRAM of this test edition: connect, erase the
// chip and write the code image, as a programming run does.
int32_t EraseAndWrite(job::Run& /*run*/) {
  g_runThread = std::this_thread::get_id();
  ++g_runs;
  int32_t r = Tgt_Connect();
  if (r == 1) r = ProgramWriteImage();
  g_runResult = r;
  return r;
}

int32_t Nothing(job::Run& /*run*/) {
  ++g_runs;
  return 1;
}

std::vector<ProcedureRow> TestRows() {
  std::vector<ProcedureRow> rows(kQuelvaneEdition.procedures.begin(),
                                 kQuelvaneEdition.procedures.end());
  for (ProcedureRow& row : rows) row.run = (row.code == 4 || row.code == 2) ? EraseAndWrite : Nothing;
  return rows;
}

class WorkerBench : public ::testing::Test {
 protected:
  WorkerBench() : useUi_(ui_), rows_(TestRows()) {
    App_State_Reset();
    Report_Clear_All();
    edition_ = kQuelvaneEdition;
    edition_.procedures = rows_;
    Edition_Install(&edition_);
    g_runs = 0;
    g_runResult = 0;
  }
  ~WorkerBench() override {
    Procedure_Shutdown();
    Link_Close();
    if (bench_) {
      for (const auto& b : bench_->Breaches()) ADD_FAILURE() << b.rule << ": " << b.detail;
    }
    g_app.mainDialog = nullptr;
    dialog_.reset();
    scoped_.reset();
    Edition_Install(nullptr);
    Setup_Reset_Defaults();
    App_State_Reset();
    Report_Clear_All();
  }

  void Start(const sim::cc::ChipFaults& faults = {}) {
    bench_ = std::make_shared<sim::Bench>();
    const CcAdapter made = AddCcAdapter(*bench_, *sim::cc::FindChip("CC2530F256"), faults);
    adapter_ = made.adapter;
    chip_ = made.chip;
    scoped_ = std::make_unique<platform::usb::ScopedBench>(bench_);
    OpenAdapterAndSelect(adapter_->hwVersion(), 26);
    g_setup.FlashEraseModeIndex = 1;
    LoadRandomCodeImage(1.0, 3);
    dialog_ = std::make_unique<ButtonsDialog>();
    ui_.Open(*dialog_);
    g_app.mainDialog = dialog_.get();
    g_app.setupUnlock = 255;
    dialog_->RefreshSetupState();
  }

  ButtonsDialog& Dlg() { return *dialog_; }
  bool RunToEnd() {
    return ui_.PumpUntil([] { return !Procedure_Busy(); });
  }
  // Simulated time on the GUI thread while the worker runs on; cut short
  // when the worker waits for the window (the GUI thread would hold it).
  void WaitMs(uint64_t ms) {
    const bool called =
        platform::os::CurrentClock().WaitFor([this] { return ui_.Queued() > 0; }, ms * 1000);
    ASSERT_FALSE(called) << "the worker called the window";
  }
  std::vector<uint8_t>& Flash() { return chip_->Flash().main; }

  // Buttons and menus as they are between runs (setup unlocked, no
  // serialization).
  void ExpectIdleControls() {
    for (int id : {1001, 1003, 1004, 1005, 1006, 1007, 1008, 1021, 1023, 1027, 1062, 1143}) {
      EXPECT_TRUE(Dlg().IsEnabled(id)) << id;
    }
    for (int id : {1009, 1011, 1013, 1032}) EXPECT_FALSE(Dlg().IsEnabled(id)) << id;
    for (int id : {125, 222, 236, 237, 239}) {
      EXPECT_EQ(Dlg().GetMenuState(id), MenuState::kEnabled) << id;
    }
    EXPECT_EQ(g_app.setupUnlock.load(), 255);
    EXPECT_FALSE(Procedure_Busy());
    EXPECT_EQ(g_link.stopFlag.load(), 0);
  }

  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend useUi_;
  std::vector<ProcedureRow> rows_;
  Edition edition_;
  std::shared_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::usb::ScopedBench> scoped_;
  sim::Adapter* adapter_ = nullptr;
  sim::cc::CcChip* chip_ = nullptr;
  std::unique_ptr<ButtonsDialog> dialog_;
};

TEST_F(WorkerBench, APressRunsTheProcedureOnTheWorkerAndGivesTheControlsBack) {
  Start();
  ASSERT_TRUE(ui_.Click(Dlg(), kEraseButton));

  // Running: the button cancels, every other procedure button and the
  // setup are locked.
  EXPECT_TRUE(Procedure_Busy());
  EXPECT_EQ(ProcedureOpCode.load(), 4);
  EXPECT_EQ(Dlg().Text(kEraseButton), "***CANCEL***");
  EXPECT_TRUE(Dlg().IsEnabled(kEraseButton));
  for (int id : {1001, 1004, 1005, 1006, 1007, 1008, 1021, 1023, 1062, 1027, 1143}) {
    EXPECT_FALSE(Dlg().IsEnabled(id)) << id;
  }
  for (int id : kMenus) EXPECT_EQ(Dlg().GetMenuState(id), MenuState::kGrayed) << id;
  EXPECT_EQ(g_app.setupUnlock.load(), 0);

  ASSERT_TRUE(RunToEnd());
  EXPECT_NE(g_runThread, std::this_thread::get_id());
  EXPECT_EQ(g_runResult.load(), 1);
  ExpectFlashIsWriteImage(Flash());
  EXPECT_EQ(Dlg().Text(kEraseButton), "ERASE FLASH");
  ExpectIdleControls();
  EXPECT_EQ(ProcedureOpCode.load(), 4);  // kept until the next start
  // NEXT and F5 repeat what ran.
  EXPECT_EQ(Dlg().repeatCode, 3);
  EXPECT_EQ(Dlg().repeatText, "ERASE FLASH");
}

TEST_F(WorkerBench, ASecondPressStopsAtAPacketBoundaryAndTheAdapterStillAnswers) {
  Start();
  Dlg().repeatCode = 5;
  ASSERT_TRUE(ui_.Click(Dlg(), kEraseButton));
  WaitMs(400);  // well into the write
  ASSERT_TRUE(Procedure_Busy());
  ASSERT_TRUE(ui_.Click(Dlg(), kEraseButton));

  const std::string report = Report_Text();
  EXPECT_EQ(report.find("Attempting graceful stop"), 0u) << report;
  EXPECT_NE(report.find("...\t done\r\nYQD should still respond correctly\t\r\n"
                        "ERASE FLASH...\t failed\r\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(Dlg().Text(kEraseButton), "ERASE FLASH");
  EXPECT_EQ(Dlg().failedShown, 1);
  EXPECT_EQ(Dlg().Progress(kProgressBar), 0);
  EXPECT_EQ(ProcedureOpCode.load(), 0);
  ExpectIdleControls();
  EXPECT_EQ(Dlg().repeatCode, 5);  // a stopped run sets no repeat action
  // The procedure was cut short: it failed and the chip is not all written.
  EXPECT_NE(g_runResult.load(), 1);
  EXPECT_NE(g_runResult.load(), 0);
  int32_t unwritten = 0;
  for (int32_t a = 0; a <= g_flashEnd; ++a) unwritten += Flash()[a] != g_code.writeImage.data[a];
  EXPECT_GT(unwritten, 0);

  // The stop left nothing running: no transfer goes out any more.
  const int transfers = adapter_->counters().transfersOut;
  WaitMs(100);
  EXPECT_EQ(adapter_->counters().transfersOut, transfers);

  // The adapter and the chip answer the next run, which writes them whole.
  ASSERT_TRUE(ui_.Click(Dlg(), kEraseButton));
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(g_runResult.load(), 1);
  ExpectFlashIsWriteImage(Flash());
  EXPECT_EQ(g_runs.load(), 2);
}

// A link operation that does not come back: once a stop is asked for it
// stays busy 3 s more of the worker's time, so the stop's one-second wait
// cannot reach a packet boundary wherever the worker's time stands.
int32_t StuckInTheLink(job::Run& /*run*/) {
  ++g_runs;
  {
    LinkBusy busy;
    platform::os::Clock& clock = platform::os::CurrentClock();
    while (!Link_Stopped()) clock.DelayUs(1000);
    clock.DelayUs(3'000'000);
  }
  g_runResult = 0;
  return 0;
}

TEST_F(WorkerBench, AStopThatCannotReachABoundaryInASecondFailsAndTheWorkerUnwindsAlone) {
  for (ProcedureRow& row : rows_) {
    if (row.code == 4) row.run = StuckInTheLink;
  }
  Start();
  ASSERT_TRUE(ui_.Click(Dlg(), kEraseButton));
  WaitMs(300);
  ASSERT_TRUE(Procedure_Busy());
  ASSERT_TRUE(ui_.Click(Dlg(), kEraseButton));

  const std::string report = Report_Text();
  EXPECT_EQ(report.find("Attempting graceful stop."), 0u) << report;
  EXPECT_NE(report.find(".\t failed\r\nYQD stopped responding (might require reconnect)\t\r\n"
                        "ERASE FLASH...\t failed\r\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(Dlg().failedShown, 1);
  // The controls are back at once, while the worker may still be in the
  // link, which stays stopped until the worker has unwound by itself.
  EXPECT_EQ(Dlg().Text(kEraseButton), "ERASE FLASH");
  EXPECT_TRUE(Dlg().IsEnabled(kAutoButton));
  EXPECT_EQ(ProcedureOpCode.load(), 0);
  EXPECT_EQ(g_app.setupUnlock.load(), 255);

  ASSERT_TRUE(ui_.PumpUntil([] { return !Procedure_Busy(); }));
  EXPECT_EQ(g_link.stopFlag.load(), 0);

  // The next press starts a fresh run.
  for (ProcedureRow& row : rows_) {
    if (row.code == 4) row.run = EraseAndWrite;
  }
  ASSERT_TRUE(ui_.Click(Dlg(), kEraseButton));
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(g_runResult.load(), 1);
  EXPECT_EQ(g_runs.load(), 2);
}

// Captions and the repeat action after a run that ends by itself, by
// button. A setup that the user locked keeps AUTO PROGRAM.
struct CaptionCase {
  int button;
  int32_t unlock;          // the setup's own lock state
  int32_t repeatBefore;    // the repeat code before the run
  std::string running;     // caption while the worker runs
  std::string ended;       // caption after it
  int32_t repeatCode;      // repeat action after it
  std::string repeatText;
};

TEST_F(WorkerBench, CaptionsAndRepeatActionFollowTheProcedureThatRan) {
  Start();
  g_app.scriptFileTitle = "production-line-script.txt";
  const CaptionCase cases[] = {
      {kAutoButton, 255, 0, "***CANCEL***", "AUTO PROG.", 1, "AUTO PROGRAM"},
      {1007, 255, 0, "***CANCEL***", "BLANK CHECK", 4, "BLANK CHECK"},
      {1008, 255, 3, "***CANCEL***", "READ / COPY", 8, "READ / COPY"},
      {1008, 0, 3, "***CANCEL***", "READ / COPY", 1, "AUTO PROGRAM"},  // locked by the user
      {kScriptButton, 255, 0, "CANCEL: production-line-", "Script: production-line-", 9,
       "Script File"},
      {kReadSnButton, 255, 4, "***X***", "Read SN", 4, ""},
      {kNextButton, 255, 4, "***CANCEL***", "NEXT  ( F5 )", 4, ""},
      {kVerifyLockButton, 255, 4, "***CANCEL***", "Verify LOCK Bits", 4, ""},
      {kVerifyLockButton, 255, 2, "***CANCEL***", "Verify LOCK Bits", 2, "Verify LOCK Bits"},
  };
  for (const CaptionCase& c : cases) {
    SCOPED_TRACE(c.button);
    g_app.setupUnlock = c.unlock;
    g_setup.SerializationEnable = c.button == kReadSnButton ? 1 : 0;
    Dlg().repeatCode = c.repeatBefore;
    Dlg().repeatText = "";
    Dlg().Enable(c.button, true);
    ASSERT_TRUE(ui_.Click(Dlg(), c.button));
    EXPECT_EQ(Dlg().Text(c.button), c.running);
    EXPECT_EQ(Dlg().Text(c.button).size() <= kScriptCaptionMax, true);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Dlg().Text(c.button), c.ended);
    EXPECT_EQ(g_app.setupUnlock.load(), c.unlock);
    EXPECT_EQ(Dlg().repeatCode, c.repeatCode);
    if (!c.repeatText.empty() || c.repeatCode != c.repeatBefore) {
      EXPECT_EQ(Dlg().repeatText, c.repeatText);
    }
  }
}

TEST_F(WorkerBench, AStoppedScriptRunAndALockedSetupComeBackAsTheButtonFoundThem) {
  Start();
  struct Case {
    std::string title;
    int32_t unlock;
    std::string stopped;
  };
  const Case cases[] = {{"a.txt", 255, "Script: a.txt"}, {"", 0, "Script - none"}};
  rows_[9].run = EraseAndWrite;  // the script runs a long job
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stopped);
    g_app.scriptFileTitle = c.title;
    g_app.setupUnlock = c.unlock;
    Dlg().Enable(kScriptButton, true);
    ASSERT_TRUE(ui_.Click(Dlg(), kScriptButton));
    WaitMs(200);
    ASSERT_TRUE(ui_.Click(Dlg(), kScriptButton));
    EXPECT_EQ(Dlg().Text(kScriptButton), c.stopped);
    EXPECT_EQ(g_app.setupUnlock.load(), c.unlock);
    EXPECT_FALSE(Procedure_Busy());
  }
}

TEST_F(WorkerBench, OnlyTheRunningProceduresButtonStopsIt) {
  Start();
  ASSERT_TRUE(ui_.Click(Dlg(), kEraseButton));
  Procedure_Button(kAutoButton);  // as the keyboard handling would call it
  EXPECT_EQ(Report_Text().find("Attempting"), std::string::npos);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(g_runResult.load(), 1);
  EXPECT_EQ(g_runs.load(), 1);
}

}  // namespace
}  // namespace programmer
