// Lock bits.
#include <algorithm>
#include <vector>

#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/ccdebug/flash_internal.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/flash_data.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "protocol/ccdebug.h"

namespace dbg = protocol::ccdebug;

using ccflash::IsNewer;
using ccflash::WordSize;

namespace {

// The targets taking part whose lock status tells a debug lock.
uint8_t DebugLocked(const TargetAccess& access) {
  TargetBytes status{};
  if (access.lockStatusAfterNop) {
    access.readStatus(status);
  } else {
    access.readStatusOnly(status);
  }
  const uint8_t active = access.active();
  uint8_t locked = 0;
  for (int32_t t = 0; t < Target_Count(access); ++t) {
    // A status of 0xFF has every bit set and would pass the lock test by itself, so it is ruled
    // out first and never counts as locked.
    if ((active & (1u << t)) && status[t] != 0xFF && (status[t] & dbg::status::kDebugLocked))
      locked |= static_cast<uint8_t>(1u << t);
  }
  return locked;
}

}  // namespace

// Newer chips are compared first and written only on a difference, while older chips are always
// written and then checked, by reading back or by status. The result is 1 even when nothing
// verified; failures show only in the mask given to keepLockVerified.
int32_t Tgt_Dbg_Write_Lock_Bits(const TargetAccess& access) {
  const uint8_t active = access.active();
  uint8_t verified = 0;
  uint8_t judged = active;
  if (IsNewer()) {
    uint8_t wanted[16];
    int32_t count = 0;
    Code_Build_Lock_Bytes(&count, wanted);
    std::vector<uint8_t> current(static_cast<size_t>(16 * Target_Count(access)));
    // Mask of the targets whose 16 bytes differ from the wanted ones. A failed read counts as
    // every active target differing, so it leads to a write and, if it fails again, to none
    // verified.
    const auto differing = [&] {
      return Tgt_Read_Block(g_lockLocation, current.data(), 16, access) == 1
                 ? Target_Differing(access, current.data(), wanted, 16, false)
                 : active;
    };
    uint8_t differs = differing();
    if (differs != 0) {
      if (access.lockWriteReloadsRoutine) g_ramRoutine = kRoutineReload;
      access.writeFlash(g_lockLocation, wanted, 16);
      differs = differing();
    }
    // With active 0b0111 and differs 0b0010, targets 0 and 2 are verified (0b0101).
    verified = static_cast<uint8_t>(active & ~differs);
  } else {
    // Selects the info page, so that address 0 below means the lock byte and not program code.
    Tgt_Dbg_Command_Arg(0, dbg::CommandByte(dbg::kWrConfig), dbg::config::kInfoPage);
    Link_Flush(1);
    const uint8_t lock = static_cast<uint8_t>(g_setup.FlashLockProtectionBits);
    // Four copies fill whole flash words at either word size, so the read-back at WordSize() - 1
    // (offset 1 or 3) finds the lock value.
    const uint8_t bytes[4] = {lock, lock, lock, lock};
    if (access.lockWriteReloadsRoutine) g_ramRoutine = kRoutineReload;
    access.writeFlash(0, bytes, 4);
    // Every target's result is judged again, those taking no part failed.
    judged = static_cast<uint8_t>((1u << Target_Count(access)) - 1);
    // With bit 0 set the chip stays open to debugging and the byte can be read back; a failed read
    // leaves every target unverified.
    if (lock & 1) {
      TargetBytes back{};
      if (access.readCodeByte(WordSize() - 1, back) == 1) {
        for (int32_t t = 0; t < Target_Count(access); ++t) {
          if ((active & (1u << t)) && back[t] == lock) verified |= static_cast<uint8_t>(1u << t);
        }
      }
      if (!access.lockWriteEntryLast) Tgt_Dbg_Enter_Debug();
    } else {
      // A debug lock shows in the status only.
      if (!access.lockWriteEntryLast) Tgt_Dbg_Enter_Debug();
      verified = DebugLocked(access);
    }
  }
  if (access.lockWriteEntryLast) Tgt_Dbg_Enter_Debug();
  access.keepLockVerified(verified, judged);
  return kResultOk;
}

int32_t Tgt_Dbg_Read_Lock_Bits(TargetBytes& out, const TargetAccess& access) {
  out.fill(0xFF);
  const uint8_t active = access.active();
  const uint8_t locked = DebugLocked(access);
  for (int32_t t = 0; t < Target_Count(access); ++t) {
    if (locked & (1u << t)) out[t] = 0x00;
  }
  // Newer chips report only 0x00 or 0xFF. With active 0b11 and locked 0b01 the read still runs,
  // for target 1, and target 0 keeps its 0x00.
  if (!IsNewer() && (access.lockByteReadAllLocked || locked != active)) {
    Tgt_Dbg_Command_Arg(0, dbg::CommandByte(dbg::kWrConfig), dbg::config::kInfoPage);
    TargetBytes bytes{};
    if (access.readCodeByte(WordSize() - 1, bytes) == 1) {
      for (int32_t t = 0; t < Target_Count(access); ++t) {
        if ((active & (1u << t)) && bytes[t] != 0xFF && out[t] != 0x00) out[t] = bytes[t];
      }
    }
  }
  Tgt_Dbg_Enter_Debug();
  return kResultOk;
}
