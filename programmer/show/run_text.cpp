/*
 * Passes report lines, step suffixes, questions and progress on to the report and window code,
 * each behind the same Run_Stopping test, so callers need not check for a stop themselves. Result
 * codes come back unchanged whether or not their text was reported.
 */
#include "programmer/show/run_text.h"

#include <cstdarg>
#include <cstdio>

#include "engine/link/link.h"
#include "platform/ui/types.h"
#include "programmer/edition/message_box.h"
#include "programmer/edition/report.h"
#include "programmer/show/run_flags.h"

namespace programmer {

bool Run_Stopping() {
  // The worker's stop request stays set after a stop until the next run
  // starts; the link's stop flag tells whether a stop is still going on.
  return Procedure_Stop_Requested() && g_link.stopFlag.load() != 0;
}

void Say(std::string_view text) {
  if (!Run_Stopping()) AppendReport(text);
}

int32_t Done(int32_t code) {
  if (!Run_Stopping()) ReportDone(code);
  return code;
}

int32_t Ok(int32_t code) {
  if (!Run_Stopping()) ReportOk(code);
  return code;
}

int32_t Ask(const std::string& text, const std::string& caption, uint32_t type) {
  if (Run_Stopping()) return platform::ui::IDCANCEL;
  return Message_Box_Auto(text, caption, type);
}

// Goes through the Ask above, so a stopping run gets kCancel even for a yes/no question, whose box
// has no Cancel button.
job::Answer Ask(const job::Question& question) {
  namespace ui = platform::ui;
  uint32_t type =
      question.severity == job::Severity::kError ? ui::MB_ICONERROR : ui::MB_ICONWARNING;
  if (question.answers == job::Answers::kYesNo) type |= ui::MB_YESNO;
  if (question.answers == job::Answers::kOkCancel) type |= ui::MB_OKCANCEL;
  switch (Ask(std::string(question.text), std::string(question.caption), type)) {
    case ui::IDYES:
      return job::Answer::kYes;
    case ui::IDNO:
      return job::Answer::kNo;
    case ui::IDCANCEL:
      return job::Answer::kCancel;
    // IDOK lands here, and so does any other button value.
    default:
      return job::Answer::kOk;
  }
}

void Progress(int32_t percent) {
  if (!Run_Stopping()) Progress_Show(percent);
}

// Text longer than 1023 characters is cut: vsnprintf keeps the last place for the ending zero
// byte.
std::string Format(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

}  // namespace programmer
