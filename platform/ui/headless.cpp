/*
 * Runs dialogs without windows: user actions go straight into the Dialog's User... methods, and
 * most of them then pump the job queue so that their follow-up work is done on return. Boxes, file
 * dialogs and modal runs take their answers from a script and are recorded, with mismatches
 * gathered in problems_. Timers sit in one list that Advance fires against the process clock. Only
 * the job queue is locked; the script, the records and the timers have no lock.
 */
#include "platform/ui/headless.h"

#include <algorithm>
#include <chrono>

#include "platform/os/clock.h"

namespace platform::ui {

// The update calls are empty because the dialog's own state is all there is to see. What remains
// is the timers, which the view passes on to the backend.
class HeadlessBackend::HeadlessView final : public View {
 public:
  HeadlessView(HeadlessBackend& backend, Dialog& dialog) : backend_(backend), dialog_(dialog) {}
  // timers_ holds plain Dialog pointers, so a dialog's entries have to go when its view does;
  // otherwise Advance could tick a dialog that no longer exists.
  ~HeadlessView() override { backend_.DropTimers(dialog_); }

  void Update(int, Aspect) override {}
  void UpdateMenu(int) override {}
  void UpdateCaption() override {}
  void StartTimer(int id, uint32_t periodMs) override {
    backend_.StartTimer(dialog_, id, periodMs);
  }
  void StopTimer(int id) override { backend_.StopTimer(dialog_, id); }
  void End(int) override { backend_.DropTimers(dialog_); }

 private:
  HeadlessBackend& backend_;
  Dialog& dialog_;
};

HeadlessBackend::HeadlessBackend() : guiThread_(std::this_thread::get_id()) {}

HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::TakeGuiThread() {
  guiThread_ = std::this_thread::get_id();
}

bool HeadlessBackend::OnGuiThread() const {
  return std::this_thread::get_id() == guiThread_;
}

void HeadlessBackend::Attach(Dialog& dialog) {
  ResetDialog(dialog);
  AttachView(dialog, std::make_unique<HeadlessView>(*this, dialog));
  // Timers the dialog set before it had a window start now.
  for (const auto& [id, period] : dialog.Timers()) StartTimer(dialog, id, period);
}

// The id is recorded before the dialog starts, so a run that ends during InitDialog still counts,
// and nested runs are listed in the order they opened. Such an early end also skips the handler.
int HeadlessBackend::RunModal(Dialog& dialog) {
  modals_.push_back(dialog.Id());
  Attach(dialog);
  InitDialog(dialog);
  if (dialog.IsOpen()) {
    auto it = modalHandlers_.find(dialog.Id());
    if (it != modalHandlers_.end()) {
      auto handler = it->second;  // the handler may replace itself
      handler(dialog);
      // The handler may only have posted the command that ends the dialog; it gets its chance to
      // run before the dialog is judged left open.
      Pump();
    }
    if (dialog.IsOpen()) {
      problems_.push_back("modal dialog " + std::to_string(dialog.Id()) + " left open");
      dialog.EndDialog(IDCANCEL);
    }
  }
  DetachView(dialog);
  return dialog.Result();
}

void HeadlessBackend::Open(Dialog& dialog) {
  Attach(dialog);
  InitDialog(dialog);
}

int HeadlessBackend::MessageBox(Dialog*, const std::string& text, const std::string& caption,
                                uint32_t flags) {
  // Starts from the default button with scripted false; both change only if the script supplies an
  // answer that the box has a button for.
  ShownBox box{text, caption, flags, MessageBoxDefault(flags), false};
  if (boxAnswers_.empty()) {
    problems_.push_back("message box without an answer: " + text);
  } else {
    ScriptedBox s = boxAnswers_.front();
    boxAnswers_.pop_front();
    const std::vector<int> buttons = MessageBoxButtons(flags);
    if (!s.expect.empty() && text.find(s.expect) == std::string::npos) {
      // A text mismatch is only noted. The scripted answer is still used, so the run carries on.
      problems_.push_back("message box \"" + text + "\" does not hold \"" + s.expect + "\"");
    }
    if (std::find(buttons.begin(), buttons.end(), s.answer) == buttons.end()) {
      // The unusable answer has already been taken off the queue, so the next box gets the next
      // answer.
      problems_.push_back("answer " + std::to_string(s.answer) + " is no button of \"" + text +
                          "\"");
    } else {
      box.answer = s.answer;
      box.scripted = true;
    }
  }
  boxes_.push_back(box);
  return box.answer;
}

std::optional<std::string> HeadlessBackend::FileDialog(Dialog*, const FileDialogRequest& request) {
  // An empty answer means cancelled. A scripted cancel and a missing answer look alike in the
  // record, and only the missing one adds a problem.
  ShownFileDialog shown{request, std::nullopt};
  if (fileAnswers_.empty()) {
    problems_.push_back("file dialog without an answer: " + request.title);
  } else {
    shown.answer = fileAnswers_.front();
    fileAnswers_.pop_front();
  }
  fileDialogs_.push_back(shown);
  return shown.answer;
}

void HeadlessBackend::Post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  posted_.notify_all();
}

