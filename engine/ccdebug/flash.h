// Flash operations of the debug-interface family: clock measurement and
// flash timing, block writes through a RAM routine, chip and page erase,
// word sums computed on the target (with their cache) and lock bits.
#pragma once

#include <cstdint>

#include "engine/ccdebug/access_link.h"

// RAM routine kinds kept in g_ramRoutine.
constexpr int32_t kRoutineWriteW2 = 1;
constexpr int32_t kRoutineWriteW4 = 2;  // also the newer chips' write routine
constexpr int32_t kRoutineClock = 3;
constexpr int32_t kRoutineBlockSums = 4;
constexpr int32_t kRoutineReload = 0xFF;

// Measures the clock of every target of the access and has the access
// keep the figures (the link's row: g_clockKhz and g_clockMeasured,
// target_state.h); target 0's figure in kHz.
int32_t Tgt_Dbg_Measure_Clock(const TargetAccess& access = kLinkAccess);
// The flash write timing (FWT) of an older chip for its clock in kHz:
// clock * 21 / 16000 rounded, 12 to 50.
int32_t Tgt_Dbg_Flash_Timing(int32_t clockKhz);
// Measures the clocks and sets each older chip's flash write timing.
void Tgt_Dbg_Set_Flash_Timing(const TargetAccess& access = kLinkAccess);
// Sets the flash timing and loads the write routine for the chip's
// flash word size and generation.
void Tgt_Dbg_Load_Flash_Routine(const TargetAccess& access = kLinkAccess);
// Loads the write routine alone (g_flashWordSize, g_newGeneration) at
// g_ramLoadAddr, with the newer chips' DMA descriptor; g_ramRoutine says
// which.
void Tgt_Dbg_Load_Write_Routine(const TargetAccess& access = kLinkAccess);
// Writes len bytes at the flat flash address addr, the same to every
// target of the access, in blocks through the RAM routine; blocks of only
// 0xFF are not sent. 1, or 604 when the link's chip did not answer or did
// not halt after a block (g_writeFailAddress set: while a range write says
// that more chunks follow, the blocks' statuses are checked with a later
// chunk); 16 from an access that checks the range (writeChecksRange) for a
// range beyond the flash. The link's row: slot 5.
int32_t Tgt_Dbg_Write_Flash(int32_t addr, const uint8_t* data, int32_t len,
                            const TargetAccess& access = kLinkAccess);
// The same with each target's own bytes: `count` elements of the
// interleaved `records` from element `first` (a single target's records
// are a plain buffer); a block is skipped when every target's bytes are
// 0xFF.
int32_t Tgt_Dbg_Write_Flash_Each(int32_t addr, int32_t first, const uint8_t* records, int32_t count,
                                 const TargetAccess& access = kLinkAccess);
// A range write tells whether more chunks follow (1), not (0), or that the
// range has ended (-1): 1, or at the end the access's check of the
// statuses still pending (writeStatusCheck). The link's family hook.
int32_t Tgt_Dbg_Write_Follows(int32_t more, const TargetAccess& access = kLinkAccess);
// Slot 4: writes main, ignores slave.
int32_t Tgt_Dbg_Write_Pair(int32_t addr, const uint8_t* main, const uint8_t* slave, int32_t len);
// Starts the chip erase: a NOP first unless the chip is debug-locked (it
// takes no instructions), then CHIP_ERASE; sent.
void Tgt_Dbg_Start_Chip_Erase(bool nop = true);
// Whether a debug status says the chip erase has ended: its bit drops on
// the newer chips and rises on the older ones.
bool Tgt_Dbg_Chip_Erase_Ended(int32_t status);
// Slot 2: erases every target of the access. 1, or 631 when no target
// taking part reported the erase finished.
int32_t Tgt_Dbg_Erase_Chip(int32_t progress, const TargetAccess& access = kLinkAccess);
// Erases the page holding addr on every target of the access: 1, or 631
// when a target taking part did not finish.
int32_t Tgt_Dbg_Erase_Page(int32_t addr, const TargetAccess& access = kLinkAccess);
// Every target's sums of `count` blocks of len bytes from addr (16-bit
// little-endian words): block b of target t in
// sums[Target_Index(access, b, t)]. 1, or 0 when count is below 1, the
// blocks lie outside the flash or a read failed.
int32_t Tgt_Dbg_Block_Sums(int32_t count, int32_t addr, int32_t len, uint32_t* sums,
                           const TargetAccess& access = kLinkAccess);
// Every target's word sum of [addr, addr + (len & 0xFFFE)) into sums[t],
// through the one sum cache; with compare 1 the result is 0 when a target
// taking part differs from the write image's. 0 also when the targets
// could not be read (sums then 0).
int32_t Tgt_Dbg_Range_Sum(int32_t compare, int32_t addr, int32_t len, uint32_t* sums,
                          const TargetAccess& access = kLinkAccess);
// Fills 1024 bytes of the access's read-back image from each target's sum
// of the block when that proves every target taking part all 0x00 or all
// 0xFF; 1 when filled, 0 (nothing filled) when any target holds other
// bytes, or when the block is not one the sums can take: within one bank
// and outside the RAM window.
int32_t Tgt_Dbg_Quick_Fill_Kbyte(int32_t addr, int32_t len,
                                 const TargetAccess& access = kLinkAccess);
// Slot 11: writes the lock bits of the setup on every target of the access
// and has the access keep which targets hold them (the link's row:
// g_lockVerified). 1.
int32_t Tgt_Dbg_Write_Lock_Bits(const TargetAccess& access = kLinkAccess);
// Slot 1: each target's lock byte into out[t]: 0x00 for a debug-locked
// target, 0xFF when none is known (and for targets taking no part). 1.
int32_t Tgt_Dbg_Read_Lock_Bits(TargetBytes& out, const TargetAccess& access = kLinkAccess);
