// What the target operations take from the code buffer and the settings:
// masks, lock bytes, the IEEE location and the checks every setting gets at
// its use. The settings themselves are stored and answered as the caller
// gave them; nothing here changes them.
#pragma once

#include <cstdint>

// ---- Masks ----

// Selects the device, then builds the write image (the code buffer less the
// IEEE location when IEEEAddressOption is not 0, less the lock bytes on
// newer chips), the write, verify and erase masks and the page flags; with
// autoProgram the retained range is left out of writing and verifying. 1.
int32_t Api_Build_Masks(int32_t autoProgram);
// The read mask: the device flash, narrowed by FlashReadModeIndex unless
// `all` is set.
void Api_Build_Read_Mask(int32_t all);
// The expected word sum of the write image over the verify mask (after
// Api_Build_Masks), into g_code.expectedSum, and returned.
uint32_t Api_Expected_Sum();
// F_Get_CodeCS's sum: every word of the code buffer with a byte in use.
uint32_t Api_Code_Checksum();

// ---- Lock bytes (newer chips) ----

// The 16 lock-bit bytes to write, 0xFF first. With LockBitsFromCodeEnable a
// byte comes from the code buffer at the lock location when it is in use
// and stays 0xFF otherwise (the last byte's bit 7, the debug lock, included);
// without it the settings 53.. give the device's bytes and bit 0 of
// FlashLockProtectionBits the debug lock. *zeroBits gets the number of
// cleared bits, less one for a cleared debug lock set by the setting.
// Result 1, or 0 when the debug interface is to be locked by the setting.
int32_t Api_Lock_Bytes(uint8_t bytes[16], int32_t* zeroBits);

// ---- Checks at use ----

// The IEEE address's first byte: IEEEAddrLocation when IEEEAddr_Sel is 1,
// else flash end - 23 on newer chips and flash end - 7 on older ones.
int32_t Api_Ieee_Location();
// 1 when the 8 IEEE bytes lie inside the device flash and, on a newer chip,
// below its lock bytes (the last 16 bytes of the flash); else 16 (the range
// result), and nothing may be written.
int32_t Api_Ieee_Location_Check();
// The retained range's size: 1..2048 for bounds inside 0..0x3FFFF with
// start <= stop; 0 (invalid) otherwise, negative bounds included.
int32_t Api_Retain_Size();
// The supply-level index 0..7 that VccIndex stands for (below 0 -> 0,
// above 7 -> 7), and the older adapters' supply code of that index.
int32_t Api_Vcc_Index();
int32_t Api_Vcc_Code();
// The seconds an application is left running after a program: the
// ApplProgramRunTime setting within 0..120.
int32_t Api_Run_Time_Seconds();
inline constexpr int32_t kApiLongestRunTime = 120;
