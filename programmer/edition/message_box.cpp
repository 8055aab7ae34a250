/*
 * Answers message boxes in three ways. Message_Box_Auto picks between an answer worked out from
 * the button set, for a script run, and a real box whose open time is added to the paused time in
 * g_app. The third way comes from the modal door: the keeper installed there during static
 * initialisation tells it when there is no display, and receives each modal that went unanswered.
 * That modal becomes a note for standard error and the report, then goes to the script hook or,
 * before the dialog is up, counts as a start-up failure.
 */
#include "programmer/edition/message_box.h"

#include <cstdio>

#include "engine/util/timing.h"
#include "platform/ui/backend.h"
#include "platform/ui/modal_door.h"
#include "platform/ui/types.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/exit_status.h"
#include "programmer/edition/report.h"

namespace programmer {

namespace ui = platform::ui;

int32_t Message_Box_Auto_Answer(uint32_t type, bool negativeAnswers) {
  const uint32_t buttons = type & ui::MB_TYPEMASK;
  // A Yes/No box has no Cancel button, so its refusal has to be No.
  if (negativeAnswers) return buttons == ui::MB_YESNO ? ui::IDNO : ui::IDCANCEL;
  switch (buttons) {
    case ui::MB_OKCANCEL:
      return ui::IDOK;
    case ui::MB_YESNO:
    case ui::MB_YESNOCANCEL:
      return ui::IDYES;
    default:
      return ui::IDCANCEL;
  }
}

int32_t Message_Box_Real(const std::string& text, const std::string& caption, uint32_t type) {
  ui::Dialog* owner = g_app.mainDialog != nullptr ? &g_app.mainDialog->Window() : nullptr;
  const double start = Clock_Ms();
  const int answer = ui::ModalDoor::MessageBox(text, caption, type, owner);
  const double open = Clock_Ms() - start;
  // Whole milliseconds are added: a box open for 1500.9 ms adds 1500.
  if (open > 0) g_app.pausedMs += static_cast<int64_t>(open);
  return answer;
}

std::string Unanswered_Note(const ui::UnansweredModal& modal) {
  const std::string said = modal.answer == ui::IDNO ? "No" : "Cancel";
  switch (modal.kind) {
    // With no caption and the text "Hex files|*.hex" the name is "Hex files"; without a '|' find
    // gives npos and the whole text is used.
    case ui::UnansweredModal::Kind::kFileDialog: {
      // A dialog without a title is named by its first file kind.
      const std::string name =
          modal.caption.empty() ? modal.text.substr(0, modal.text.find('|')) : modal.caption;
      return "File dialog \"" + name + "\" answered Cancel (no display to show it)\r\n";
    }
    case ui::UnansweredModal::Kind::kDialog:
      return "Dialog \"" + modal.caption + "\" answered Cancel (no display to show it)\r\n";
    default:
      return "Message box \"" + modal.caption + "\" answered " + said +
             " (no display to show it):\r\n" + modal.text + "\r\n";
  }
}

namespace {

UnansweredInScript g_unansweredInScript = nullptr;

}  // namespace

void Set_Unanswered_In_Script(UnansweredInScript hook) {
  g_unansweredInScript = hook;
}

void Nobody_Answered(const ui::UnansweredModal& modal) {
  const std::string note = Unanswered_Note(modal);
  std::string line;
  // Standard error gets plain line feeds, while the report keeps the note's CR LF pairs.
  for (char c : note) {
    if (c != '\r') line += c;
  }
  std::fputs(line.c_str(), stderr);
  AppendReport(note);
  // In a script run the script takes the note.
  if (g_unansweredInScript != nullptr && g_unansweredInScript(note)) return;
  // Reached when no hook is set or the hook declined the note. Once the dialog is up, the note
  // alone is enough.
  if (g_app.dialogUp.load() == 0) {
    // Nobody could acknowledge a fault at start-up.
    Note_Startup_Failure();
  }
}

namespace {

// The programmer's answer to whether anyone can answer: nobody, when the
// window is drawn offscreen.
class Keeper final : public ui::ModalKeeper {
 public:
  bool NobodyAnswers() const override { return g_app.noDisplay != 0; }
  void Unanswered(const ui::UnansweredModal& modal) override { Nobody_Answered(modal); }
};

Keeper g_keeper;
// The variable exists only so that its initialiser makes the call before main. It must stay below
// g_keeper, because objects in one source file are constructed in order.
[[maybe_unused]] ui::ModalKeeper* const g_keeperInstalled = ui::ModalDoor::Install(&g_keeper);

}  // namespace

int32_t Message_Box_Auto(const std::string& text, const std::string& caption, uint32_t type) {
  const bool scripted = g_app.scriptAutoRun.load() != 0 || g_app.scriptRunning.load() != 0;
  // forceRealBox wins over both script flags, so a running script can still put a question to the
  // user.
  if (!scripted || g_app.forceRealBox.load() != 0) return Message_Box_Real(text, caption, type);
  return Message_Box_Auto_Answer(type, g_app.negativeAnswers.load() == 1);
}

}  // namespace programmer
