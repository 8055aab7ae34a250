// Reading the adapter list (adapter_list.h) with the engine's line reader.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/util/text.h"
#include "selector/adapter_list.h"
#include "selector/selector.h"

namespace {

// The leading decimal digits of the current token (0 when there are none).
int32_t Token_Number() {
  // Wider than the result, so that one more digit can be added to a value near the 32-bit limit
  // before the test below looks at it.
  int64_t value = 0;
  // Stops at the first character that is no digit, so "20000015A" gives 20000015. The cast is
  // needed because isdigit is undefined for negative char values.
  for (const char* p = g_lineBuffer; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    value = value * 10 + (*p - '0');
    // Too large a number is held at the maximum: "2147483648" gives 2147483647. The result thus
    // stays non-negative and cannot turn into kAnyAdapter or kAdapterNotListed, which are
    // negative.
    if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
  }
  return static_cast<int32_t>(value);
}

// Compares only as many characters as the prefix has, so a longer token matches too, while a
// shorter one fails at its terminator.
bool Token_Starts_With(const char* prefix, bool anyCase) {
  const size_t n = std::strlen(prefix);
  return anyCase ? strncasecmp(g_lineBuffer, prefix, n) == 0
                 : std::strncmp(g_lineBuffer, prefix, n) == 0;
}

// The instance number of a first token "YQD-n" or "YQD-nn", or 0.
int Line_Instance_Number() {
  // A match also proves that index 4 lies within the string, at worst on its terminator, so the
  // read below needs no length check.
  if (!Token_Starts_With("YQD-", true)) return 0;
  const char first = g_lineBuffer[4];
  // Index 5 is read only when index 4 is not the terminator, which keeps the read inside the
  // string for a bare "YQD-".
  const char second = first == 0 ? 0 : g_lineBuffer[5];
  if (!std::isdigit(static_cast<unsigned char>(first))) return 0;
  int number = first - '0';
  if (std::isdigit(static_cast<unsigned char>(second))) number = number * 10 + (second - '0');
  // "YQD-7" and "YQD-07" both give 7, and "YQD-12" gives 12. Zero or a number above kInstances
  // gives 0, so the caller can use any other result as an index into wanted.
  return number >= 1 && number <= kInstances ? number : 0;
}

}  // namespace

// Works by position: the first value belongs to instance 1, the next to instance 2. The text is
// first copied into the shared line buffer, cut at kLineMax characters, and is then taken apart
// token by token. Values beyond kInstances are not read.
int Adapter_List_Inline(const char* values, int32_t* wanted) {
  std::snprintf(g_lineBuffer, kLineMax + 1, "%s", values);
  int listed = 0;
  for (int i = 1; i <= kInstances; ++i) {
    // Only the first call passes 0, the later ones 1. A result of 0 means no further token and
    // ends the list, leaving the remaining entries as the caller set them.
    if (Line_Next_Token(i == 1 ? 0 : 1) == 0) break;
    // A token without leading digits is stored as 0 and still counts as listed, so the values
    // after it keep their positions.
    wanted[i] = g_lineBuffer[0] == '*' ? kAnyAdapter : Token_Number();
    listed = i;
  }
  return listed;
}

// Takes lines in any order, because each one names its instance. Lines with no token, no valid
// instance number or no value are passed over. If an instance is given twice, the later value
// replaces the earlier one.
int Adapter_List_File(std::FILE* file, int32_t* wanted) {
  int listed = 0;
  while (Line_Read(0, file) > 0) {
    if (Line_Next_Token(-1) == 0) continue;
    // The number has to be taken before the next token is fetched, since both tokens are read from
    // the same g_lineBuffer.
    const int n = Line_Instance_Number();
    if (n == 0 || Line_Next_Token(1) == 0) continue;
    // Skips the line without touching the entry or the highest number. A list with nothing but
    // FALSE lines therefore gives 0, the same as an empty file.
    if (Token_Starts_With("FALSE", true)) continue;
    wanted[n] = g_lineBuffer[0] == '*' ? kAnyAdapter : Token_Number();
    // Keeps the highest instance, not the number of lines. For YQD-05 followed by YQD-02 the
    // result is 5, and entries 1, 3 and 4 keep the caller's value, so the caller has to fill the
    // array beforehand.
    if (n > listed) listed = n;
  }
  return listed;
}
