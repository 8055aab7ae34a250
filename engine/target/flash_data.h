// The target's own data in its flash, for every family that reaches flash
// through slots 5 and 6: the IEEE address (slots 0 and 8 of such families)
// and the retained data kept across an erase.
#pragma once

#include <cstdint>

// 1 when the IEEE address bytes are least significant first: always for the
// factory copy in the information area, else by IEEEAddrLSBfirst.
int32_t Tgt_Ieee_Lsb_First();
// Slot 8: with IEEEAddressOption 0 and a device with a factory IEEE
// address, reads it from the information area (family hook readXdata);
// otherwise the 8 bytes at the IEEE location in flash. The value goes into
// g_targetIeeeAddress. 1, or 634 when the read failed.
int32_t Tgt_Ieee_Read();
// Slot 0: writes the address into blank flash at the IEEE location. 1 (also
// when it is there already), 634 read, 635 write, 636 verify failed, 637
// the location holds something else.
int32_t Tgt_Ieee_Write(uint32_t low, uint32_t high);
// Tgt_Write_Ieee_Address; when that fails, rewrites the whole page that
// holds the IEEE location (erasing it first when it is not blank) with the
// address patched in.
int32_t Tgt_Write_Ieee_Page(uint32_t low, uint32_t high);

extern uint8_t g_retainBuffer[2048];
// With RetainFlashDataEn: reads the retained range into g_retainBuffer.
// 1, 634 read failed, 639 the range is empty.
int32_t Tgt_Read_Retain_Data();
// With RetainFlashDataEn: writes g_retainBuffer back into a blank range.
// 1 (also when it is there already), 634 to 637 as Tgt_Ieee_Write, 639.
int32_t Tgt_Restore_Retain_Data();
