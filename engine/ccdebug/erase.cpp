// Chip and page erase.
#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/ccdebug/flash_internal.h"
#include "engine/link/link.h"
#include "engine/target/progress.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "engine/util/timing.h"
#include "protocol/ccdebug.h"

namespace dbg = protocol::ccdebug;

using ccflash::IsNewer;
using ccflash::WordSize;

// Queues the erase command and sends it at once, then returns without waiting; the caller polls
// the status for the end. Pass nop false for a debug-locked chip, which takes the command but no
// instructions.
void Tgt_Dbg_Start_Chip_Erase(bool nop) {
  if (nop) Tgt_Dbg_Instr1(0, dbg::op::kNop);
  Tgt_Dbg_Command(0, dbg::CommandByte(dbg::kChipErase));
  Link_Flush(1);
}

bool Tgt_Dbg_Chip_Erase_Ended(int32_t status) {
  // The status bit has opposite senses: newer chips hold it set while erasing, older ones set it
  // when done. A cleared bit thus means finished on a newer chip and still erasing on an older
  // one.
  return IsNewer() ? (status & dbg::status::kChipErase) == 0
                   : (status & dbg::status::kChipErase) != 0;
}

int32_t Tgt_Dbg_Erase_Chip(int32_t progress, const TargetAccess& access) {
  Tgt_Clear_Sum_Cache();
  if (progress) Show_Progress(1);
  // A debug-locked chip takes no instructions: only the erase itself.
  const bool locked = access.chipEraseLocked();
  // Setting the timing runs code on the chip, so it must come before the erase and is impossible
  // on a locked one.
  if (!locked) Tgt_Dbg_Set_Flash_Timing(access);
  Tgt_Dbg_Start_Chip_Erase(!locked);
  const uint8_t active = access.active();
  TargetBytes finished{};
  const auto allFinished = [&] {
    for (int32_t t = 0; t < Target_Count(access); ++t) {
      if ((active & (1u << t)) && !finished[t]) return false;
    }
    return true;
  };
  // With no active target the loop is skipped and the result is kErrEraseFailed, since nothing
  // finished.
  for (int32_t k = 0; k < 30 && !allFinished(); ++k) {
    if (progress) Show_Progress((k + access.chipEraseProgressAhead) * 100 / 30);
    Delay_Ms(access.chipErasePollMs);
    TargetBytes status{};
    // Without a reply nothing is known; 0xFF is no chip.
    if ((locked ? access.readStatusOnly(status) : access.readStatus(status)) != 1) continue;
    for (int32_t t = 0; t < Target_Count(access); ++t) {
      // On an older chip 0xFF has the erase bit set and would pass for a finished erase.
      if (!(active & (1u << t)) || status[t] == 0xFF) continue;
      if (Tgt_Dbg_Chip_Erase_Ended(status[t])) finished[t] = 1;
    }
  }
  Delay_Ms(20);
  if (progress) Show_Progress(100);
  access.keepErased(finished);
  // A target that did not finish is left out; the erase fails only when
  // none finished.
  for (int32_t t = 0; t < Target_Count(access); ++t) {
    if (finished[t]) return kResultOk;
  }
  return kErrEraseFailed;
}

int32_t Tgt_Dbg_Erase_Page(int32_t addr, const TargetAccess& access) {
  Tgt_Clear_Sum_Cache();
  // The address registers count flash words: byte address 0x1000 becomes 0x0400 with 4-byte words,
  // 0x0800 with 2-byte ones.
  const int32_t a = addr / WordSize();
  Tgt_Dbg_Instr1(0, 0x00);
  if (IsNewer()) {
    access.writeXdataByte(dbg::reg::kXFaddrh, static_cast<uint8_t>(a >> 8));
    access.writeXdataByte(dbg::reg::kXFaddrl, static_cast<uint8_t>(a));
    // The erase starts with this write, so both address bytes must be in place before it.
    access.writeXdataByte(dbg::reg::kXFctl, dbg::fctl::kErase);
  } else {
    Tgt_Dbg_Instr3(0, 0x75, dbg::reg::kFaddrh, static_cast<uint8_t>(a >> 8));
    Tgt_Dbg_Instr3(0, 0x75, dbg::reg::kFaddrl, static_cast<uint8_t>(a));
    Tgt_Dbg_Instr3(0, 0x75, dbg::reg::kFctl, dbg::fctl::kErase);
  }
  Link_Flush(1);
  const uint8_t active = access.active();
  for (int32_t i = 0; i < 30; ++i) {
    Delay_Ms(1);
    TargetBytes fctl{};
    // A poll without a reply tells nothing: it never ends the wait.
    const bool read = IsNewer() ? access.readXdataByte(dbg::reg::kXFctl, fctl) == 1
                                : access.readData(dbg::reg::kFctl, fctl.data(), 1) == 1;
    if (!read) continue;
    // Done when no target taking part is still busy.
    uint8_t busy = 0;
    for (int32_t t = 0; t < Target_Count(access); ++t) {
      // The flags are merged, so one busy target keeps all waiting and, after 30 polls, fails the
      // page for all, unlike the chip erase, where one finished target is enough.
      if (active & (1u << t)) busy |= fctl[t];
    }
    if ((busy & dbg::fctl::kBusy) == 0) return kResultOk;
  }
  return kErrEraseFailed;
}
