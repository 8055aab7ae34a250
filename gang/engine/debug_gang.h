// The gang's parts of the debug-interface family on up to six targets at
// once. Every sequence of the family is the engine's over the gang's
// access row (transfer.h); here is what that row keeps and takes: what a
// connect learnt of each target, the retained range of every target, the
// gang's rule for taking the chips, and the two routines only the gang
// firmware runs. Every operation records its per-target outcome in
// g_gangState; a target that fails drops out while the others go on.
#pragma once

#include <cstdint>

#include "gang/engine/gang_state.h"

// What the last debug entry and connect learnt of each target.
struct GangDebugInfo {
  GangByteRecord status{};
  uint16_t chipId[kGangTargets] = {};
  uint16_t version[kGangTargets] = {};
  int32_t clockKhz[kGangTargets] = {};
  int32_t clockMin = 999999;  // raw measurements over the active targets
  int32_t clockMax = 0;
  int32_t ramSize[kGangTargets] = {};
  int32_t flashSize[kGangTargets] = {};
  uint16_t ids[kGangTargets] = {};  // chip id << 8 | version of the detected targets
  uint64_t ieeeRead[kGangTargets] = {};
};
extern GangDebugInfo g_gangDebug;

// The retained range of every target, interleaved.
inline constexpr int32_t kGangRetainMax = 2048;
extern uint8_t g_gangRetain[kGangRetainMax * kGangTargets];

// The connect's parts.
// Marks the targets a connect found present (those dropped for their
// memory sizes not) and keeps their ID words (the access's keepConnected).
void Tgt_Gang_Keep_Connected(const uint16_t ids[kGangTargets], uint8_t detected, uint8_t dropped);
// The gang's way of taking the chips its targets' debug entry found (the
// access's takeChips).
void Tgt_Gang_Take_Chips(uint8_t& targets, uint16_t ids[kGangTargets]);

// The older chips' 75-byte block-sum routine (parameters at XDATA 0xF080).
extern const uint8_t kGangBlockSumRoutineOlder[75];
// The newer chips' flash-write routine: the block from internal RAM 0x20.
extern const uint8_t kGangWriteRoutineNewer[64];
