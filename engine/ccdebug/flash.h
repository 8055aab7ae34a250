// Flash operations of the debug-interface family: clock measurement and
// flash timing, block writes through a RAM routine, chip and page erase,
// word sums computed on the target (with their cache), blank tests, lock
// bits, the IEEE address and retained data.
#pragma once

#include <cstdint>

// RAM routine kinds kept in g_ramRoutine.
constexpr int32_t kRoutineWriteW2 = 1;
constexpr int32_t kRoutineWriteW4 = 2;  // also the newer chips' write routine
constexpr int32_t kRoutineClock = 3;
constexpr int32_t kRoutineBlockSums = 4;
constexpr int32_t kRoutineReload = 0xFF;

extern int32_t g_clockKhz;       // measured or defaulted target clock
extern int32_t g_clockMeasured;  // 1 measured, 0 defaulted to 16000
extern uint8_t g_retainBuffer[2048];

int32_t Tgt_Dbg_Measure_Clock();
void Tgt_Dbg_Set_Flash_Timing();
void Tgt_Dbg_Load_Flash_Routine();
// Slot 5. 1, or 604 when the chip did not answer after the last block.
int32_t Tgt_Dbg_Write_Flash(int32_t addr, const uint8_t* data, int32_t len);
// Slot 4: writes main, ignores slave.
int32_t Tgt_Dbg_Write_Pair(int32_t addr, const uint8_t* main, const uint8_t* slave, int32_t len);
// Slot 2. 1, or 631 when the chip never reported the erase finished.
int32_t Tgt_Dbg_Erase_Chip(int32_t progress);
// 1, 631 when the page erase did not finish, 0 for another family.
int32_t Tgt_Dbg_Erase_Page(int32_t addr);
// Sums of `count` blocks of len bytes from addr (16-bit little-endian
// words). 1, or 0 when count is below 1 or a read failed.
int32_t Tgt_Dbg_Block_Sums(int32_t count, int32_t addr, int32_t len, uint32_t* sums);
// Word sum of [addr, addr + len); with compare 1 the result is 0 when it
// differs from the write image's. 0 also when the target could not be read.
int32_t Tgt_Dbg_Range_Sum(int32_t compare, int32_t addr, int32_t len, uint32_t* sum);
// 1 when [addr, addr + len) is blank, else 630.
int32_t Tgt_Range_Blank(int32_t addr, int32_t len);
// Fills 1024 bytes of the read-back image from the block's sum when that
// proves it all 0x00 or all 0xFF; 1 when filled.
int32_t Tgt_Dbg_Quick_Fill_Kbyte(int32_t addr, int32_t len);
int32_t Tgt_Dbg_Write_Lock_Bits();
int32_t Tgt_Dbg_Read_Lock_Bits();
int32_t Tgt_Dbg_Ieee_Lsb_First();
int32_t Tgt_Dbg_Read_Ieee();
int32_t Tgt_Dbg_Write_Ieee(uint32_t low, uint32_t high);
int32_t Tgt_Write_Ieee_Page(uint32_t low, uint32_t high);
int32_t Tgt_Read_Retain_Data();
int32_t Tgt_Restore_Retain_Data();
