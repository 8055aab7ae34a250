// Message boxes that answer themselves during script runs, and the time
// spent in real boxes, which only real boxes add to.
#include "programmer/edition/message_box.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/os/clock.h"
#include "platform/ui/headless.h"
#include "programmer/edition/app_state.h"
#include "programmer/tests/test_main_dialog.h"

namespace programmer {
namespace {

namespace ui = platform::ui;

// The headless backend, with a user who takes `openMs` of simulated time
// to answer each box.
class SlowUserBackend final : public ui::Backend {
 public:
  // The wrapper keeps references and owns nothing, so the inner backend and the clock must outlive
  // it.
  SlowUserBackend(ui::HeadlessBackend& inner, platform::os::VirtualClock& clock, uint64_t openMs)
      : inner_(inner), clock_(clock), openMs_(openMs) {}
  void Open(ui::Dialog& dialog) override { inner_.Open(dialog); }
  void Post(std::function<void()> job) override { inner_.Post(std::move(job)); }
  bool OnGuiThread() const override { return inner_.OnGuiThread(); }

 private:
  int RunModal(ui::Dialog& dialog) override { return ForwardRunModal(inner_, dialog); }
  int MessageBox(ui::Dialog* owner, const std::string& text, const std::string& caption,
                 uint32_t flags) override {
    // Advance counts in microseconds, so 750 ms become 750000. The clock moves before the inner
    // backend gives its answer, which places the wait inside the caller's box call, where a
    // measurement around that call sees it.
    clock_.Advance(openMs_ * 1000);
    return ForwardMessageBox(inner_, owner, text, caption, flags);
  }
  std::optional<std::string> FileDialog(ui::Dialog* owner,
                                        const ui::FileDialogRequest& request) override {
    return ForwardFileDialog(inner_, owner, request);
  }

  ui::HeadlessBackend& inner_;
  platform::os::VirtualClock& clock_;
  uint64_t openMs_;
};

enum class Mode {
  kUser,            // no script
  kAutoRun,         // a command-line script
  kScriptRunning,   // the interpreter runs
  kForcedReal,      // a script, but the interpreter asks for a real box
  kNegative,        // the interpreter asks for negative answers
  kNegativeForced,  // negative answers, but a real box
};

// A row joins a box type and a mode; `real` also decides whether the test queues an answer and
// which pause total it expects.
struct BoxCase {
  const char* name;
  uint32_t type;
  Mode mode;
  int32_t expected;  // the answer Message_Box_Auto gives
  bool real;         // a box was shown
};

constexpr uint32_t kWarn = ui::MB_ICONWARNING;
constexpr uint32_t kQuestion = ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2;

// Real boxes are answered by the user with their last button.
const BoxCase kBoxCases[] = {
    {"UserOk", ui::MB_OK | kWarn, Mode::kUser, ui::IDOK, true},
    {"UserYesNo", ui::MB_YESNO | kQuestion, Mode::kUser, ui::IDNO, true},
    {"UserOkCancel", ui::MB_OKCANCEL, Mode::kUser, ui::IDCANCEL, true},

    {"AutoOk", ui::MB_OK | kWarn, Mode::kAutoRun, ui::IDCANCEL, false},
    {"AutoOkCancel", ui::MB_OKCANCEL | kWarn, Mode::kAutoRun, ui::IDOK, false},
    {"AutoYesNo", ui::MB_YESNO | kQuestion, Mode::kAutoRun, ui::IDYES, false},
    {"AutoYesNoCancel", ui::MB_YESNOCANCEL, Mode::kAutoRun, ui::IDYES, false},
    {"AutoRetryCancel", ui::MB_RETRYCANCEL, Mode::kAutoRun, ui::IDCANCEL, false},
    {"AutoAbortRetryIgnore", ui::MB_ABORTRETRYIGNORE, Mode::kAutoRun, ui::IDCANCEL, false},

    {"RunningOkCancel", ui::MB_OKCANCEL, Mode::kScriptRunning, ui::IDOK, false},
    {"RunningYesNo", ui::MB_YESNO | kWarn, Mode::kScriptRunning, ui::IDYES, false},
    {"RunningOk", ui::MB_OK, Mode::kScriptRunning, ui::IDCANCEL, false},

    {"ForcedYesNo", ui::MB_YESNO | kQuestion, Mode::kForcedReal, ui::IDNO, true},
    {"ForcedOk", ui::MB_OK, Mode::kForcedReal, ui::IDOK, true},

    {"NegativeYesNo", ui::MB_YESNO | kQuestion, Mode::kNegative, ui::IDNO, false},
    {"NegativeYesNoCancel", ui::MB_YESNOCANCEL, Mode::kNegative, ui::IDCANCEL, false},
    {"NegativeOkCancel", ui::MB_OKCANCEL, Mode::kNegative, ui::IDCANCEL, false},
    {"NegativeOk", ui::MB_OK | kWarn, Mode::kNegative, ui::IDCANCEL, false},

    {"NegativeForcedOkCancel", ui::MB_OKCANCEL, Mode::kNegativeForced, ui::IDCANCEL, true},
};

// googletest finds this overload by argument-dependent lookup and prints the row's name in
// failures instead of its raw bytes.
void PrintTo(const BoxCase& c, std::ostream* os) {
  *os << c.name;
}

class MessageBoxAuto : public ::testing::TestWithParam<BoxCase> {
 protected:
  static constexpr uint64_t kOpenMs = 750;

