// Steps that the flash operations of the debug-interface family share
// among their files (clock, erase, sums, write and lock) and with the
// link's access row; nothing else includes this.
#pragma once

#include <cstdint>

#include "engine/ccdebug/debug.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/target/target_state.h"
#include "protocol/ccdebug.h"

namespace ccflash {

namespace dbg = protocol::ccdebug;

inline bool IsNewer() {
  return g_newGeneration != 0;
}
inline int32_t WordSize() {
  return g_flashWordSize == 2 ? 2 : 4;
}

// READ_STATUS alone: allowed whatever state the chip is in, locked or
// running. -1 when no reply came.
inline int32_t ReadStatusOnly() {
  return Tgt_Dbg_Read_Status_Checked(false);
}

inline void LoadRoutine(const uint8_t* routine, int32_t size, int32_t kind) {
  Tgt_Dbg_Write_Xdata(g_ramLoadAddr, routine, size);
  g_ramRoutine = kind;
}

// The link's status check of written blocks (write_checks.cpp), the
// link's row fields writeStatusLead, writeBlockSend and writeStatusCheck.
void WriteStatusLead(bool last);
int32_t WriteBlockSend(int32_t addr, bool last, bool chunksFollow);
int32_t WriteStatusCheck();

}  // namespace ccflash
