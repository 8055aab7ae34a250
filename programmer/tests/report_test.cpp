// The report text and history, the result suffixes, the progress bar and
// the engine hooks that do nothing while the dialog is down.
#include "programmer/edition/report.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "engine/target/progress.h"
#include "platform/os/clock.h"
#include "platform/ui/headless.h"
#include "programmer/edition/app_state.h"
#include "programmer/tests/test_main_dialog.h"

namespace programmer {
namespace {

using testing::TestMainDialog;

// The character at position i is i % 10, so Numbered(12) is "012345678901". A cut that is off by
// one character therefore gives a different text.
std::string Numbered(size_t count) {
  std::string text;
  for (size_t i = 0; text.size() < count; ++i) text += std::to_string(i % 10);
  text.resize(count);
  return text;
}

// The scoped members refer to the clock and the backend, so each is declared after the object it
// uses. The report texts, g_app and the history switch are global, which is why they are reset
// both before and after a test.
class Report : public ::testing::Test {
 protected:
  Report() : useClock_(clock_), useUi_(ui_) {
    App_State_Reset();
    Report_Clear_All();
    g_reportHistoryEnabled = 1;
  }
  ~Report() override {
    // One test installs the engine hooks; without this the hook would stay in place for later
    // tests.
    Engine_Set_Progress_Hook(nullptr);
    App_State_Reset();
    Report_Clear_All();
    g_reportHistoryEnabled = 1;
  }
  // Only a pointer to the dialog is kept, so it must live as long as the test still reports.
  // dialogUp is set last, once the dialog is open and reachable.
  void Up(TestMainDialog& dialog) {
    ui_.Open(dialog);
    g_app.mainDialog = &dialog;
    g_app.dialogUp = 1;
  }

