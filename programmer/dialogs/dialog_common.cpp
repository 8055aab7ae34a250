/*
 * Helpers with no state of their own that the dialogs share to find their owner window and turn
 * numbers into field text and back.
 */
#include "programmer/dialogs/dialog_common.h"

#include <cstdio>

#include "engine/util/numbers.h"
#include "programmer/edition/app_state.h"

namespace programmer {

platform::ui::Dialog* Main_Window() {
  return g_app.mainDialog != nullptr ? &g_app.mainDialog->Window() : nullptr;
}

std::string Hex4_Text(int32_t value) {
  char text[16];
  // A negative value prints eight digits: -1 gives "0xFFFFFFFF", which still fits the buffer.
  std::snprintf(text, sizeof text, "0x%4.4X", static_cast<unsigned>(value));
  return text;
}

std::string Hex2_Text(int32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%2.2X", static_cast<unsigned>(value) & 0xFFu);
  return text;
}

int32_t Edit_Number(const std::string& text, size_t maxChars) {
  return Text_To_Int(text.substr(0, maxChars).c_str());
}

int32_t Clamp_Int(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : value > high ? high : value;
}

}  // namespace programmer
