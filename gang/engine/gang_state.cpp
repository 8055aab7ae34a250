/*
 * Holds the gang engine's global state and converts between its two mask forms. User-facing masks
 * number targets from bit 0 up, while the adapter's line port uses the bits in
 * g_targetLineBits.lineBit, so a mask must be converted before it is combined with the other form.
 * A run begins by resetting the result rows here, and later steps overwrite them per target.
 */
#include "gang/engine/gang_state.h"

#include <algorithm>
#include <cstring>

TargetLineBits g_targetLineBits;
uint32_t g_gangTargetSums[kGangTargets] = {};
GangTargetState g_gangState = {};
GangRunState g_gangRun;
// The setup starts with every target enabled.
static_assert(Setup{}.TargetsEnableMask == kAllTargets);
uint8_t g_gangPageBlank[kMaxPages][kGangTargets] = {};
uint8_t g_gangReadBack[kImageSize * kGangTargets];

uint8_t Gang_Lines_Of_Targets(TargetMask targets) {
  uint8_t lines = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (targets & (1u << t)) lines |= g_targetLineBits.lineBit[t];
  }
  return lines;
}

TargetMask Gang_Targets_Of_Lines(uint8_t lines) {
  TargetMask targets = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (lines & g_targetLineBits.lineBit[t]) targets |= static_cast<TargetMask>(1u << t);
  }
  return targets;
}

void Gang_State_Start_Run() {
  GangTargetState& s = g_gangState;
  std::fill(std::begin(s.overall), std::end(s.overall), 0);
  // These rows start at 1 and are cleared for a target that fails, whereas overall, present and
  // connect start at 0.
  for (uint8_t* row : {s.serial, s.retain, s.verify, s.program, s.blank, s.erase, s.lock})
    std::fill(row, row + kGangTargets, 1);
  std::fill(std::begin(s.present), std::end(s.present), 0);
  std::fill(std::begin(s.connect), std::end(s.connect), 0);
  std::fill(std::begin(g_gangRun.clockValid), std::end(g_gangRun.clockValid), 1);
  g_gangRun.lockStep = 0;
  g_gangRun.firstConnect = 0;
  g_gangRun.debugBlocked = 0;
}

void Gang_State_Take_Enable_Mask() {
  for (int t = 0; t < kGangTargets; ++t)
    g_gangState.enable[t] = (g_setup.TargetsEnableMask >> t) & 1 ? 1 : 0;
}

int32_t Target_Line_Active(int32_t n) {
  n = std::clamp(n, 0, kGangTargets - 1);
  return (g_targetLineBits.activeMask & g_targetLineBits.lineBit[n]) != 0 ? 1 : 0;
}

void Gang_Clear_Read_Back() {
  std::memset(g_gangReadBack, 0xFF, sizeof g_gangReadBack);
}
