// Family-independent target operations over a target access (the link's
// kLinkAccess unless another is given): each calls one slot of g_familyOps.
// Results: 1 success, 16 a range beyond the target flash, otherwise an
// engine error number or 0 (also when the family has no such operation).
#pragma once

#include <cstdint>

#include "engine/target/access.h"

// Fills g_familyOps for the selected device's family, resets what the
// access's connect fields say and connects (slot 12).
int32_t Tgt_Connect(const TargetAccess& access = kLinkAccess);
int32_t Tgt_Read_Ieee_Address(const TargetAccess& access = kLinkAccess);
// Each target's address values[t].
int32_t Tgt_Write_Ieee_Address(const uint64_t values[kMaxTargets],
                               const TargetAccess& access = kLinkAccess);
// The link's target, its address given as its low and high 32 bits.
int32_t Tgt_Write_Ieee_Address(uint32_t low, uint32_t high);
// Every target's byte into out: the slot's result.
int32_t Tgt_Read_Code_Byte(int32_t addr, TargetBytes& out,
                           const TargetAccess& access = kLinkAccess);
// The link's target's byte (0 when none came).
int32_t Tgt_Read_Code_Byte(int32_t addr);
// Into an interleaved buffer.
int32_t Tgt_Read_Block(int32_t addr, uint8_t* buffer, int32_t len,
                       const TargetAccess& access = kLinkAccess);
// Every target's lock byte into out: the slot's result.
int32_t Tgt_Read_Lock_Bits(TargetBytes& out, const TargetAccess& access = kLinkAccess);
// The link's target's lock byte.
int32_t Tgt_Read_Lock_Bits();
// 16 when any byte of [addr, addr + len) lies beyond the target flash end
// (addresses of 0x40000 and above included).
int32_t Tgt_Write_Block(int32_t addr, const uint8_t* data, int32_t len);
int32_t Tgt_Write_Lock_Bits(const TargetAccess& access = kLinkAccess);
// The chip erase of the family in use (slot 2) on every target of the
// access, with progress 1 moving the progress bar.
int32_t Tgt_Chip_Erase(int32_t progress, const TargetAccess& access = kLinkAccess);
// Progress 0, the chip erase of the family in use on every target of the
// access with progress, progress 100.
int32_t Tgt_Erase_All(const TargetAccess& access = kLinkAccess);
// Erases the debug-locked targets of the access (only they take part)
// when the procedure running allows it: 1 when it erased, or when it was
// permitted and found none locked where the access says so
// (unblockRetriesUnlocked), else 0.
int32_t Tgt_Unblock(const TargetAccess& access = kLinkAccess);
int32_t Tgt_Blank_Check(const TargetAccess& access = kLinkAccess);
// Progress 0, the family's verification by sums (tried again while it
// fails, up to the access's verifyTries runs), progress 100.
int32_t Tgt_Verify_Checksum(const TargetAccess& access = kLinkAccess);
