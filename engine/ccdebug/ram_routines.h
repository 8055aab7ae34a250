// The small 8051 routines that the engine loads into a debug-interface
// chip's RAM: flash writing, clock counting and flash block sums. Every one
// clears EA first and ends with the debugger's halt instruction (0xA5),
// which hands the chip back to the adapter.
#pragma once

#include <cstdint>

// Writes FADDRH, FADDRL and a word count from internal RAM 0x20..0x22, then
// that many 2-byte words from 0x23 on (chips with a 2-byte flash word).
extern const uint8_t kWriteRoutineW2[43];
// The same for older chips with a 4-byte flash word.
extern const uint8_t kWriteRoutineW4[51];
// Newer chips: address and count at XDATA 0x0080..0x0082, 4-byte words from
// 0x0083 on (filled there by the debug burst write's DMA).
extern const uint8_t kWriteRoutineNewer[93];
// Counts DPTR up once every 20 cycles until the debugger halts the chip.
extern const uint8_t kClockCountRoutine[29];
// Sums CODE memory into 24-bit block sums at internal RAM 0x20 + 3 * block;
// parameters at XDATA load address + 0x80.
extern const uint8_t kBlockSumRoutineOlder[73];
extern const uint8_t kBlockSumRoutineNewer[75];
