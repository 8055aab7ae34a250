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

void Tgt_Select_Family_Ops() {
  const int32_t family = g_targetFamily == kFamilyNone ? kFamilyDebug : g_targetFamily;
  const TargetFamilyRow* row = Tgt_Family_Row(family);
  g_familyOps = row != nullptr ? row->ops : TargetFamilyOps{};
  g_familyHooks = row != nullptr ? row->hooks : TargetFamilyHooks{};
  g_twoMcuMode = row != nullptr && row->pairMode ? 1 : 0;
}

int32_t Tgt_Connect() {
  const DeviceRecord* record = Devtable_Selected_Record();
  if (record != nullptr) g_targetFamily = record->family;
  Tgt_Select_Family_Ops();
  g_ramRoutine = 0;
  g_targetInitialised = 0;
  g_chipMatch = 0;
  g_chipIdRead = 0;
  g_lastIdWord = 0;
  g_chipIdText[0] = '\0';
  Tgt_Clear_Family_Identities();
  return g_familyOps.connect != nullptr ? g_familyOps.connect() : 0;
}

int32_t Tgt_Read_Ieee_Address() {
  return g_familyOps.readIeeeAddress != nullptr ? g_familyOps.readIeeeAddress() : 0;
}

int32_t Tgt_Write_Ieee_Address(uint32_t low, uint32_t high) {
  return g_familyOps.writeIeeeAddress != nullptr ? g_familyOps.writeIeeeAddress(low, high) : 0;
}

int32_t Tgt_Read_Code_Byte(int32_t addr) {
  return g_familyOps.readCodeByte != nullptr ? g_familyOps.readCodeByte(addr) : 0;
}

int32_t Tgt_Read_Block(int32_t addr, uint8_t* buffer, int32_t len) {
  return g_familyOps.readBlock != nullptr ? g_familyOps.readBlock(addr, buffer, len) : 0;
}

int32_t Tgt_Read_Lock_Bits() {
  return g_familyOps.readLockBits != nullptr ? g_familyOps.readLockBits() : 0;
}

int32_t Tgt_Write_Block(int32_t addr, const uint8_t* data, int32_t len) {
  Tgt_Clear_Sum_Cache();
  // An address beyond the 256 KB space is out of range, never folded back.
  if (addr < 0 || addr > kTopAddress || addr + len - 1 > g_flashEnd) return kResultOutOfRange;
  return g_familyOps.writeBlock != nullptr ? g_familyOps.writeBlock(addr, data, len) : 0;
}

int32_t Tgt_Write_Lock_Bits() {
  g_lockVerified = 0;
  return g_familyOps.writeLockBits != nullptr ? g_familyOps.writeLockBits() : 0;
}

int32_t Tgt_Erase_All(const TargetAccess& access) {
  Show_Progress(0);
  Tgt_Clear_Sum_Cache();
  const int32_t result = access.eraseChip(1);
  Show_Progress(100);
  return result;
}

int32_t Tgt_Unblock(const TargetAccess& access) {
  const int32_t permission = access.unblockPermission();
  if (!(permission == 2 || (permission == 1 && g_setup.UnblockDebugEn == 1))) return 0;
  const uint8_t locked = access.lockedTargets();
  if (locked == 0) return access.unblockRetriesUnlocked ? 1 : 0;
  Tgt_Clear_Sum_Cache();
  // Only the locked targets take the erase; the others keep their flash.
  const uint8_t previous = access.active();
  access.narrow(locked);
  access.eraseChip(0);
  access.narrow(previous);
  return 1;
}

int32_t Tgt_Blank_Check() {
  Code_Update_Page_Flags();
  return g_familyOps.blankCheck != nullptr ? g_familyOps.blankCheck() : 0;
}

int32_t Tgt_Verify_Checksum() {
  Show_Progress(0);
  int32_t result = g_familyOps.verifyChecksum != nullptr ? g_familyOps.verifyChecksum() : 0;
  Show_Progress(100);
  return result;
}