size_t HeadlessBackend::Pump() {
  size_t ran = 0;
  for (;;) {
    std::function<void()> job;
    {
      std::lock_guard lock(mutex_);
      if (jobs_.empty()) return ran;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs with the queue unlocked, since the job may post more jobs or call Pump itself. Jobs
    // posted meanwhile are run by this same loop.
    job();
    ++ran;
  }
}

size_t HeadlessBackend::Queued() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

bool HeadlessBackend::PumpUntil(const std::function<bool()>& done, uint32_t patienceMs) {
  os::CurrentClock().LetLinesGo();
  // The limit is in real time because simulated time moves only when something advances it.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
  for (;;) {
    Pump();
    if (done()) return true;
    std::unique_lock lock(mutex_);
    // A job posted since Pump returned is seen here under the lock, and the wait is skipped.
    if (jobs_.empty()) {
      // Woken by a post; the bounded wait re-checks `done`, which other
      // threads may make true without posting.
      posted_.wait_for(lock, std::chrono::milliseconds(1));
    }
    if (std::chrono::steady_clock::now() > limit) return done();
  }
}

void HeadlessBackend::StartTimer(Dialog& dialog, int id, uint32_t periodMs) {
  // Keeps at most one entry for each dialog and id, so starting a timer again replaces its period
  // and due time.
  StopTimer(dialog, id);
  Timer t;
  t.dialog = &dialog;
  t.id = id;
  // A period of 0 counts as 1 ms, that is 1000 us. With a zero period the due time would never
  // move on and Advance would loop for ever.
  t.periodUs = std::max<uint64_t>(periodMs, 1) * 1000;
  t.dueUs = os::CurrentClock().NowUs() + t.periodUs;
  t.order = timerOrder_++;
  timers_.push_back(t);
}

void HeadlessBackend::StopTimer(Dialog& dialog, int id) {
  std::erase_if(timers_, [&](const Timer& t) { return t.dialog == &dialog && t.id == id; });
}

void HeadlessBackend::DropTimers(Dialog& dialog) {
  std::erase_if(timers_, [&](const Timer& t) { return t.dialog == &dialog; });
}

// Picks the earliest timer afresh on each pass, as a tick may change the list; equal due times go
// by starting order. With a 40 ms timer started at time 0, Advance(100) ticks at 40 and 80, then
// moves the clock to 100 and leaves the timer due at 120.
void HeadlessBackend::Advance(uint64_t ms) {
  os::Clock& clock = os::CurrentClock();
  const uint64_t target = clock.NowUs() + ms * 1000;
  for (;;) {
    auto next =
        std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
          return a.dueUs != b.dueUs ? a.dueUs < b.dueUs : a.order < b.order;
        });
    if (next == timers_.end() || next->dueUs > target) break;
    const uint64_t now = clock.NowUs();
    if (next->dueUs > now) clock.DelayUs(next->dueUs - now);
    // Counted from the due time and not from now, so a late tick does not shift the later ones.
    // This and the two copies below must come before TimerTick, which may change timers_ and
    // invalidate `next`.
    next->dueUs += next->periodUs;
    Dialog* dialog = next->dialog;
    const int id = next->id;
    dialog->TimerTick(id);  // may set, kill or drop timers
    Pump();
  }
  const uint64_t now = clock.NowUs();
  // Handlers may themselves have moved the clock beyond the target, hence the test before the
  // subtraction of unsigned values.
  if (target > now) clock.DelayUs(target - now);
  Pump();
}

bool HeadlessBackend::Click(Dialog& dialog, int id) {
  const bool took = dialog.UserClick(id);
  Pump();
  return took;
}

bool HeadlessBackend::Type(Dialog& dialog, int id, const std::string& text) {
  const bool took = dialog.UserEdit(id, text);
  Pump();
  return took;
}

bool HeadlessBackend::Select(Dialog& dialog, int id, int index) {
  const bool took = dialog.UserSelect(id, index);
  Pump();
  return took;
}

// Needs an exact match of the whole item; among equal items the first is chosen.
bool HeadlessBackend::SelectText(Dialog& dialog, int id, const std::string& item) {
  const std::vector<std::string> items = dialog.Items(id);
  auto it = std::find(items.begin(), items.end(), item);
  if (it == items.end()) return false;
  return Select(dialog, id, static_cast<int>(it - items.begin()));
}

bool HeadlessBackend::DoubleClick(Dialog& dialog, int id) {
  const bool took = dialog.UserDoubleClick(id);
  Pump();
  return took;
}

void HeadlessBackend::Leave(Dialog& dialog, int id) {
  dialog.UserLeave(id);
  Pump();
}

bool HeadlessBackend::Menu(Dialog& dialog, int id) {
  const bool took = dialog.UserMenu(id);
  Pump();
  return took;
}

