// The table through which the engine reaches its targets: for each family
// a row of thirteen operations over a target access (access.h: the link's
// one target or the gang adapter's six) and, beside them, the optional
// hooks that the family-independent loops use on the link. The row of the
// selected device's family is copied into g_familyOps and g_familyHooks
// each time targets are connected; nothing outside a family's own folder
// calls its functions by name.
#pragma once

#include <cstdint>

#include "engine/device/families.h"
#include "engine/target/access.h"

// Every operation returns 1 (kResultOk) for success, 16 (kResultOutOfRange)
// for a range beyond the target flash, otherwise an engine error number or
// 0. Each reaches the targets of the access it is given; answers of their
// own per target come as records (a single target's in byte 0).
struct TargetFamilyOps {
  // 0: writes each target's 64-bit IEEE address values[t].
  int32_t (*writeIeeeAddress)(const uint64_t values[kMaxTargets], const TargetAccess& access);
  // 1: each target's lock byte into out (0x00 for a debug-locked chip,
  // 0xFF when none is known); a family without lock bits leaves out as it
  // was and returns 0.
  int32_t (*readLockBits)(TargetBytes& out, const TargetAccess& access);
  // 2: erases the whole chip; progress 1 moves the progress bar.
  int32_t (*chipErase)(int32_t progress, const TargetAccess& access);
  // 3: no operation.
  void (*empty)();
  // 4: the link's: writes a block to the main chip and the matching block
  // to the slave chip of a master and slave pair (families without a pair
  // ignore it). The gang adapter programs no pair and writes by slot 5.
  int32_t (*writeBlockPair)(int32_t addr, const uint8_t* main, const uint8_t* slave, int32_t len);
  // 5: writes len bytes at the flat flash address addr, the same data to
  // every target.
  int32_t (*writeBlock)(int32_t addr, const uint8_t* data, int32_t len, const TargetAccess& access);
  // 6: reads len bytes of flash at addr into an interleaved buffer.
  int32_t (*readBlock)(int32_t addr, uint8_t* buffer, int32_t len, const TargetAccess& access);
  // 7: one byte of flash of every target into out (left as it was where no
  // answer came).
  int32_t (*readCodeByte)(int32_t addr, TargetBytes& out, const TargetAccess& access);
  // 8: reads every target's IEEE address and has the access keep it.
  int32_t (*readIeeeAddress)(const TargetAccess& access);
  // 9: verifies the write image by sums computed on the targets.
  int32_t (*verifyChecksum)(const TargetAccess& access);
  // 10: blank check of all pages.
  int32_t (*blankCheck)(const TargetAccess& access);
  // 11: writes the lock bits of the setup.
  int32_t (*writeLockBits)(const TargetAccess& access);
  // 12: connects the targets.
  int32_t (*connect)(const TargetAccess& access);
};

// What the loops and the shared target operations ask of a family beyond
// its thirteen operations. Every hook may be null: the caller then does
// without (its fallback is stated for each).
struct TargetFamilyHooks {
  // Bytes that Tgt_Write_Range hands to slot 4 at a time; null: 64.
  int32_t (*writeChunk)();
  // Forgets what the family learnt of the last target. Every connect calls
  // this hook of every family row before slot 12.
  void (*clearIdentity)();
  // Fills 1024 bytes of g_code.readBack at addr without reading them when
  // the target proves them all 0x00 or all 0xFF; 1 when filled. Null: the
  // bytes are always read through slot 6.
  int32_t (*quickFillKbyte)(int32_t addr, int32_t len);
  // Reads XDATA (the information area, the factory IEEE address): 1 or 0.
  // Null: the family has no XDATA and such reads fail.
  int32_t (*readXdata)(int32_t addr, uint8_t* buffer, int32_t len);
  // Erases the flash page holding addr: 1, or 631 when it did not finish.
  // Null: the family cannot erase a single page.
  int32_t (*erasePage)(int32_t addr);
  // Word sum of [addr, addr + len) computed on the target, as
  // Tgt_Range_Sum. Null: the bytes are read through slot 6 and summed here.
  int32_t (*rangeSum)(int32_t compare, int32_t addr, int32_t len, uint32_t* sum);
  // Tgt_Write_Range says before each chunk whether another chunk of the
  // same range follows it (1) or not (0), and says -1 when the range has
  // ended, so that the family may check a chunk's outcome with a later
  // chunk's request. Returns 1, or (-1) the error of a chunk that is
  // checked only then, with g_writeFailAddress set. Null: each chunk is
  // checked on its own.
  int32_t (*writeFollows)(int32_t more);
};

// One row of the family table.
struct TargetFamilyRow {
  const char* name;
  // 1 when the family programs a master and slave pair (sets g_twoMcuMode).
  int32_t pairMode;
  TargetFamilyOps ops;
  TargetFamilyHooks hooks;
};

// The row in use. Tgt_Connect fills them for the selected family; a test or
// another edition may set them directly.
extern TargetFamilyOps g_familyOps;
extern TargetFamilyHooks g_familyHooks;

// The row of a family number, or nullptr when it has none.
const TargetFamilyRow* Tgt_Family_Row(int32_t family);
// Puts `row` (nullptr for none) at `family` and returns the row it
// replaces: an edition with its own operations adds or replaces a row here.
// Numbers outside 1..kFamilySlots - 1 are refused (nullptr, nothing set).
const TargetFamilyRow* Tgt_Set_Family_Row(int32_t family, const TargetFamilyRow* row);

// Fills g_familyOps and g_familyHooks for g_targetFamily (0 counts as
// kFamilyDebug) and, where the access programs pairs, sets g_twoMcuMode
// from the row's pairMode. A family without a row leaves every slot and
// hook empty; a family the access does not drive (its `families`) leaves
// them as they were.
void Tgt_Select_Family_Ops(const TargetAccess& access = kLinkAccess);
// Calls the clearIdentity hook of every family row.
void Tgt_Clear_Family_Identities();
