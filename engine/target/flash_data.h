// The target's own data in its flash, for every family that reaches flash
// through slots 5 and 6, on every target of an access: the IEEE address
// (slots 0 and 8 of such families) and the retained data kept across an
// erase. What the link and the gang adapter do differently is named in the
// access's last block (access.h).
#pragma once

#include <cstdint>

#include "engine/target/access.h"

// The targets taking part (bit t for target t) whose `count` elements of
// the interleaved `buffer` differ from `expected`: each target's own
// interleaved elements with `each`, else the same `count` bytes for all.
uint8_t Target_Differing(const TargetAccess& access, const uint8_t* buffer, const uint8_t* expected,
                         int32_t count, bool each);

// 1 when the IEEE address bytes are least significant first: always for the
// factory copy in the information area, else by IEEEAddrLSBfirst.
int32_t Tgt_Ieee_Lsb_First();
// With IEEEAddressOption 0 and a device with a factory IEEE address, reads
// it from the information area (the access's readInfoXdata); otherwise the
// 8 bytes at the IEEE location in flash. Each target's value goes to the
// access's keepIeee (the link's: g_targetIeeeAddress). 1, or the access's
// flashDataReadFailed.
int32_t Tgt_Ieee_Read(const TargetAccess& access);
// Slot 8: the link's.
int32_t Tgt_Ieee_Read();
// Writes each target's address values[t] into blank flash at the IEEE
// location. 1 (also when every target holds it already), else 634 read,
// 635 write, 636 verify failed, 637 the location holds something else (as
// the access's ieeeStepResults gives them).
int32_t Tgt_Ieee_Write(const uint64_t values[kMaxTargets], const TargetAccess& access);
// The link's, the address given as its low and high 32 bits.
int32_t Tgt_Ieee_Write(uint32_t low, uint32_t high);
// The IEEE address write of the family in use (slot 0 over the access);
// when that fails, rewrites the whole page that
// holds the IEEE location (erasing it first when a target's is not blank)
// with each target's address patched in.
int32_t Tgt_Write_Ieee_Page(const uint64_t values[kMaxTargets], const TargetAccess& access);
int32_t Tgt_Write_Ieee_Page(uint32_t low, uint32_t high);
// An IEEE write's result as the step numbers it: 634 read 16, 637 not
// blank 18, 635 write 20, 636 verify 22; any other number as it is.
int32_t Tgt_Ieee_Step_Result(int32_t result);

// The link's retained data (the access's retainBuffer).
extern uint8_t g_retainBuffer[2048];
// With RetainFlashDataEn: reads the retained range of every target into the
// access's retainBuffer. 1, the access's flashDataReadFailed, or its
// retainEmpty when the range is empty.
int32_t Tgt_Read_Retain_Data(const TargetAccess& access = kLinkAccess);
// With RetainFlashDataEn: puts the retainBuffer back, as the access's
// retainRestoreEachTarget says. The link: 1 (also when it is there
// already), 634 to 637 as Tgt_Ieee_Write, 639; the gang: 1, or 633 when
// the range could not be read.
int32_t Tgt_Restore_Retain_Data(const TargetAccess& access = kLinkAccess);
