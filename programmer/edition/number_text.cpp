/*
 * Formats with std::to_chars, which ignores the locale, then pads on the left: 3.14159 with width
 * 6 and 2 decimals gives "  3.14".
 */
#include "programmer/edition/number_text.h"

#include <charconv>

namespace programmer {

std::string Fixed_Text(double value, int width, int decimals) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string text(buffer, result.ptr);
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace programmer