  platform::os::VirtualClock clock_;
  platform::os::ScopedClock useClock_;
  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend useUi_;
};

TEST_F(Report, KeepsTheLast2000CharactersAndShowsTheEnd) {
  TestMainDialog dialog;
  Up(dialog);
  const std::string lines = "line one\r\nline two\r\n";
  // The two lines take 20 characters, so 2480 digits make the total 2500 and the first 500 must
  // go. The pieces of 1200 and 1300 are each below the limit, so it is their sum that forces the
  // cut.
  const std::string text = Numbered(2500 - lines.size()) + lines;
  AppendReport(text.substr(0, 1200));
  AppendReport(text.substr(1200));
  EXPECT_EQ(Report_Text(), text.substr(500));
  EXPECT_EQ(dialog.Text(1042), text.substr(500));
  // The text ends in a line break, so the last line is the empty one after it; the box has to be
  // scrolled down to that line.
  EXPECT_EQ(dialog.FirstVisibleLine(1042), dialog.LineCount(1042) - 1);
}

TEST_F(Report, HistoryKeepsTheLast6000Characters) {
  // No dialog is up here: the history is kept without a box to show it. Of 7000 characters the
  // first 1000 are dropped.
  const std::string text = Numbered(7000);
  AppendReportHistory(text);
  EXPECT_EQ(Report_History(), text.substr(1000));
}

// The history and the box hold the last 6000 characters of everything
// appended, after every append, whatever the sizes of the pieces (small
// ones, ones that bring it past the kept length, longer than it), from
// lines and from the reports of runs, and again after it was emptied.
TEST_F(Report, HistoryAndBoxHoldTheLast6000CharactersAfterEveryAppend) {
  TestMainDialog dialog;
  Up(dialog);
  std::string all;
  // Compares against a model that never drops anything. The size test keeps the unsigned
  // subtraction from wrapping while less than the kept length has been appended.
  auto expectLast = [&](const std::string& why) {
    const std::string last = all.substr(all.size() > kHistoryKeep ? all.size() - kHistoryKeep : 0);
    ASSERT_EQ(Report_History(), last) << why;
    ASSERT_EQ(dialog.Text(1042), last) << why;
    ASSERT_EQ(dialog.FirstVisibleLine(1042), dialog.LineCount(1042) - 1) << why;
  };
  for (int round = 0; round < 2; ++round) {
    for (size_t piece = 0; piece < 300; ++piece) {
      // Every seventh piece is longer than the whole history, such as 6006 characters for piece 6;
      // the others have 1 to 97.
      const size_t size = piece % 7 == 6 ? 6000 + piece : piece % 97 + 1;
      // Starts the digits at piece % 10 without changing the length, so pieces next to each other
      // differ. The length is at least 1, so back() below is valid; the line break gives the box
      // lines to scroll.
      std::string text = Numbered(size + piece % 10).substr(piece % 10);
      text.back() = '\n';
      // Every fifth piece goes through a run, whose report is cut before it reaches the history.
      // Piece 34 has 6034 characters, of which only the last 2000 are added to the model.
      if (piece % 5 == 4) {
        Report_Begin_Run();
        AppendReport(text);
        Report_End_Run();  // the run's report (its last 2000) goes to the history
        all += text.substr(text.size() > kReportKeep ? text.size() - kReportKeep : 0);
      } else {
        AppendReportHistory(text);
        all += text;
      }
      expectLast("round " + std::to_string(round) + ", piece " + std::to_string(piece));
    }
    Report_Clear_All();
    EXPECT_EQ(Report_History(), "");
    all.clear();
  }
}

TEST_F(Report, HistoryOffEmptiesItAndLeavesTheBox) {
  TestMainDialog dialog;
  Up(dialog);
  AppendReportHistory("earlier\r\n");
  AppendReport("running\r\n");
  g_reportHistoryEnabled = 0;
  // The append made with the switch off discards the new text and the "earlier" that was already
  // there. The box keeps the running report because it is not redrawn from the emptied history.
  AppendReportHistory("more\r\n");
  EXPECT_EQ(Report_History(), "");
  EXPECT_EQ(dialog.Text(1042), "running\r\n");
}

TEST_F(Report, ARunMovesTheReportToHistoryAndLastReport) {
  TestMainDialog dialog;
  Up(dialog);
  AppendReport("before\r\n");
  // Starting a run files whatever was reported before it under the history and begins with an
  // empty report, so Report_Last later holds the run's own lines only.
  Report_Begin_Run();
  EXPECT_EQ(Report_Text(), "");
  EXPECT_EQ(Report_History(), "before\r\n");
  AppendReport("Erasing");
  ReportDone(1);
  EXPECT_EQ(dialog.Text(1042), "Erasing...\t done\r\n");
  Report_End_Run();
  EXPECT_EQ(Report_Text(), "");
  EXPECT_EQ(Report_Last(), "Erasing...\t done\r\n");
  EXPECT_EQ(Report_History(), "before\r\nErasing...\t done\r\n");
  EXPECT_EQ(dialog.Text(1042), Report_History());

  // Without history the box keeps showing the last report.
  g_reportHistoryEnabled = 0;
  Report_Begin_Run();
  AppendReport("Verify");
  ReportOk(1);
  Report_End_Run();
  EXPECT_EQ(Report_History(), "");
  EXPECT_EQ(Report_Last(), "Verify...\t OK\r\n");
  EXPECT_EQ(dialog.Text(1042), "Verify...\t OK\r\n");
}

// Only code 1 is a success, and okWord merely changes its word: code 16 with okWord still says
// failed. A known error code adds its message on a second line. The function needs no dialog, so
// the test uses no fixture.
TEST(ReportSuffix, EndsEveryStepLine) {
  struct Case {
    int32_t code;
    bool okWord;
    std::string suffix;
  } cases[] = {
      {1, false, "...\t done\r\n"},
      {1, true, "...\t OK\r\n"},
      {0, false, "...\t failed\r\n"},
      {15, false, "...\t failed\r\n"},
      {16, true, "...\t failed\r\n"},
      {499, false, "...\t failed\r\n"},
      {635, false, "...\t failed\r\nRetain Data write error.\r\n"},
      {504, true, "...\t failed\r\nTarget Vcc is too low - procedure terminated\r\n"},
      {700, false, "...\t failed\r\n"},  // no text for it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Report_Suffix(c.code, c.okWord), c.suffix) << c.code;
  }
}

TEST_F(Report, HooksDoNothingWhileTheDialogIsDown) {
  TestMainDialog dialog;
  ui_.Open(dialog);
  g_app.mainDialog = &dialog;
  Install_Engine_Hooks();
  // 7 is a marker: it must still be there after the calls made while dialogUp is 0, although the
  // dialog is open and registered.
  dialog.SetProgress(1038, 7);

  EXPECT_EQ(Report_Text_If_Up("Attempting graceful stop"), 0);
  EXPECT_EQ(Report_Done_If_Up(1), 0);
  // The value is held to 0..100 and returned even when nothing is drawn: 150 gives 100 here, and
  // -5 gives 0 below.
  EXPECT_EQ(Progress_Show(150), 100);
  Show_Progress(40);  // the engine's report
  Refresh_Vcc_Display();
  EXPECT_EQ(Report_Text(), "");
  EXPECT_EQ(dialog.Progress(1038), 7);
  EXPECT_EQ(dialog.vccShown, 0);

  g_app.dialogUp = 1;
  EXPECT_EQ(Report_Text_If_Up("Attempting graceful stop"), 1);
  EXPECT_EQ(Report_Done_If_Up(1), 1);
  EXPECT_EQ(dialog.Text(1042), "Attempting graceful stop...\t done\r\n");
  EXPECT_EQ(Progress_Show(150), 100);
  EXPECT_EQ(dialog.Progress(1038), 100);
  Show_Progress(40);
  EXPECT_EQ(dialog.Progress(1038), 40);
  EXPECT_EQ(Progress_Show(-5), 0);
  Refresh_Vcc_Display();
  EXPECT_EQ(dialog.vccShown, 1);
}

// Blocks of one length that divides the kept length: a whole text is
// whole blocks, each well formed, numbered upwards without a gap.
constexpr size_t kBlock = 20;
// The kept texts are 100 and 300 blocks. With another ratio a correct cut could start inside a
// block and look like a torn text.
static_assert(kReportKeep % kBlock == 0 && kHistoryKeep % kBlock == 0);

// Block(7) is "<7", dots up to 19 characters, then ">": 20 in all.
std::string Block(int n) {
  std::string block = "<" + std::to_string(n);
  block.resize(kBlock - 1, '.');
  return block + ">";
}

// An empty text passes, as a reader may look before the first append. The first block may have any
// number, since older ones are cut away; each later one must be exactly one higher.
bool WholeBlocks(const std::string& text) {
  if (text.size() % kBlock != 0) return false;
  int previous = -1;
  for (size_t at = 0; at < text.size(); at += kBlock) {
    const std::string block = text.substr(at, kBlock);
    const int n = std::stoi(block.substr(1));
    if (block != Block(n) || (previous >= 0 && n != previous + 1)) return false;
    previous = n;
  }
  return true;
}

// 3000 blocks are 60000 characters, far more than either text keeps, so the worker keeps cutting
// while this thread reads. The report and the history are judged separately because the worker
// appends to them in two steps, and a read may fall between them.
TEST_F(Report, AReaderNeverSeesATornText) {
  constexpr int kBlocks = 3000;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < kBlocks; ++i) {
      AppendReport(Block(i));
      AppendReportHistory(Block(i));
    }
    done = true;
  });
  int torn = 0;
  while (!done.load()) {
    if (!WholeBlocks(Report_Text())) ++torn;
    if (!WholeBlocks(Report_History())) ++torn;
  }
  worker.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(Report_Text().substr(Report_Text().size() - kBlock), Block(kBlocks - 1));
  EXPECT_EQ(Report_History().size(), kHistoryKeep);
}

TEST_F(Report, TheWorkersReportReachesTheBoxThroughTheGuiThread) {
  TestMainDialog dialog;
  Up(dialog);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < 200; ++i) AppendReport(Block(i));
    Progress_Show(55);
    done = true;
  });
  // The test's thread plays the GUI thread and must pump before it joins; otherwise nothing would
  // carry the worker's updates to the box. done is set last, after the progress call.
  EXPECT_TRUE(ui_.PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(dialog.Text(1042), Report_Text());
  EXPECT_TRUE(WholeBlocks(dialog.Text(1042)));
  EXPECT_EQ(dialog.Progress(1038), 55);
}

}  // namespace
}  // namespace programmer
