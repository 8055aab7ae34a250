// Lock bits.
#include <cstring>

#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/ccdebug/flash_internal.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/family_ops.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "protocol/ccdebug.h"

namespace dbg = protocol::ccdebug;

using ccflash::IsNewer;
using ccflash::ReadStatusOnly;
using ccflash::WordSize;

namespace {

bool ReadFlash(int32_t addr, uint8_t* buffer, int32_t len) {
  return g_familyOps.readBlock != nullptr && g_familyOps.readBlock(addr, buffer, len) == 1;
}

}  // namespace

int32_t Tgt_Dbg_Write_Lock_Bits() {
  g_lockVerified = 0;
  if (IsNewer()) {
    uint8_t wanted[16];
    int32_t count = 0;
    Code_Build_Lock_Bytes(&count, wanted);
    uint8_t current[16];
    const bool read = ReadFlash(g_lockLocation, current, 16);
    if (read && std::memcmp(current, wanted, 16) == 0) {
      g_lockVerified = 1;
    } else {
      g_ramRoutine = kRoutineReload;
      Tgt_Write_Block(g_lockLocation, wanted, 16);
      g_lockVerified =
          ReadFlash(g_lockLocation, current, 16) && std::memcmp(current, wanted, 16) == 0;
    }
  } else {
    Tgt_Dbg_Command_Arg(0, dbg::CommandByte(dbg::kWrConfig), dbg::config::kInfoPage);
    Link_Flush(1);
    const uint8_t lock = static_cast<uint8_t>(g_setup.FlashLockProtectionBits);
    const uint8_t bytes[4] = {lock, lock, lock, lock};
    g_ramRoutine = kRoutineReload;
    Tgt_Write_Block(0, bytes, 4);
    if (lock & 1) {
      g_lockVerified = Tgt_Dbg_Read_Code_Byte_Checked(WordSize() - 1) == lock;
    } else {
      const int32_t status = ReadStatusOnly();
      g_lockVerified = status >= 0 && status != 0xFF && (status & dbg::status::kDebugLocked);
    }
  }
  Tgt_Dbg_Enter_Debug();
  return kResultOk;
}

int32_t Tgt_Dbg_Read_Lock_Bits() {
  int32_t result = 0xFF;
  const int32_t status = ReadStatusOnly();
  if (status >= 0 && status != 0xFF && (status & dbg::status::kDebugLocked)) {
    result = 0x00;
  } else if (!IsNewer()) {
    Tgt_Dbg_Command_Arg(0, dbg::CommandByte(dbg::kWrConfig), dbg::config::kInfoPage);
    const int32_t b = Tgt_Dbg_Read_Code_Byte_Checked(WordSize() - 1);
    if (b >= 0 && b != 0xFF) result = b;
  }
  Tgt_Dbg_Enter_Debug();
  return result;
}
