// The headless backend: dialogs without windows, for tests. The dialog's
// own state is what the controls show; this backend adds the user's side
// (clicks, typing, list choices, menu commands, keys), timers that tick in
// simulated time (the process clock, platform::os::CurrentClock()), and a
// script that answers message boxes, file dialogs and modal dialogs.
// Everything shown is recorded. The GUI thread is the thread that made
// the backend; jobs that other threads post wait until it pumps them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/backend.h"
#include "platform/ui/dialog.h"

namespace platform::ui {

class HeadlessBackend final : public Backend {
 public:
  struct ShownBox {
    std::string text;
    std::string caption;
    uint32_t flags = 0;
    int answer = 0;
    bool scripted = false;
  };
  struct ShownFileDialog {
    FileDialogRequest request;
    std::optional<std::string> answer;
  };

  HeadlessBackend();
  ~HeadlessBackend() override;

  // Backend.
  void Open(Dialog& dialog) override;
  void Post(std::function<void()> job) override;
  bool OnGuiThread() const override;
  // Makes the calling thread the GUI thread.
  void TakeGuiThread();

  // The user's side. Each returns false when the control or item could not
  // take the action (unknown, disabled or hidden).
  bool Click(Dialog& dialog, int id);
  bool Type(Dialog& dialog, int id, const std::string& text);  // replaces the text
  bool Select(Dialog& dialog, int id, int index);
  bool SelectText(Dialog& dialog, int id, const std::string& item);
  bool DoubleClick(Dialog& dialog, int id);
  void Leave(Dialog& dialog, int id);  // the control loses the focus
  bool Menu(Dialog& dialog, int id);
  bool SysCommand(Dialog& dialog, int id);
  // A key press: the key filter first, then the dialog's keys, then a
  // focused edit field takes a typed character (Backspace removes one).
  void Key(Dialog& dialog, KeyEvent key);
  // Presses the keys that type `text` ('\r' is Enter).
  void TypeKeys(Dialog& dialog, const std::string& text);
  void Close(Dialog& dialog);  // the window's close box
  // The window becomes the active one, or another window is activated.
  void Activate(Dialog& dialog, bool active = true);
  // The user drags the window to `place`.
  void Move(Dialog& dialog, const Rect& place);

  // Time: moves the process clock on by `ms`, firing each timer when it is
  // due, in order, and handling posted jobs after each tick.
  void Advance(uint64_t ms);
  // Runs the jobs posted so far (posted commands, calls from other
  // threads) and those they post; returns how many ran.
  size_t Pump();
  // Pumps until `done` is true; waits for jobs from other threads in
  // between. False when `done` did not come within `patienceMs` of real
  // time (a guard against a hung test, not a timing).
  bool PumpUntil(const std::function<bool()>& done, uint32_t patienceMs = 10000);
  // Jobs waiting for the GUI thread; any thread.
  size_t Queued() const;

  // The script. Answers are taken in order; a box or file dialog without
  // a scripted answer takes the default button or is cancelled, and is
  // noted as a script problem. `expect`, when given, must occur in the
  // box's text.
  void AnswerMessageBox(int answer, std::string expect = {});
  void AnswerFileDialog(std::optional<std::string> path);
  // Drives dialog `dialogId` whenever it runs modally; when the handler
  // leaves it open it ends with IDCANCEL (a script problem). A modal
  // dialog without a handler ends with IDCANCEL at once.
  void OnModal(int dialogId, std::function<void(Dialog&)> handler);

  // What the dialog's controls show, one control a line in table order:
  // id, kind, text, then the states that differ from a fresh control.
  static std::string Describe(const Dialog& dialog);

  // What was shown.
  std::vector<ShownBox> MessageBoxes() const;
  std::vector<ShownFileDialog> FileDialogs() const;
  std::vector<int> ModalsRun() const;
  std::vector<std::string> ScriptProblems() const;
  size_t PendingAnswers() const;

 private:
  // The blocking calls, reached through the modal door.
  int RunModal(Dialog& dialog) override;
  int MessageBox(Dialog* owner, const std::string& text, const std::string& caption,
                 uint32_t flags) override;
  std::optional<std::string> FileDialog(Dialog* owner, const FileDialogRequest& request) override;

  class HeadlessView;
  struct Timer {
    Dialog* dialog = nullptr;
    int id = 0;
    uint64_t periodUs = 0;
    uint64_t dueUs = 0;
    uint64_t order = 0;
  };
  struct ScriptedBox {
    int answer = 0;
    std::string expect;
  };

  void StartTimer(Dialog& dialog, int id, uint32_t periodMs);
  void StopTimer(Dialog& dialog, int id);
  void DropTimers(Dialog& dialog);
  void Attach(Dialog& dialog);

  std::thread::id guiThread_;
  mutable std::mutex mutex_;  // guards the job queue
  std::condition_variable posted_;
  std::deque<std::function<void()>> jobs_;

  std::vector<Timer> timers_;
  uint64_t timerOrder_ = 0;
  std::deque<ScriptedBox> boxAnswers_;
  std::deque<std::optional<std::string>> fileAnswers_;
  std::map<int, std::function<void(Dialog&)>> modalHandlers_;
  std::vector<ShownBox> boxes_;
  std::vector<ShownFileDialog> fileDialogs_;
  std::vector<int> modals_;
  std::vector<std::string> problems_;
};

}  // namespace platform::ui
