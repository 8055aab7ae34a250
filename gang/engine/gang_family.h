// The gang edition's family table: twelve operations per family, the
// debug-interface family reached through the bit-parallel operations and
// the boot-command family through its per-target answers. A missing
// operation returns 0.
#pragma once

#include <cstdint>

#include "gang/engine/gang_state.h"

struct GangFamilyOps {
  int32_t (*writeIeee)(const uint64_t values[kGangTargets]);  // 0
  int32_t (*readLock)(GangByteRecord& out);                   // 1
  int32_t (*eraseChip)(int32_t progress);                     // 2
  void (*unused)();                                           // 3
  // 4: CODE of every target into an interleaved buffer from element 0.
  int32_t (*readBlock)(int32_t addr, uint8_t* out, int32_t count);
  int32_t (*writeBlock)(int32_t addr, const uint8_t* data, int32_t len);  // 5, same data
  int32_t (*readCodeByte)(int32_t addr, GangByteRecord& out);             // 6
  int32_t (*readIeee)();                                                  // 7
  int32_t (*verifyChecksum)();                                            // 8
  int32_t (*blankCheck)();                                                // 9
  int32_t (*writeLock)();                                                 // 10
  int32_t (*connect)();                                                   // 11
};

// The row in use; Tgt_Select_Family_Ops_Gang fills it.
extern GangFamilyOps g_gangOps;

// Fills g_gangOps for g_targetFamily (0 and 1: the debug-interface row; 3:
// the boot-command row; any other family leaves it as it was).
void Tgt_Select_Family_Ops_Gang();

// Slot wrappers: 0 when the slot is empty.
int32_t Tgt_Read_Block_Gang(int32_t addr, uint8_t* out, int32_t count);
int32_t Tgt_Read_Code_Byte_Per_Target_Gang(int32_t addr, GangByteRecord& out);
