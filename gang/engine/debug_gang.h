// The debug-interface family on up to six targets at once. Its connect
// (entry, detection, sizes, clock and flash timing), erase, writes, sums,
// verification by sums, blank checks, lock bits, IEEE addresses and
// retained data are the engine's over the gang's access row (transfer.h),
// with the gang's parts below; here: reads. Every operation records its
// per-target outcome in g_gangState; a target that fails drops out while the others
// go on.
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

// Further operations.
// Marks the targets a connect found present (those dropped for their
// memory sizes not) and keeps their ID words (the access's keepConnected).
void Tgt_Gang_Keep_Connected(const uint16_t ids[kGangTargets], uint8_t detected, uint8_t dropped);
// The gang's way of taking the chips its targets' debug entry found (the
// access's takeChips).
void Tgt_Gang_Take_Chips(uint8_t& targets, uint16_t ids[kGangTargets]);
int32_t Tgt_Read_Kbyte_Gang(int32_t addr, int32_t count);  // 1, 0 or 633

// The older chips' 75-byte block-sum routine (parameters at XDATA 0xF080).
extern const uint8_t kGangBlockSumRoutineOlder[75];
// The newer chips' flash-write routine: the block from internal RAM 0x20.
extern const uint8_t kGangWriteRoutineNewer[64];
