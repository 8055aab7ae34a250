// Page and chip erase.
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
using gangdbg::WordSize;

int32_t Tgt_Dbg_Erase_Page_Gang(int32_t addr) {
  const int32_t a = addr / WordSize();
  Gang_Clear_Sum_Cache();
  Tgt_Dbg_Instr1(0, 0x00);
  if (IsNewer()) {
    Tgt_Dbg_Write_Xdata_Byte_Gang(dbg::reg::kXFaddrh, static_cast<uint8_t>(a >> 8));
    Tgt_Dbg_Write_Xdata_Byte_Gang(dbg::reg::kXFaddrl, static_cast<uint8_t>(a));
    Tgt_Dbg_Write_Xdata_Byte_Gang(dbg::reg::kXFctl, dbg::fctl::kErase);
  } else {
    Tgt_Dbg_Instr3(0, 0x75, dbg::reg::kFaddrh, static_cast<uint8_t>(a >> 8));
    Tgt_Dbg_Instr3(0, 0x75, dbg::reg::kFaddrl, static_cast<uint8_t>(a));
    Tgt_Dbg_Instr3(0, 0x75, dbg::reg::kFctl, dbg::fctl::kErase);
  }
  Link_Flush(1);
  for (int i = 0; i < 30; ++i) {
    Delay_Ms(1);
    GangByteRecord fctl{};
    // A poll without a reply tells nothing: it never ends the wait.
    const bool read = IsNewer() ? Tgt_Dbg_Read_Xdata_Byte_Gang(dbg::reg::kXFctl, fctl) == 1
                                : Tgt_Dbg_Read_Data_Gang(dbg::reg::kFctl, fctl.data(), 1) == 1;
    if (!read) continue;
    uint8_t any = 0;
    for (int t = 0; t < kGangTargets; ++t) {
      if (Target_Line_Active(t)) any |= fctl[t];
    }
    if ((any & dbg::fctl::kBusy) == 0) return kResultOk;
  }
  return kErrEraseFailed;
}

int32_t Tgt_Dbg_Erase_Chip_Gang(int32_t progress) {
  Gang_Clear_Sum_Cache();
  if (progress == 1) Show_Progress(1);
  Tgt_Dbg_Set_Flash_Timing(kGangAccess);
  Tgt_Dbg_Instr1(0, 0x00);
  Tgt_Dbg_Command(0, dbg::CommandByte(dbg::kChipErase));
  Link_Flush(1);
  bool finished[kGangTargets] = {};
  const auto allFinished = [&] {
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
      const bool done = IsNewer() ? (status[t] & dbg::status::kChipErase) == 0
                                  : (status[t] & dbg::status::kChipErase) != 0;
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
