// Chip erase.
#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/link/link.h"
#include "engine/target/progress.h"
#include "engine/util/errors.h"
#include "engine/util/timing.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/debug_gang_internal.h"
#include "gang/engine/transfer.h"
#include "protocol/ccdebug.h"

namespace dbg = protocol::ccdebug;

using gangdbg::IsNewer;

// Starts the erase on the gang with a single command, then polls the status of all targets
// together. Returns OK if at least one active target finished, so with one failure among six the
// caller must look at g_gangState.erase to find it.
int32_t Tgt_Dbg_Erase_Chip_Gang(int32_t progress) {
  Gang_Clear_Sum_Cache();
  if (progress == 1) Show_Progress(1);
  Tgt_Dbg_Set_Flash_Timing(kGangAccess);
  Tgt_Dbg_Instr1(0, 0x00);
  Tgt_Dbg_Command(0, dbg::CommandByte(dbg::kChipErase));
  Link_Flush(1);
  bool finished[kGangTargets] = {};
  const auto allFinished = [&] {
    // Inactive targets don't hold up the wait. With no target active this is true at once, the
    // polling is skipped and the result is kErrEraseFailed.
    for (int t = 0; t < kGangTargets; ++t) {
      if (Target_Line_Active(t) && !finished[t]) return false;
    }
    return true;
  };
  for (int p = 0; p < 30 && !allFinished(); ++p) {
    if (progress == 1) Show_Progress(p * 100 / 30);
    Delay_Ms(12);
    GangByteRecord status{};
    // Without a reply (all zero) nothing is known; 0xFF is no chip.
    if (Tgt_Dbg_Read_Status_Gang(status) != 1) continue;
    for (int t = 0; t < kGangTargets; ++t) {
      if (!Target_Line_Active(t) || status[t] == 0xFF) continue;
      // The bit's sense is opposite in the two generations: newer chips clear it when the erase is
      // done, older ones set it.
      const bool done = IsNewer() ? (status[t] & dbg::status::kChipErase) == 0
                                  : (status[t] & dbg::status::kChipErase) != 0;
      // Kept once set, so a later poll can't undo it.
      if (done) finished[t] = true;
    }
  }
  Delay_Ms(20);
  if (progress == 1) Show_Progress(100);
  int finishedCount = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Target_Line_Active(t)) continue;
    if (finished[t]) {
      ++finishedCount;
    } else {
      g_gangState.erase[t] = 0;
    }
  }
  return finishedCount > 0 ? kResultOk : kErrEraseFailed;
}
