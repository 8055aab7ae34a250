// The frame of every programming procedure: the adapter connection at
// start-up, the adapter gate, the start of a run (adapter checks, pins,
// target supply on and settled), the target connection of the first step
// that needs it, and the end of a run (pins released, supply off, the
// result line with the run time, the optional reset or application start,
// the result banner), the last three SingleRun's own (single_run.h: Start,
// Connect, Finish). Everything but ConnectAdapter runs on the worker.
#pragma once

#include <cstdint>

#include "programmer/edition/app_state.h"
#include "programmer/show/run_window.h"

namespace programmer {

// After this many prompts for an external supply that nobody can switch
// on (the answers are given automatically) the run gives up.
inline constexpr int kUnattendedSupplyPrompts = 3;

// Start-up connection of the adapter: 1 connected, 0 not.
int32_t ConnectAdapter();
// An identified adapter with confirmed firmware is open (no box).
bool Adapter_Ready();
// 1 when an identified adapter with confirmed firmware can serve the
// selected device, else 0 after an error box.
int32_t CheckAdapter();
// Bit of a run's result for its end (SingleRun::Finish): the reset or
// application start of the setup is allowed.
inline constexpr int32_t kAllowStart = 0x4000;

// Resets what outlives a run (the pass mark, the oversize question, the
// unblock permission, the result calls: tests and program start).
void Frame_State_Reset();

}  // namespace programmer