  // Members are built in declaration order: the clock is installed before the backends exist, and
  // `slow_` is complete before it becomes the current backend. Destruction runs the other way
  // round.
  MessageBoxAuto() : useClock_(clock_), slow_(ui_, clock_, kOpenMs), useUi_(slow_) {
    App_State_Reset();
  }
  ~MessageBoxAuto() override { App_State_Reset(); }

  // Every mode assigns all four flags, so none is left over from an earlier mode. kForcedReal, for
  // example, sets scriptAutoRun and forceRealBox and clears the other two.
  static void SetMode(Mode mode) {
    g_app.scriptAutoRun = mode == Mode::kAutoRun || mode == Mode::kForcedReal;
    g_app.scriptRunning =
        mode == Mode::kScriptRunning || mode == Mode::kNegative || mode == Mode::kNegativeForced;
    g_app.forceRealBox = mode == Mode::kForcedReal || mode == Mode::kNegativeForced;
    g_app.negativeAnswers = mode == Mode::kNegative || mode == Mode::kNegativeForced;
  }

  platform::os::VirtualClock clock_;
  platform::os::ScopedClock useClock_;
  ui::HeadlessBackend ui_;
  SlowUserBackend slow_;
  ui::ScopedBackend useUi_;
};

TEST_P(MessageBoxAuto, AnswersByModeAndCountsOnlyRealBoxes) {
  const BoxCase& c = GetParam();
  SetMode(c.mode);
  // The total starts above zero to tell adding from overwriting: a real box must leave 40 + 750 =
  // 790, an automatic answer exactly 40.
  g_app.pausedMs = 40;
  // For MB_YESNO the last button is IDNO, the opposite of the IDYES an automatic run gives, so the
  // result also shows who answered.
  const int lastButton = ui::MessageBoxButtons(c.type).back();
  if (c.real) ui_.AnswerMessageBox(lastButton, "Continue");

  EXPECT_EQ(Message_Box_Auto("Continue ?", "Warning", c.type), c.expected);

  const auto boxes = ui_.MessageBoxes();
  if (c.real) {
    // The assertion ends the test on a wrong count, so boxes[0] below is not read from an empty
    // list.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Continue ?");
    EXPECT_EQ(boxes[0].caption, "Warning");
    EXPECT_EQ(boxes[0].flags, c.type);
    EXPECT_EQ(g_app.pausedMs.load(), 40 + static_cast<int64_t>(kOpenMs));
  } else {
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(g_app.pausedMs.load(), 40);
  }
  EXPECT_TRUE(ui_.ScriptProblems().empty());
}

// The row names become test name suffixes, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, MessageBoxAuto, ::testing::ValuesIn(kBoxCases),
                         [](const auto& info) { return std::string(info.param.name); });

// This case uses the fixture without a parameter, so it must not call GetParam. No mode is set
// either: the flags are as App_State_Reset leaves them.
TEST_F(MessageBoxAuto, ARealBoxBelongsToTheMainDialog) {
  testing::TestMainDialog dialog;
  ui_.Open(dialog);
  g_app.mainDialog = &dialog;
  ui_.AnswerMessageBox(ui::IDYES);
  EXPECT_EQ(Message_Box_Auto("Lock ?", "Lock Setup", ui::MB_YESNO), ui::IDYES);
  EXPECT_EQ(g_app.pausedMs.load(), static_cast<int64_t>(kOpenMs));
}

TEST_F(MessageBoxAuto, TheWorkersBoxWaitsForTheGuiThreadsAnswer) {
  testing::TestMainDialog dialog;
  ui_.Open(dialog);
  g_app.mainDialog = &dialog;
  ui_.AnswerMessageBox(ui::IDNO, "Continue");
  std::atomic<bool> done{false};
  int32_t answer = 0;
  // `answer` is a plain integer: the worker writes it before setting `done`, and the test reads it
  // after the join, so the two threads do not touch it at once.
  std::thread worker([&] {
    answer = Message_Box_Auto("Continue ?", "Warning", ui::MB_YESNO);
    done = true;
  });
  // Pumping must come before the join. The worker's call returns after this thread has dealt with
  // the box, so joining first would leave each waiting for the other.
  EXPECT_TRUE(ui_.PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(answer, ui::IDNO);
  EXPECT_EQ(ui_.MessageBoxes().size(), 1u);
  EXPECT_EQ(g_app.pausedMs.load(), static_cast<int64_t>(kOpenMs));
}

}  // namespace
}  // namespace programmer
