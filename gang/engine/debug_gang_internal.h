// Steps that the gang's debug-interface operations share among their
// files; nothing else includes this.
#pragma once

#include <cstdint>

#include "engine/device/device_table.h"
#include "engine/target/target_state.h"
#include "gang/engine/gang_family.h"
#include "gang/engine/gang_state.h"
#include "gang/engine/transfer.h"

namespace gangdbg {

inline int32_t WordSize() {
  return g_flashWordSize == 2 ? 2 : 4;
}

inline void LoadRoutine(const uint8_t* routine, int32_t size, int32_t kind) {
  Tgt_Dbg_Write_Xdata_Gang(g_ramLoadAddr, routine, size);
  g_ramRoutine = kind;
}

}  // namespace gangdbg
