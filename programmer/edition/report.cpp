#include "programmer/edition/report.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>

#include "engine/adapter/supply.h"
#include "engine/target/progress.h"
#include "engine/util/errors.h"
#include "platform/ui/dialog.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/edition.h"

namespace programmer {

int32_t g_reportHistoryEnabled = 1;

namespace {

// A text of which the last `keep` characters are kept. Appended to at its
// end; the characters before the kept ones are cut off only once the text
// has grown to twice `keep`, so that an append moves no more than it adds
// (a cut at every append would move the whole kept text each time).
class KeptText {
 public:
  explicit KeptText(size_t keep) : keep_(keep) {}
  void Append(std::string_view text) {
    text_.append(text);
    if (text_.size() >= 2 * keep_) text_.erase(0, text_.size() - keep_);
  }
  std::string_view View() const {
    const std::string_view all(text_);
    return all.size() > keep_ ? all.substr(all.size() - keep_) : all;
  }
  void Clear() { text_.clear(); }

 private:
  size_t keep_;
  std::string text_;
};

struct ReportTexts {
  std::mutex guard;
  std::string report;
  KeptText history{kHistoryKeep};
  std::string last;
  std::string usedEntries;
};

ReportTexts& Texts() {
  static ReportTexts texts;
  return texts;
}

std::atomic<int32_t> g_progress{0};

void KeepLast(std::string& text, size_t keep) {
  if (text.size() > keep) text.erase(0, text.size() - keep);
}

// Shows `text` in the report box with its last line in view. The box
// takes the text itself: `text` is left with what the box held before.
void ShowInBox(std::string& text) {
  if (g_app.mainDialog == nullptr) return;
  platform::ui::Dialog& window = g_app.mainDialog->Window();
  const int box = CurrentEdition().reportBoxId;
  window.SwapText(box, text);
  // To the last line (the box stops there).
  window.ScrollToLine(box, INT_MAX);
  window.UpdateWindow();
}

// Where a text to show is copied under the guard: a buffer of the calling
// thread's own, which keeps its room from one append to the next (the box
// hands back its earlier text, whose room serves for the next copy).
std::string& ShownCopy() {
  thread_local std::string shown;
  return shown;
}

void ProgressHook(int32_t percent) {
  Progress_Show(percent);
}

}  // namespace

void AppendReport(std::string_view text) {
  std::string& shown = ShownCopy();
  {
    ReportTexts& t = Texts();
    std::lock_guard lock(t.guard);
    t.report.append(text);
    KeepLast(t.report, kReportKeep);
    shown.assign(t.report);
  }
  ShowInBox(shown);
}

void AppendReportHistory(std::string_view text) {
  std::string& shown = ShownCopy();
  {
    ReportTexts& t = Texts();
    std::lock_guard lock(t.guard);
    if (g_reportHistoryEnabled != 1) {
      t.history.Clear();
      return;
    }
    t.history.Append(text);
    shown.assign(t.history.View());
  }
  ShowInBox(shown);
}

void AppendHistoryText(std::string_view text) {
  AppendReportHistory(text);
}

std::string Report_Suffix(int32_t code, bool okWord) {
  if (code == kResultOk) return okWord ? "...\t OK\r\n" : "...\t done\r\n";
  std::string suffix = "...\t failed\r\n";
  if (code >= 500) suffix += Engine_Error_Text(code);
  return suffix;
}

int32_t ReportDone(int32_t code) {
  AppendReport(Report_Suffix(code, false));
  return code;
}

int32_t ReportOk(int32_t code) {
  AppendReport(Report_Suffix(code, true));
  return code;
}

int32_t Report_Text_If_Up(std::string_view text) {
  if (g_app.dialogUp.load() == 0 || g_app.mainDialog == nullptr) return 0;
  AppendReport(text);
  return 1;
}

int32_t Report_Done_If_Up(int32_t code) {
  if (g_app.dialogUp.load() == 0 || g_app.mainDialog == nullptr) return 0;
  return ReportDone(code);
}

void Report_Begin_Run() {
  ReportTexts& t = Texts();
  std::lock_guard lock(t.guard);
  if (g_reportHistoryEnabled == 1) {
    t.history.Append(t.report);
  } else {
    t.history.Clear();
  }
  t.report.clear();
}

void Report_End_Run() {
  {
    ReportTexts& t = Texts();
    std::lock_guard lock(t.guard);
    if (g_reportHistoryEnabled == 1) t.history.Append(t.report);
    t.last = t.report;
    t.report.clear();
  }
  AppendHistoryText("");
}

void Report_Clear_All() {
  ReportTexts& t = Texts();
  std::lock_guard lock(t.guard);
  t.report.clear();
  t.history.Clear();
  t.usedEntries.clear();
}

void Report_Clear() {
  ReportTexts& t = Texts();
  std::lock_guard lock(t.guard);
  t.report.clear();
}

std::string Report_Text() {
  ReportTexts& t = Texts();
  std::lock_guard lock(t.guard);
  return t.report;
}

std::string Report_History() {
  ReportTexts& t = Texts();
  std::lock_guard lock(t.guard);
  return std::string(t.history.View());
}

std::string Report_Last() {
  ReportTexts& t = Texts();
  std::lock_guard lock(t.guard);
  return t.last;
}

std::string Report_Used_Entries() {
  ReportTexts& t = Texts();
  std::lock_guard lock(t.guard);
  return t.usedEntries;
}

void Report_Set_Used_Entries(std::string text) {
  ReportTexts& t = Texts();
  std::lock_guard lock(t.guard);
  t.usedEntries = std::move(text);
}

int32_t Progress_Show(int32_t percent) {
  // The single window's progress also refreshes the supply display and
  // stops at 100; the gang window's shows the position as it comes.
  const bool single = CurrentEdition().progressCappedWithSupply;
  if (single) Tgt_Refresh_Throttled();
  const int32_t value = single ? std::clamp<int32_t>(percent, 0, 100) : percent;
  g_progress.store(value);
  if (g_app.dialogUp.load() == 0 || g_app.mainDialog == nullptr) return value;
  platform::ui::Dialog& window = g_app.mainDialog->Window();
  const int bar = CurrentEdition().progressBarId;
  window.SetProgress(bar, value);
  return window.Progress(bar);
}

int32_t Progress_Value() {
  return g_progress.load();
}

void Refresh_Vcc_Display() {
  if (g_app.dialogUp.load() == 0 || g_app.mainDialog == nullptr) return;
  g_app.mainDialog->ShowVccAndCurrent();
}

void Install_Engine_Hooks() {
  Engine_Set_Progress_Hook(&ProgressHook);
  Adapter_Set_Vcc_Refresh_Hook(&Refresh_Vcc_Display);
}

}  // namespace programmer
