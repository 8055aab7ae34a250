// Selection of instances, enable flags, per-instance results and their
// combination.
#include "selector/selector.h"

// Decides which loaded instance a call reaches and merges the answers. Select_Instance checks one
// candidate and points g_currentModule at its library; Combine_Results then reduces g_results to
// one value. Selection 0 means all instances, so slot 0 of the results holds the combined answer.
uint8_t g_selection = 1;
std::array<uint8_t, kInstances + 1> g_enableFlags{};
std::array<int32_t, kInstances + 1> g_results{};
const platform::os::Library* g_currentModule = nullptr;

bool Select_Instance(int sel, int i) {
  if (sel > kInstances || i > kInstances) return false;
  int take = 0;
  if (i == 0) {
    take = sel;
  } else if (sel == 0) {
    // Step 1 wipes the previous results, so it must run before any answer is stored; skipped
    // instances then read -1.
    if (i == 1) g_results.fill(-1);
    take = i;
  } else if (i == sel) {
    take = i;
  }
  // A refusal leaves g_currentModule on its earlier library, so the return value must be checked
  // first.
  if (take < 1 || g_enableFlags[take] != 1 || !Instance_Loaded(take)) return false;
  g_currentModule = g_instances[take].library;
  return true;
}

int32_t Combine_Results(int sel, bool tookPart) {
  if (sel > kInstances) return -2;
  // The one selected instance answers only for a call it took part in.
  if (sel > 0) return tookPart ? g_results[sel] : -2;
  g_results[0] = -1;
  bool first = true;
  int32_t common = -1;
  for (int n = 1; n <= kInstances; ++n) {
    if (g_enableFlags[n] != 1 || !Instance_Loaded(n)) continue;
    if (first) {
      common = g_results[n];
      first = false;
    } else if (g_results[n] != common) {
      // Answers 1 and 0 give -1, and slot 0 keeps the -1 set above.
      return -1;
    }
  }
  if (first) return -1;
  g_results[0] = common;
  return common;
}

// Disabled instances count here too, as Loaded_Rows ignores the enable flags.
bool Use_Parallel_Calls() { return g_selection == 0 && Loaded_Rows() > 1; }

// The whole value is checked: 300 must not select instance 44.
int32_t Sel_Set_YQD_index(int32_t yqd) {
  Trace("F_Set_YQD_index  %1.1i", yqd);
  if (yqd < 0 || yqd > kInstances) return -2;
  g_selection = static_cast<uint8_t>(yqd);
  return 1;
}

uint8_t Sel_Get_YQD_index(void) {
  Trace("F_Get_YQD_index");
  return g_selection;
}

int32_t Sel_Check_YQD_index(void) {
  Trace("F_Check_YQD_index");
  if (g_selection == 0) return 0;
  // A loaded but disabled instance still returns its number.
  return Instance_Loaded(g_selection) ? g_selection : -2;
}

void Sel_Enable_YQD_index(uint8_t yqd) {
  if (yqd >= 1 && yqd <= kInstances) g_enableFlags[yqd] = 1;
}

void Sel_Disable_YQD_index(uint8_t yqd) {
  if (yqd >= 1 && yqd <= kInstances) g_enableFlags[yqd] = 0;
}

int32_t Sel_LastStatus(uint8_t yqd) {
  Trace("F_LastStatus  %1.1i", yqd);
  if (yqd < 1 || yqd > kInstances || !Instance_Loaded(yqd)) return -2;
  return g_results[yqd];
}

