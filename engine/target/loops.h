// Family-independent loops over the write image, the masks and the
// read-back image: writing in chunks, verifying by read-back or by sums,
// reading ranges, blank checks and page erases.
#pragma once

#include <cstdint>

#include "engine/target/access.h"

// Writes the write image (bytes selected by g_code.writeMask) over
// [addr, addr + len) to every target of the access, in chunks of the
// access's writeChunkSize handed to its writeChunk (the link: slot 4 of the
// family); chunks that would write only 0xFF are skipped. 1, 16 for a
// range beyond the flash, or the first failing chunk's result (which sets
// g_writeFailAddress); the access keeps it per target (keepWritten).
int32_t Tgt_Write_Range(int32_t addr, int32_t len, const TargetAccess& access = kLinkAccess);
// Where the last failed flash write stopped: the first address not known
// to be written (nothing from there on counts as written); -1 after a
// range write that succeeded.
extern int32_t g_writeFailAddress;
// Verifies [addr, addr + count) of every target of the access by reading
// it back in 1024-byte blocks, in the access's readBackPasses passes: a
// target whose block differs or cannot be read leaves the comparison (it
// is marked through keepVerifyFailed) and the pass goes on for the others
// until none is left. 1 when a pass found every block good, else the last
// failing block's result; 16 for a range beyond the code space.
int32_t Tgt_Verify_Read_Back(int32_t addr, int32_t count,
                             const TargetAccess& access = kLinkAccess);
// Verifies one block of at most 1024 bytes of the targets in `compare`
// (bit t for target t) that take part, up to three reads: 1, 632 when a
// target differs, 633 when no read came back, 0 when refused. `differing`
// gets the targets that differed (all compared ones after 633).
int32_t Tgt_Verify_Block(int32_t addr, int32_t count,
                         const TargetAccess& access = kLinkAccess,
                         uint8_t* differing = nullptr, uint8_t compare = 0xFF);
// Reads up to 1024 bytes of every target into the access's read-back image
// at addr: 1, 633 when the reads failed (the image then unchanged), 0 when
// refused (the range leaves the code space).
int32_t Tgt_Read_Kbyte(int32_t addr, int32_t len, const TargetAccess& access = kLinkAccess);
// Tgt_Read_Kbyte over the range in pieces of 1024: 1, or 0 at the first
// failure.
int32_t Tgt_Read_Span(int32_t addr, int32_t count, const TargetAccess& access = kLinkAccess);
// A range of the flash read into the read-back image: 1, or the access's
// refusals (readOutsideFlash; readNothingSelected: no count, or no byte of
// the range in g_code.readMask) and readFailed.
int32_t Tgt_Read_Range(int32_t addr, int32_t count, const TargetAccess& access = kLinkAccess);
// Tgt_Read_Range without the read-mask test.
int32_t Tgt_Read_Range_Unmasked(int32_t addr, int32_t count,
                                const TargetAccess& access = kLinkAccess);
void Tgt_Clear_Read_Back();
// Reads the device's information area into g_infoMemory when it has one and
// InfoMemoryReadEn is set; 633 when the read failed.
int32_t Tgt_Read_Info_Memory();
// Slot 10: blank check of the pages within the flash, kept by the access;
// targets found not blank are marked and the others checked on. 1, or 630
// when a target taking part is not blank.
int32_t Tgt_Blank_Check_All(const TargetAccess& access = kLinkAccess);
// Blank check of the pages where the code goes (verify flag set), each by
// the range blank test (with `known`, by the state the access knows where
// it knows one); a page not blank on a target is read back and fails that
// target when a byte the write image defines is not 0xFF there, or when it
// cannot be read. The access keeps what it finds; the link stops at the
// first such page (630, or 633 when it could not be read), the gang marks
// the target and checks on. 1, or 630.
int32_t Tgt_Blank_Check_Used(int32_t known, const TargetAccess& access = kLinkAccess);
// Erases by FlashEraseModeIndex as the edition reads it: nothing (1), the
// whole chip (Tgt_Erase_All), or the pages whose erase flag is set, each
// through the access's page erase (631 at the first that fails); 0 for a
// mode the edition refuses, and for the page modes where the family erases
// no single pages unless the access erases the chip instead.
int32_t Tgt_Erase_Pages(const TargetAccess& access = kLinkAccess);
// Slot 9 of the families that verify by sums: every target's word sums of
// the verify-masked runs against the write image's, kept by the access; a
// target that fails leaves the walk, which goes on for the others. The
// access's result (the link's 1 or 638).
int32_t Tgt_Verify_Sum(const TargetAccess& access = kLinkAccess);
// Word sum (16-bit little-endian words) of [addr, addr + (len & 0xFFFE))
// into *sum: on the target through the family's rangeSum hook, else from
// reads through slot 6. The sums take the length as 16 bits: a longer
// range is summed in pieces by its caller. With compare 1 the result is 0
// when the sum differs from the write image's. 1, or 0 when the target
// could not be read.
int32_t Tgt_Range_Sum(int32_t compare, int32_t addr, int32_t len, uint32_t* sum);
// 1 when [addr, addr + len) is blank (three tries) on every target of the
// access taking part, else 630; with `blank`, blank[t] 1 when target t's
// range is blank or t takes no part. A range of 64 KB or more is checked
// piece by piece (Blank_Piece_Length) while a target is left blank; the
// last byte of an odd range is read.
int32_t Tgt_Range_Blank(int32_t addr, int32_t len, const TargetAccess& access = kLinkAccess,
                        TargetBytes* blank = nullptr);

// Ranges below this are blank-checked with one sum, as they always were.
inline constexpr int32_t kBlankSumLimit = 0x10000;
// The piece of [addr, end) that a blank check of a longer range sums next:
// within one 32 KB bank (a bank's blocks are summed together), a multiple
// of 128 bytes (the blocks the sums cache), else an even tail below 128
// bytes, else a single byte that is read instead.
inline int32_t Blank_Piece_Length(int32_t addr, int32_t end) {
  const int32_t bankEnd = (addr | 0x7FFF) + 1;
  const int32_t n = (end < bankEnd ? end : bankEnd) - addr;
  if (n >= 128) return n & ~127;
  return n >= 2 ? n & ~1 : n;
}
