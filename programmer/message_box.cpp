/*
 * Answers message boxes either by showing them and waiting for the user or, while a script runs,
 * by picking a button from the box type. Message_Box_Auto makes that choice from the global script
 * flags and falls back to Message_Box_Real, which adds the time a box stayed open to g_pausedMs.
 */
#include "programmer/message_box.h"

#include "engine/util/timing.h"
#include "platform/ui/backend.h"
#include "platform/ui/types.h"
#include "programmer/app_state.h"
#include "programmer/script.h"

namespace programmer {

namespace ui = platform::ui;

int32_t Message_Box_Auto_Answer(uint32_t type, bool negativeAnswers) {
  const uint32_t buttons = type & ui::MB_TYPEMASK;
  // A yes/no box has no Cancel button, so its refusal is IDNO; the other types get IDCANCEL.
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
  // An unattended script run without a display: nobody could answer.
  int32_t unattended = 0;
  if (Script_Unattended_Box(text, caption, type, &unattended)) return unattended;
  ui::Dialog* owner = g_mainDialog != nullptr ? &g_mainDialog->Window() : nullptr;
  const double start = Clock_Ms();
  const int answer = ui::MessageBox(text, caption, type, owner);
  const double open = Clock_Ms() - start;
  // The cast drops fractions: 1500.7 ms adds 1500.
  if (open > 0) g_pausedMs += static_cast<int64_t>(open);
  return answer;
}

int32_t Message_Box_Auto(const std::string& text, const std::string& caption, uint32_t type) {
  const bool scripted = g_scriptAutoRun.load() != 0 || g_scriptRunning.load() != 0;
  // g_forceRealBox takes precedence over a running script.
  if (!scripted || g_forceRealBox.load() != 0) return Message_Box_Real(text, caption, type);
  return Message_Box_Auto_Answer(type, g_negativeAnswers.load() == 1);
}

}  // namespace programmer
