// Opening instances for the adapters that the adapter list names by serial
// number (adapter_list.h).
#include <cstdio>
#include <cstring>

#include "engine/util/text.h"
#include "selector/adapter_list.h"
#include "selector/selector.h"

namespace {

// The serial numbers that an adapter's identity block can hold.
constexpr int32_t kFirstSerial = 20000001;
constexpr int32_t kLastSerial = 20999999;

int Read_List_File(const char* path, int32_t* wanted) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return 0;
  const int listed = Adapter_List_File(file, wanted);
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
  for (int i = 0; i <= kInstances; ++i) wanted[i] = found[i] = kAdapterNotListed;
  const char* text = Sel_Text(list);
  const int listed = std::strncmp(text, "*#", 2) == 0 ? Adapter_List_Inline(text + 2, wanted)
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
