// Opening instances for adapters listed by serial number, from a list file
// ("YQD-nn value" lines) or an inline list ("*#" and values for instances
// 1, 2, ...). A value is a serial number, '*' for any adapter, or (in the
// file) FALSE for none.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/util/text.h"
#include "selector/selector.h"

namespace {

constexpr int32_t kNotListed = -1;
constexpr int32_t kAnyAdapter = -4;
// The serial numbers that an adapter's identity block can hold.
constexpr int32_t kFirstSerial = 20000001;
constexpr int32_t kLastSerial = 20999999;

// The leading decimal digits of the current token (0 when there are none).
int32_t Token_Number() {
  int64_t value = 0;
  for (const char* p = g_lineBuffer; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    value = value * 10 + (*p - '0');
    if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
  }
  return static_cast<int32_t>(value);
}

bool Token_Starts_With(const char* prefix, bool anyCase) {
  const size_t n = std::strlen(prefix);
  return anyCase ? strncasecmp(g_lineBuffer, prefix, n) == 0
                 : std::strncmp(g_lineBuffer, prefix, n) == 0;
}

int Read_Inline_List(const char* values, int32_t* wanted) {
  std::snprintf(g_lineBuffer, kLineMax + 1, "%s", values);
  int listed = 0;
  for (int i = 1; i <= kInstances; ++i) {
    if (Line_Next_Token(i == 1 ? 0 : 1) == 0) break;
    wanted[i] = g_lineBuffer[0] == '*' ? kAnyAdapter : Token_Number();
    listed = i;
  }
  return listed;
}

// The instance number of a first token "YQD-n" or "YQD-nn", or 0.
int Line_Instance_Number() {
  if (!Token_Starts_With("YQD-", true)) return 0;
  const char first = g_lineBuffer[4];
  const char second = first == 0 ? 0 : g_lineBuffer[5];
  if (!std::isdigit(static_cast<unsigned char>(first))) return 0;
  int number = first - '0';
  if (std::isdigit(static_cast<unsigned char>(second))) number = number * 10 + (second - '0');
  return number >= 1 && number <= kInstances ? number : 0;
}

int Read_List_File(const char* path, int32_t* wanted) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return 0;
  int listed = 0;
  while (Line_Read(0, file) > 0) {
    if (Line_Next_Token(-1) == 0) continue;
    const int n = Line_Instance_Number();
    if (n == 0 || Line_Next_Token(1) == 0) continue;
    if (Token_Starts_With("FALSE", true)) continue;
    wanted[n] = g_lineBuffer[0] == '*' ? kAnyAdapter : Token_Number();
    if (n > listed) listed = n;
  }
  std::fclose(file);
  return listed;
}

// The serial number of the adapter at every position 1..64. The library
// may answer the number of adapters for position 0; when it does not, every
// position is asked, so a silent one hides none behind it. Other instances
// would hold their adapters and make them read as busy: they are closed
// first.
void Enumerate_Adapters(int32_t* found) {
  Sel_CloseInstances();
  Load_Instance(1);
  g_selection = 1;
  int32_t count = F_Check_YQD_access(0);
  if (count < 1 || count > kInstances) count = kInstances;
  for (int k = 1; k <= count; ++k) found[k] = F_Check_YQD_access(k);
  Sel_CloseInstances();
}

}  // namespace

int32_t Sel_OpenInstancesAndYQDs(const char* list) {
  Trace("F_OpenInstancesAndYQDs  %s", Sel_Text(list));
  Line_Reader_Reset();
  int32_t wanted[kInstances + 1];
  int32_t found[kInstances + 1];
  for (int i = 0; i <= kInstances; ++i) wanted[i] = found[i] = kNotListed;
  const char* text = Sel_Text(list);
  const int listed = std::strncmp(text, "*#", 2) == 0 ? Read_Inline_List(text + 2, wanted)
                                                      : Read_List_File(text, wanted);
  if (listed == 0) return 0;

  Enumerate_Adapters(found);
  int32_t opened = 0;
  for (int j = 1; j <= listed; ++j) {
    for (int k = 1; k <= kInstances; ++k) {
      if (found[k] < kFirstSerial || found[k] > kLastSerial) continue;
      if (found[k] != wanted[j] && wanted[j] != kAnyAdapter) continue;
      const int32_t loaded = Load_Instance(j);
      g_selection = static_cast<uint8_t>(j);
      F_Check_YQD_access(k);  // binds instance j to position k
      found[k] = 0;
      opened += loaded;
      break;
    }
    // "Any adapter" ends the list.
    if (wanted[j] == kAnyAdapter) break;
  }
  g_selection = opened > 1 ? 0 : 1;
  return opened;
}
