/*
 * Routes target operations through a table of function pointers chosen by the selected device's
 * family, so callers need not know which family they drive. Tgt_Connect normally comes first: it
 * has the family's row copied into g_familyOps and g_familyHooks, and later operations go to
 * whatever slot is filled, giving 0 for an empty one. Overloads that take no access work on
 * kLinkAccess.
 */
#include "engine/target/dispatch.h"

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/family_ops.h"
#include "engine/target/progress.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"

TargetFamilyOps g_familyOps{};
TargetFamilyHooks g_familyHooks{};

void Tgt_Select_Family_Ops(const TargetAccess& access) {
  const int32_t family = g_targetFamily == kFamilyNone ? kFamilyDebug : g_targetFamily;
  // A number beyond the mask has no row: an access that drives every
  // family empties the row in use, another keeps it.
  const uint32_t bit = family >= 0 && family < 32 ? uint32_t{1} << family : 0;
  // With family 2 the bit is 4: an access whose mask is 3 returns here, and the row already in use
  // stays.
  if (bit == 0 ? access.families != kEveryFamily : !(access.families & bit)) return;
  const TargetFamilyRow* row = Tgt_Family_Row(family);
  g_familyOps = row != nullptr ? row->ops : TargetFamilyOps{};
  g_familyHooks = row != nullptr ? row->hooks : TargetFamilyHooks{};
  if (access.programsPairs) g_twoMcuMode = row != nullptr && row->pairMode ? 1 : 0;
}

// The family is set before its row is chosen, and state left by the previous target is reset
// before slot 12 runs. With no selected record g_targetFamily keeps its last value.
int32_t Tgt_Connect(const TargetAccess& access) {
  const DeviceRecord* record = Devtable_Selected_Record();
  if (record != nullptr) g_targetFamily = record->family;
  Tgt_Select_Family_Ops(access);
  g_chipMatch = access.connectChipMatch;
  g_ramRoutine = 0;
  g_targetInitialised = 0;
  if (access.connectResetsMemoryMap) {
    g_flashStart = 0;
    g_pageSize = 2048;
  }
  if (!access.programsPairs) g_twoMcuMode = 0;
  if (access.connectForgetsIdentity) {
    g_chipIdRead = 0;
    g_lastIdWord = 0;
    g_chipIdText[0] = '\0';
    Tgt_Clear_Family_Identities();
  }
  return g_familyOps.connect != nullptr ? g_familyOps.connect(access) : 0;
}

int32_t Tgt_Read_Ieee_Address(const TargetAccess& access) {
  return g_familyOps.readIeeeAddress != nullptr ? g_familyOps.readIeeeAddress(access) : 0;
}

int32_t Tgt_Write_Ieee_Address(const uint64_t values[kMaxTargets], const TargetAccess& access) {
  return g_familyOps.writeIeeeAddress != nullptr ? g_familyOps.writeIeeeAddress(values, access) : 0;
}

int32_t Tgt_Write_Ieee_Address(uint32_t low, uint32_t high) {
  // The cast widens high first, as a 32-bit value cannot be shifted by 32: high 1 and low 2 give
  // 0x0000000100000002. Entries of further targets are zero.
  const uint64_t values[kMaxTargets] = {uint64_t{high} << 32 | low};
  return Tgt_Write_Ieee_Address(values, kLinkAccess);
}

int32_t Tgt_Read_Code_Byte(int32_t addr, TargetBytes& out, const TargetAccess& access) {
  return g_familyOps.readCodeByte != nullptr ? g_familyOps.readCodeByte(addr, out, access) : 0;
}

int32_t Tgt_Read_Code_Byte(int32_t addr) {
  TargetBytes byte{};
  Tgt_Read_Code_Byte(addr, byte, kLinkAccess);
  return byte[0];
}

int32_t Tgt_Read_Block(int32_t addr, uint8_t* buffer, int32_t len, const TargetAccess& access) {
  return g_familyOps.readBlock != nullptr ? g_familyOps.readBlock(addr, buffer, len, access) : 0;
}

int32_t Tgt_Read_Lock_Bits(TargetBytes& out, const TargetAccess& access) {
  return g_familyOps.readLockBits != nullptr ? g_familyOps.readLockBits(out, access) : 0;
}

int32_t Tgt_Read_Lock_Bits() {
  TargetBytes lock{};
  Tgt_Read_Lock_Bits(lock, kLinkAccess);
  return lock[0];
}

// The last byte must not pass g_flashEnd: with an end of 0x7FFF, 16 bytes at 0x7FF0 are accepted
// and 17 are refused before the family is asked.
int32_t Tgt_Write_Block(int32_t addr, const uint8_t* data, int32_t len) {
  Tgt_Clear_Sum_Cache();
  // An address beyond the 256 KB space is out of range, never folded back.
  if (addr < 0 || addr > kTopAddress || addr + len - 1 > g_flashEnd) return kResultOutOfRange;
  return g_familyOps.writeBlock != nullptr ? g_familyOps.writeBlock(addr, data, len, kLinkAccess)
                                           : 0;
}

int32_t Tgt_Write_Lock_Bits(const TargetAccess& access) {
  g_lockVerified = 0;
  return g_familyOps.writeLockBits != nullptr ? g_familyOps.writeLockBits(access) : 0;
}

int32_t Tgt_Chip_Erase(int32_t progress, const TargetAccess& access) {
  return g_familyOps.chipErase != nullptr ? g_familyOps.chipErase(progress, access) : 0;
}

int32_t Tgt_Erase_All(const TargetAccess& access) {
  Show_Progress(0);
  Tgt_Clear_Sum_Cache();
  const int32_t result = Tgt_Chip_Erase(1, access);
  Show_Progress(100);
  return result;
}

int32_t Tgt_Unblock(const TargetAccess& access) {
  const int32_t permission = access.unblockPermission();
  // Permission 2 is enough alone, 1 also needs UnblockDebugEn set to 1, and any other value
  // refuses before the lock states are asked for.
  if (!(permission == 2 || (permission == 1 && g_setup.UnblockDebugEn == 1))) return 0;
  const uint8_t locked = access.lockedTargets();
  if (locked == 0) return access.unblockRetriesUnlocked ? 1 : 0;
  Tgt_Clear_Sum_Cache();
  // Only the locked targets take the erase; the others keep their flash.
  const uint8_t previous = access.active();
  access.narrow(locked);
  Tgt_Chip_Erase(0, access);
  // Later steps must reach the same targets as before, so the narrowing is undone whatever the
  // erase returned.
  access.narrow(previous);
  return 1;
}

int32_t Tgt_Blank_Check(const TargetAccess& access) {
  Code_Update_Page_Flags();
  return g_familyOps.blankCheck != nullptr ? g_familyOps.blankCheck(access) : 0;
}

int32_t Tgt_Verify_Checksum(const TargetAccess& access) {
  Show_Progress(0);
  int32_t result = 0;
  if (g_familyOps.verifyChecksum != nullptr) {
    result = g_familyOps.verifyChecksum(access);
    // The first run is outside the loop, so verifyTries 3 gives at most three runs and 0 still
    // gives one.
    for (int32_t run = 1; run < access.verifyTries && result != kResultOk; ++run)
      result = g_familyOps.verifyChecksum(access);
  }
  Show_Progress(100);
  return result;
}
