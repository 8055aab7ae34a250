#include "gang/engine/gang_family.h"

#include "engine/ccdebug/debug.h"
#include "engine/device/device_table.h"
#include "gang/engine/boot_gang.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/transfer.h"

GangFamilyOps g_gangOps = {};

namespace {

int32_t NoIeeeWrite(const uint64_t*) {
  return 0;
}
int32_t NoLockRead(GangByteRecord&) {
  return 0;
}
int32_t NoBlockRead(int32_t, uint8_t*, int32_t) {
  return 0;
}
int32_t NoCodeByte(int32_t, GangByteRecord&) {
  return 0;
}
int32_t NoOperation() {
  return 0;
}
void Unused() {}

constexpr GangFamilyOps kDebugRow = {
    .writeIeee = Tgt_Dbg_Write_Ieee_Gang,
    .readLock = Tgt_Dbg_Read_Lock_Gang,
    .eraseChip = Tgt_Dbg_Erase_Chip_Gang,
    .unused = Unused,
    .readBlock = Tgt_Dbg_Read_Code_Gang,
    .writeBlock = Tgt_Dbg_Write_Flash_Gang,
    .readCodeByte = Tgt_Dbg_Read_Code_Byte_Gang,
    .readIeee = Tgt_Dbg_Read_Ieee_Gang,
    .verifyChecksum = Tgt_Verify_Checksum_Gang,
    .blankCheck = Tgt_Blank_Check_Gang,
    .writeLock = Tgt_Dbg_Write_Lock_Gang,
    .connect = [] { return Tgt_Dbg_Connect(kGangAccess); },
};

constexpr GangFamilyOps kBootRow = {
    .writeIeee = NoIeeeWrite,
    .readLock = NoLockRead,
    .eraseChip = Boot_Erase_Gang,
    .unused = Unused,
    .readBlock = NoBlockRead,
    .writeBlock = Boot_Write_Page_Gang,
    .readCodeByte = NoCodeByte,
    .readIeee = Boot_Read_Ids_Gang,
    .verifyChecksum = Boot_Image_Check_Gang,
    .blankCheck = Boot_Blank_Check_Gang,
    .writeLock = NoOperation,
    .connect = Boot_Connect_Gang,
};

}  // namespace

void Tgt_Select_Family_Ops_Gang() {
  switch (g_targetFamily) {
    case kFamilyNone:
    case kFamilyDebug:
      g_gangOps = kDebugRow;
      break;
    case kFamilyBoot:
      g_gangOps = kBootRow;
      break;
    default:
      break;
  }
}

int32_t Tgt_Read_Block_Gang(int32_t addr, uint8_t* out, int32_t count) {
  return g_gangOps.readBlock != nullptr ? g_gangOps.readBlock(addr, out, count) : 0;
}

int32_t Tgt_Read_Code_Byte_Per_Target_Gang(int32_t addr, GangByteRecord& out) {
  return g_gangOps.readCodeByte != nullptr ? g_gangOps.readCodeByte(addr, out) : 0;
}
