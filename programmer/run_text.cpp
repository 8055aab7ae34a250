#include "programmer/run_text.h"

#include <cstdarg>
#include <cstdio>

#include "platform/ui/types.h"
#include "programmer/message_box.h"
#include "programmer/report.h"
#include "programmer/worker.h"

namespace programmer {

void Say(std::string_view text) {
  if (!Procedure_Stop_Requested()) AppendReport(text);
}

int32_t Done(int32_t code) {
  if (!Procedure_Stop_Requested()) ReportDone(code);
  return code;
}

int32_t Ok(int32_t code) {
  if (!Procedure_Stop_Requested()) ReportOk(code);
  return code;
}

int32_t Ask(const std::string& text, const std::string& caption, uint32_t type) {
  if (Procedure_Stop_Requested()) return platform::ui::IDCANCEL;
  return Message_Box_Auto(text, caption, type);
}

void Progress(int32_t percent) {
  if (!Procedure_Stop_Requested()) Progress_Show(percent);
}

std::string Format(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

}  // namespace programmer
