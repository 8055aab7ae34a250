// The engine's progress reports. The application installs its hook (which
// moves the progress bar and gives the supply display its turn); without
// one the reports go nowhere.
#pragma once

#include <cstdint>

using ProgressHook = void (*)(int32_t percent);

// Installs `hook` (nullptr for none) and returns the previous one.
ProgressHook Engine_Set_Progress_Hook(ProgressHook hook);
// Reports a percentage from 0 to 100.
void Show_Progress(int32_t percent);
