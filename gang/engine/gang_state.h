// The gang adapter's targets: the two mask forms, per-target byte records
// and interleaved buffers, the per-target word sums and the per-target
// results of a run. Plain global state, one per loaded engine, like the
// rest of the engine.
#pragma once

#include <cstdint>

#include "engine/code/code_image.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/access.h"

inline constexpr int kGangTargets = kMaxTargets;

// Targets in the user's numbering: bit t stands for target t + 1; 0x3F is
// all six. The form of TargetsEnableMask, of target results and of every
// mask crossing the library's interface.
using TargetMask = uint8_t;
inline constexpr TargetMask kAllTargets = 0x3F;

// The adapter's line port: each target's debug-data line is one bit of it.
// Targets 5 and 6 sit on bits 0x01 and 0x02, in that order.
struct TargetLineBits {
  uint8_t activeMask = 0x3F;  // line bits of the targets taking part; operand of command 81
  uint8_t pad[3] = {};
  uint8_t lineBit[kGangTargets] = {0x20, 0x10, 0x08, 0x04, 0x01, 0x02};
};
extern TargetLineBits g_targetLineBits;

// The one conversion between the two forms.
uint8_t Gang_Lines_Of_Targets(TargetMask targets);
TargetMask Gang_Targets_Of_Lines(uint8_t lines);

// One byte per target: byte t belongs to target t + 1.
using GangByteRecord = TargetBytes;

// Interleaved per-target buffers: element i of target t at i * 6 + t.
constexpr int32_t Gang_Index(int32_t element, int32_t target) {
  return element * kGangTargets + target;
}

// Word sums of the verification, one per target, wrapping like the
// expected sum they are compared with.
extern uint32_t g_gangTargetSums[kGangTargets];

// The per-target results of a run: eleven rows of six bytes.
struct GangTargetState {
  uint8_t overall[kGangTargets];  // 0 failed, 1 passed, 2 disabled
  uint8_t serial[kGangTargets];
  uint8_t retain[kGangTargets];
  uint8_t verify[kGangTargets];
  uint8_t program[kGangTargets];
  uint8_t blank[kGangTargets];  // 1 blank, 2 not blank, 3 blank where the code goes
  uint8_t erase[kGangTargets];
  uint8_t present[kGangTargets];
  uint8_t enable[kGangTargets];
  uint8_t lock[kGangTargets];
  uint8_t connect[kGangTargets];  // 0 absent, 1 connected, 2 debug access locked
};
extern GangTargetState g_gangState;

// Run state beside the rows.
struct GangRunState {
  uint8_t clockValid[kGangTargets] = {1, 1, 1, 1, 1, 1};
  // 1 while AUTO PROGRAM runs, 2 while ERASE FLASH erases all memory.
  int32_t runningProcedure = 0;
  int32_t lockStep = 0;
  int32_t firstConnect = 0;
  int32_t debugBlocked = 0;
};
extern GangRunState g_gangRun;
inline constexpr int32_t kRunningAutoProgram = 1;
inline constexpr int32_t kRunningEraseAll = 2;

// Sets the rows a run resets (enable flags kept; clock-valid flags set).
void Gang_State_Start_Run();
// Copies TargetsEnableMask into the enable row.
void Gang_State_Take_Enable_Mask();

// 1 when target n (0..5; below 0 counts as 0, above 5 as 5) has its line
// bit in the active line mask.
int32_t Target_Line_Active(int32_t n);

// Per-target blank bytes of the page table: [page][target], 0 unknown,
// 1 blank, 2 not blank.
extern uint8_t g_gangPageBlank[kMaxPages][kGangTargets];

// Per-target read-back image, interleaved over the whole address space.
extern uint8_t g_gangReadBack[kImageSize * kGangTargets];
void Gang_Clear_Read_Back();
