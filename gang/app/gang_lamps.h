// The gang dialog's 32 lamps as wanted pictures (the repaint shows them),
// the group rule that sets a row of target lamps, and the over-all result
// of a run per target.
#pragma once

#include <array>
#include <cstdint>

#include "gang/app/gang_ids.h"

namespace gang {

inline constexpr int kNoFilter = 0;

struct GangLamps {
  std::array<int, ids::kLampCount> wanted{};
  // Set when a lamp was set to 112 or 165.
  bool failureShown = false;

  GangLamps() { ResetAll(); }
  // The banner to 158, the supply lamp kept, every grid lamp to 113.
  void ResetAll();
  // Sets `count` lamps from `first` to `picture` by the group rule: count
  // clamped to 1..6, first to 2..(32 - count); lamp l belongs to target
  // (l - 2) mod 6. A lamp takes the picture when its target is enabled
  // (Over All and Connect rows, and any group of several lamps) or, for a
  // single lamp from row 14 on, when its target's line is active; a lamp
  // at 115 keeps it; with a filter only lamps showing the filter change;
  // a lamp whose target does not qualify shows 113.
  void SetGroup(int count, int first, int filter, int picture);
};

// Over-all results of a run into g_gangState.overall: 2 for a disabled
// target; an enabled target with an active line passes (1) when its
// serial, retain, verify, program, blank (bit 0), erase results and
// present flag are all set, and with lockStep and the lock box on also
// its lock result; an enabled target with an inactive line fails (0).
// Result 0 when no target passed, else the number passed, ORed with 16
// when a target failed the lock step.
int32_t Gang_Overall_Results(int32_t lockStep);

// The supply counts as up above 2.00 V and above Vcc_in_mV - 300.
bool Gang_Supply_Up(int32_t measured_mV);

// The banner of a run's end: 162 when it passed and no target failed the
// lock step, 247 when one did, 160 when it failed, 158 when it was
// stopped (codes 15 and 31).
int Gang_End_Banner(int32_t code, int32_t overall);

}  // namespace gang
