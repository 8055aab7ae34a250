// The table through which the engine reaches a target: for each family a
// row of thirteen operations and, beside them, the optional hooks that the
// family-independent loops use. The row of the selected device's family is
// copied into g_familyOps and g_familyHooks each time a target is
// connected; nothing outside a family's own folder calls its functions by
// name.
#pragma once

#include <cstdint>

#include "engine/device/families.h"

// Every operation returns 1 (kResultOk) for success, 16 (kResultOutOfRange)
// for a range beyond the target flash, otherwise an engine error number or
// 0 (slots 1 and 7 return a byte).
struct TargetFamilyOps {
  // 0: writes the 64-bit IEEE address given as its low and high 32 bits.
  int32_t (*writeIeeeAddress)(uint32_t low, uint32_t high);
  // 1: the lock byte (0x00 for a debug-locked chip, 0xFF when none is known).
  int32_t (*readLockBits)();
  // 2: erases the whole chip; progress 1 moves the progress bar.
  int32_t (*chipErase)(int32_t progress);
  // 3: no operation.
  void (*empty)();
  // 4: writes a block to the main chip and the matching block to the slave
  // chip of a master and slave pair (families without a pair ignore it).
  int32_t (*writeBlockPair)(int32_t addr, const uint8_t* main, const uint8_t* slave, int32_t len);
  // 5: writes len bytes at the flat flash address addr.
  int32_t (*writeBlock)(int32_t addr, const uint8_t* data, int32_t len);
  // 6: reads len bytes of flash at addr into buffer.
  int32_t (*readBlock)(int32_t addr, uint8_t* buffer, int32_t len);
  // 7: one byte of flash.
  int32_t (*readCodeByte)(int32_t addr);
  // 8: reads the target's IEEE address into g_targetIeeeAddress.
  int32_t (*readIeeeAddress)();
  // 9: verifies the write image by sums computed on the target.
  int32_t (*verifyChecksum)();
  // 10: blank check of all pages.
  int32_t (*blankCheck)();
  // 11: writes the lock bits of the setup.
  int32_t (*writeLockBits)();
  // 12: connects the target.
  int32_t (*connect)();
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
  // Fills 1024 bytes of g_readBackImage at addr without reading them when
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
// kFamilyDebug) and sets g_twoMcuMode from the row's pairMode. A family
// without a row leaves every slot and hook empty.
void Tgt_Select_Family_Ops();
// Calls the clearIdentity hook of every family row.
void Tgt_Clear_Family_Identities();

struct TargetAccess;
// The access that reaches the single target: the link's row, which the
// debug-interface family defines. The loops take it unless told another.
const TargetAccess& Tgt_Link_Access();
