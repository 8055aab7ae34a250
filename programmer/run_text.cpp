#include "programmer/run_text.h"

#include <cstdarg>
#include <cstdio>

#include "engine/link/link.h"
#include "platform/ui/types.h"
#include "programmer/message_box.h"
#include "programmer/report.h"
#include "programmer/worker.h"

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

void Progress(int32_t percent) {
  if (!Run_Stopping()) Progress_Show(percent);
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
