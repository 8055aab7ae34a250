/*
 * Decides which picture each lamp should show and works out how a run ended for each target. Roles
 * and states are translated to rows and pictures by the gang window's table, and the results land
 * in `wanted`; nothing is drawn here. Most changes pass through SetGroup, which checks the
 * target's state, while Put and SetBanner write directly. At the end of a run the value from
 * Gang_Overall_Results, a count with a lock flag, selects the banner.
 */
#include "gang/app/gang_lamps.h"

#include <algorithm>

#include "engine/setup/setup_keys.h"
#include "gang/app/gang_window.h"
#include "gang/engine/gang_state.h"

namespace gang {

// Lamp 1 is 0 only until its first picture is set, so later resets leave the supply lamp alone.
// failureShown is not cleared here.
void GangLamps::ResetAll() {
  wanted[0] = ids::kBannerIdle;
  if (wanted[1] == 0) wanted[1] = ids::kPicOff;
  for (int lamp = 2; lamp < ids::kLampCount; ++lamp) wanted[lamp] = ids::kPicOff;
}

void GangLamps::SetGroup(int count, int first, int filter, int picture) {
  count = std::clamp(count, 1, kGangTargets);
  // Uses the count already clamped: with 6 lamps the highest start is 26, so the loop ends at lamp
  // 31.
  first = std::clamp(first, 2, ids::kLampCount - count);
  for (int lamp = first; lamp < first + count; ++lamp) {
    const int target = (lamp - 2) % kGangTargets;
    const bool byEnable = lamp < ids::kRowEraseBlank || count > 1;
    const bool qualifies =
        byEnable ? g_gangState.enable[target] == 1 : Target_Line_Active(target) == 1;
    int& shown = wanted[static_cast<size_t>(lamp)];
    // Tested before the locked picture, so even a lamp at 115 goes off when its target does not
    // qualify, whatever the filter.
    if (!qualifies) {
      shown = ids::kPicOff;
      continue;
    }
    if (shown == ids::kPicLocked) continue;
    if (filter != kNoFilter && shown != filter) continue;
    shown = picture;
    if (picture == ids::kPicFailed || picture == ids::kPicPartly) failureShown = true;
  }
}

void GangLamps::Set(job::LampRole role, uint8_t targets, job::LampState state) {
  const programmer::MainWindowIds& window = Gang_Window_Ids();
  const int row = window.LampRow(role);
  if (row == 0) return;
  const int picture = window.Picture(state);
  // 63 means all six. Other masks go lamp by lamp, which changes the test from row 14 on: mask 5
  // on row 20 sets lamps 20 and 22 by their active line, not by the enable flag.
  if (targets == (1 << kGangTargets) - 1) {
    SetGroup(kGangTargets, row, kNoFilter, picture);
    return;
  }
  for (int t = 0; t < kGangTargets; ++t) {
    if ((targets & (1 << t)) != 0) SetGroup(1, row + t, kNoFilter, picture);
  }
}

void GangLamps::SetWhere(job::LampRole role, job::LampState from, job::LampState to) {
  const programmer::MainWindowIds& window = Gang_Window_Ids();
  const int row = window.LampRow(role);
  if (row != 0) SetGroup(kGangTargets, row, window.Picture(from), window.Picture(to));
}

void GangLamps::Put(job::LampRole role, int target, job::LampState state) {
  const programmer::MainWindowIds& window = Gang_Window_Ids();
  const int row = window.LampRow(role);
  if (row == 0) return;
  const int picture = window.Picture(state);
  // Neither row nor target is checked; a target of 6 would land in the next row.
  wanted[static_cast<size_t>(row + target)] = picture;
  if (picture == ids::kPicFailed || picture == ids::kPicPartly) failureShown = true;
}

void GangLamps::SetBanner(job::BannerState state) {
  const programmer::MainWindowIds& window = Gang_Window_Ids();
  wanted[static_cast<size_t>(window.bannerLamp)] = window.Banner(state);
}

int32_t Gang_Overall_Results(int32_t lockStep) {
  const GangTargetState& s = g_gangState;
  int32_t passed = 0;
  int32_t lockFailed = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    uint8_t result = 0;
    if (s.enable[t] != 1) {
      result = 2;
    } else if (Target_Line_Active(t) == 1) {
      // Only bit 0 of the combined value counts, so each result must have that bit set.
      result = (s.serial[t] & s.retain[t] & s.verify[t] & s.program[t] & s.blank[t] & s.erase[t] &
                s.present[t]) &
               1;
      if (lockStep == 1 && g_setup.LockSecurityBitsEnable != 0 && s.lock[t] != 1) {
        result = 0;
        lockFailed = 16;
      }
    }
    g_gangState.overall[t] = result;
    if (result == 1) ++passed;
  }
  // The count is at most 6 and stays clear of the 16: three passes and a lock failure give 19.
  // With no pass the lock flag is dropped as well.
  return passed == 0 ? 0 : (lockFailed | passed);
}

bool Gang_Supply_Up(int32_t measured_mV) {
  // Both limits are exclusive. At a setting of 3300 the supply is up from 3001; below 2300 the
  // fixed limit of 2000 decides.
  return measured_mV > 2000 && measured_mV > g_setup.Vcc_in_mV - 300;
}

job::BannerState Gang_End_State(int32_t code, int32_t overall) {
  using job::BannerState;
  if (code == 1) {
    // A run that reports success without one passing target still ends as failed.
    if (overall == 0) return BannerState::kFailed;
    return (overall & 16) != 0 ? BannerState::kPassedSomeNotLocked : BannerState::kPassed;
  }
  if (code == 15 || code == 31) return BannerState::kIdle;
  return BannerState::kFailed;
}

int Gang_End_Banner(int32_t code, int32_t overall) {
  return Gang_Window_Ids().Banner(Gang_End_State(code, overall));
}

}  // namespace gang
