/*
 * Keeps one process-wide progress callback, which the setter swaps and Show_Progress calls with
 * the percentage unchanged if it is not null.
 */
#include "engine/target/progress.h"

namespace {
ProgressHook g_progressHook = nullptr;
}  // namespace

ProgressHook Engine_Set_Progress_Hook(ProgressHook hook) {
  ProgressHook previous = g_progressHook;
  g_progressHook = hook;
  return previous;
}

void Show_Progress(int32_t percent) {
  if (g_progressHook != nullptr) g_progressHook(percent);
}
