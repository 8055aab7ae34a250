/*
 * Formats in two passes, one to measure and one to write; an empty result or a format error gives
 * an empty string.
 */
#include "programmer/edition/text_printf.h"

#include <cstdarg>
#include <cstdio>

namespace programmer {

std::string Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so the second pass needs its own copy.
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (size > 0) {
    // The extra char is for the terminating zero, cut off again afterwards.
    text.resize(static_cast<size_t>(size) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(size));
  }
  va_end(again);
  return text;
}

}  // namespace programmer