bool HeadlessBackend::SysCommand(Dialog& dialog, int id) {
  const bool took = dialog.UserSysCommand(id);
  Pump();
  return took;
}

void HeadlessBackend::Key(Dialog& dialog, KeyEvent key) {
  if (!dialog.UserKey(key)) {
    // Read after UserKey, because the key filter may have moved the focus.
    const int focus = dialog.Focus();
    const ControlState* c = dialog.Control(focus);
    // Editing happens at the end of the text, as there is no caret. The whole new text goes
    // through UserEdit, so the dialog handles it like any other edit.
    if (c && c->enabled && c->spec.kind == ControlKind::kEdit && !(c->spec.style & kReadOnly)) {
      std::string text = c->text;
      if (key.key == VK_BACK) {
        if (!text.empty()) text.pop_back();
        dialog.UserEdit(focus, text);
      } else if (key.key == VK_RETURN) {
        dialog.UserEdit(focus, text + "\r\n");
      } else if (key.character >= 32 && key.character < 127) {
        dialog.UserEdit(focus, text + static_cast<char>(key.character));
      }
    }
  }
  Pump();
}

void HeadlessBackend::TypeKeys(Dialog& dialog, const std::string& text) {
  for (char ch : text) {
    KeyEvent key;
    // Each of the two characters is an Enter of its own, so "\r\n" presses Enter twice.
    if (ch == '\r' || ch == '\n') {
      key.key = VK_RETURN;
      key.character = '\r';
    } else {
      const unsigned char u = static_cast<unsigned char>(ch);
      key.character = u;
      if (u >= 'a' && u <= 'z') {
        // Letters share the key code of their capital: 'a' gives key 65 with character 97.
        key.key = u - 'a' + 'A';
      } else if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' ') {
        key.key = u;
      } else {
        key.key = 0xBA;  // a punctuation key; the character tells which
      }
    }
    Key(dialog, key);
  }
}

void HeadlessBackend::Close(Dialog& dialog) {
  dialog.UserClose();
  Pump();
}

void HeadlessBackend::Activate(Dialog& dialog, bool active) {
  if (!dialog.IsOpen()) return;
  dialog.UserActivate(active);
  Pump();
}

// Unlike the other actions this does not pump, so jobs posted by the move wait for the next Pump.
void HeadlessBackend::Move(Dialog& dialog, const Rect& place) {
  if (!dialog.IsOpen()) return;
  dialog.UserMoved(place);
}

void HeadlessBackend::AnswerMessageBox(int answer, std::string expect) {
  boxAnswers_.push_back({answer, std::move(expect)});
}

void HeadlessBackend::AnswerFileDialog(std::optional<std::string> path) {
  fileAnswers_.push_back(std::move(path));
}

void HeadlessBackend::OnModal(int dialogId, std::function<void(Dialog&)> handler) {
  // A later handler for the same id replaces the earlier one. It stays for every further run,
  // whereas the queued answers are used once.
  modalHandlers_[dialogId] = std::move(handler);
}

std::string HeadlessBackend::Describe(const Dialog& dialog) {
  // Indexed by the value of ControlKind, so the names must keep that enum's order and grow with
  // it.
  static const char* const kKinds[] = {"static",  "edit", "button", "default", "check",
                                       "radio",   "drop", "combo",  "list",    "progress",
                                       "picture", "lamp", "group"};
  std::string out;
  for (int id : dialog.ControlOrder()) {
    // Relies on every id in ControlOrder having a control. A disabled button 7 reading Go gives: 7
    // button "Go" disabled.
    const ControlState& c = *dialog.Control(id);
    out += std::to_string(id) + " " + kKinds[static_cast<int>(c.spec.kind)] + " \"" + c.text + "\"";
    if (!c.enabled) out += " disabled";
    if (!c.visible) out += " hidden";
    if (c.checked) out += " checked";
    if (!c.items.empty()) out += " items=" + std::to_string(c.items.size());
    if (c.selection >= 0) out += " selection=" + std::to_string(c.selection);
    if (c.spec.kind == ControlKind::kProgress) out += " progress=" + std::to_string(c.position);
    if (c.picture != 0) out += " picture=" + std::to_string(c.picture);
    out += "\n";
  }
  return out;
}

std::vector<HeadlessBackend::ShownBox> HeadlessBackend::MessageBoxes() const {
  return boxes_;
}

std::vector<HeadlessBackend::ShownFileDialog> HeadlessBackend::FileDialogs() const {
  return fileDialogs_;
}

std::vector<int> HeadlessBackend::ModalsRun() const {
  return modals_;
}

std::vector<std::string> HeadlessBackend::ScriptProblems() const {
  return problems_;
}

// Answers not yet used; a count above zero at the end of a test means fewer boxes or file dialogs
// appeared than were scripted.
size_t HeadlessBackend::PendingAnswers() const {
  return boxAnswers_.size() + fileAnswers_.size();
}

}  // namespace platform::ui
