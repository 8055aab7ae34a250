// The debug-interface family's row of the family table.
#include "engine/ccdebug/family.h"

#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/device/device_table.h"
#include "engine/target/family_ops.h"
#include "engine/target/flash_data.h"
#include "engine/target/loops.h"

namespace {

// Flash write blocks: the newer chips' RAM routine takes 256 bytes a run.
int32_t WriteChunk() {
  // Matches the block size in Tgt_Dbg_Write_Flash, so a word-aligned chunk fills one routine run.
  // It is a function because the size depends on g_newGeneration at the time of the call.
  return g_newGeneration ? 256 : 64;
}

}  // namespace

// The ops that take a TargetAccess can serve several targets at once, while the hooks work without
// one. The lambdas around functions such as Tgt_Dbg_Erase_Page are needed because a function
// pointer does not carry default arguments: each fixes the short signature and lets the default
// access apply. Null entries are operations this family does not supply, so they must be tested
// before a call. The declaration in family.h gives this const object external linkage; without
// that include it would be private to this file.
const TargetFamilyRow g_debugFamilyRow = {
    .name = "CC debug interface",
    .pairMode = 0,
    .ops = {
        .writeIeeeAddress = Tgt_Ieee_Write,
        .readLockBits = Tgt_Dbg_Read_Lock_Bits,
        .chipErase = Tgt_Dbg_Erase_Chip,
        .empty = nullptr,
        .writeBlockPair = Tgt_Dbg_Write_Pair,
        .writeBlock = Tgt_Dbg_Write_Flash,
        .readBlock = [](int32_t addr, uint8_t* buffer, int32_t len,
                        const TargetAccess& access) { return access.readCode(addr, buffer, len); },
        .readCodeByte = [](int32_t addr, TargetBytes& out,
                           const TargetAccess& access) { return access.readCodeByte(addr, out); },
        .readIeeeAddress = Tgt_Ieee_Read,
        .verifyChecksum = Tgt_Verify_Sum,
        .blankCheck = Tgt_Blank_Check_All,
        .writeLockBits = Tgt_Dbg_Write_Lock_Bits,
        .connect = Tgt_Dbg_Connect,
    },
    .hooks = {
        .writeChunk = WriteChunk,
        .clearIdentity = nullptr,
        .quickFillKbyte = [](int32_t addr,
                             int32_t len) { return Tgt_Dbg_Quick_Fill_Kbyte(addr, len); },
        .readXdata = Tgt_Dbg_Read_Xdata,
        .erasePage = [](int32_t addr) { return Tgt_Dbg_Erase_Page(addr); },
        .rangeSum = [](int32_t compare, int32_t addr, int32_t len,
                       uint32_t* sum) { return Tgt_Dbg_Range_Sum(compare, addr, len, sum); },
        .writeFollows = [](int32_t more) { return Tgt_Dbg_Write_Follows(more); },
    },
};
