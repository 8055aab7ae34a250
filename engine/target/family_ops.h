// The one table through which the engine reaches a target: thirteen
// operations filled for the family of the selected device each time a
// target is connected. Every operation returns 1 for success, 16 for a range
// beyond the target flash, otherwise an engine error number or 0 (slots 1
// and 7 return a byte).
#pragma once

#include <cstdint>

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

// The table in use. Tgt_Connect fills it for the selected family; the gang
// application replaces it with its own.
extern TargetFamilyOps g_familyOps;

// The operations of each family, by family number (1 debug interface, 2 SPI,
// 3 boot-command pair); a null row leaves every slot empty. One row per
// family module.
extern const TargetFamilyOps* const g_familyRows[4];

// Fills g_familyOps for g_targetFamily (0 counts as 1) and sets g_twoMcuMode
// (1 only for the boot-command pair).
void Tgt_Select_Family_Ops();
