// The gang dialog's 32 lamps as wanted pictures (the repaint shows them),
// the group rule that sets a row of target lamps, and the over-all result
// of a run per target.
#pragma once

#include <array>
#include <cstdint>

#include "gang/app/gang_ids.h"
#include "job/roles.h"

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

  // By role, as the gang window maps roles to its rows and states to its
  // pictures (Gang_Window_Ids): all six targets set the role's row by the
  // group rule, fewer each its own lamp. A role without a row is not shown.
  // `targets` by bit, bit t target t.
  void Set(job::LampRole role, uint8_t targets, job::LampState state);
  // The role's row by the group rule, where only lamps showing `from`
  // change to `to`.
  void SetWhere(job::LampRole role, job::LampState from, job::LampState to);
  // Target t's lamp of the role shows `state`, past the group rule.
  void Put(job::LampRole role, int target, job::LampState state);
  void SetBanner(job::BannerState state);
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

// The banner of a run's end: passed when it passed and no target failed
// the lock step, passed with some not locked when one did, failed when it
// failed, idle when it was stopped (codes 15 and 31).
job::BannerState Gang_End_State(int32_t code, int32_t overall);
// Its picture: 162, 247, 160 or 158.
int Gang_End_Banner(int32_t code, int32_t overall);

}  // namespace gang
