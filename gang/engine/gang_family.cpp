/*
 * Routes gang operations to one of two tables of function pointers, chosen by g_targetFamily. One
 * table binds the shared debug sequences to kGangAccess, the other binds the boot-command steps to
 * kGangBootChannel. Tgt_Select_Family_Ops_Gang copies the chosen table into g_gangOps and has to
 * run again whenever the family changes, since calls through the table don't look at
 * g_targetFamily.
 */
#include "gang/engine/gang_family.h"

#include "engine/boot/boot_family.h"
#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/device/device_table.h"
#include "engine/target/flash_data.h"
#include "engine/target/loops.h"
#include "gang/engine/boot_channel_gang.h"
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

// The lambdas capture nothing, so they convert to plain function pointers while fixing the access
// argument.
constexpr GangFamilyOps kDebugRow = {
    .writeIeee = [](const uint64_t* values) { return Tgt_Ieee_Write(values, kGangAccess); },
    .readLock = [](GangByteRecord& out) { return Tgt_Dbg_Read_Lock_Bits(out, kGangAccess); },
    .eraseChip = [](int32_t progress) { return Tgt_Dbg_Erase_Chip(progress, kGangAccess); },
    .unused = Unused,
    .readBlock = Tgt_Dbg_Read_Code_Gang,
    .writeBlock = [](int32_t addr, const uint8_t* data,
                     int32_t len) { return Tgt_Dbg_Write_Flash(addr, data, len, kGangAccess); },
    .readCodeByte = Tgt_Dbg_Read_Code_Byte_Gang,
    .readIeee = [] { return Tgt_Ieee_Read(kGangAccess); },
    .verifyChecksum = [] { return Tgt_Verify_Sum(kGangAccess); },
    .blankCheck = [] { return Tgt_Blank_Check_All(kGangAccess); },
    .writeLock = [] { return Tgt_Dbg_Write_Lock_Bits(kGangAccess); },
    .connect = [] { return Tgt_Dbg_Connect(kGangAccess); },
};

// The boot-command steps over the gang's boot channel, each target's
// outcome into its row.
constexpr GangFamilyOps kBootRow = {
    .writeIeee = NoIeeeWrite,
    .readLock = NoLockRead,
    .eraseChip = [](int32_t progress) { return Boot_Erase(kGangBootChannel, progress); },
    .unused = Unused,
    .readBlock = NoBlockRead,
    .writeBlock =
        [](int32_t addr, const uint8_t* data, int32_t len) {
          return Boot_Write_Page(kGangBootChannel, 0, addr, data, data, len);
        },
    .readCodeByte = NoCodeByte,
    .readIeee =
        [] {
          // Inactive targets get 0, so no ID from an earlier chip stays in their place.
          for (int t = 0; t < kGangTargets; ++t)
            g_gangDebug.ieeeRead[t] = Target_Line_Active(t) ? Boot_Id_Word(t) : 0;
          return int32_t{1};
        },
    .verifyChecksum =
        [] {
          // The result is held back so that the active targets' sums are copied even when the
          // verify fails; inactive targets keep their previous sums.
          const int32_t result = Boot_Verify(kGangBootChannel, g_gangState.verify);
          for (int t = 0; t < kGangTargets; ++t) {
            if (Target_Line_Active(t)) g_gangTargetSums[t] = g_bootTargetCrc[t];
          }
          return result;
        },
    .blankCheck = [] { return Boot_Blank_Check(kGangBootChannel, g_gangState.blank); },
    .writeLock = NoOperation,
    .connect = [] { return Boot_Connect(kGangBootChannel); },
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
    // An unlisted family leaves the previously selected row in force.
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
