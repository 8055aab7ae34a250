// Steps that the gang's debug-interface operations share among their
// files (connect, clock, erase, write, sums, lock and IEEE); nothing else
// includes this.
#pragma once

#include <cstdint>

#include "engine/device/device_table.h"
#include "engine/target/target_state.h"
#include "gang/engine/gang_family.h"
#include "gang/engine/gang_state.h"
#include "gang/engine/transfer.h"

namespace gangdbg {

inline bool IsNewer() {
  return g_newGeneration != 0;
}
inline int32_t WordSize() {
  return g_flashWordSize == 2 ? 2 : 4;
}
inline uint8_t Active() {
  return g_targetLineBits.activeMask;
}
inline uint8_t Line(int t) {
  return g_targetLineBits.lineBit[t];
}

inline void LoadRoutine(const uint8_t* routine, int32_t size, int32_t kind) {
  Tgt_Dbg_Write_Xdata_Gang(g_ramLoadAddr, routine, size);
  g_ramRoutine = kind;
}

// Reads `count` bytes of CODE of every target at addr into `buffer`.
inline bool ReadCode(int32_t addr, uint8_t* buffer, int32_t count) {
  return Tgt_Read_Block_Gang(addr, buffer, count) == 1;
}

}  // namespace gangdbg
