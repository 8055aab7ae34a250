// The CC1010's SPI programming interface: 4-byte instructions shifted in
// while the chip is in programming mode. Host code builds these
// instructions and the simulated bench decodes them, so both take the
// bytes from here.
#pragma once

#include <cstdint>

#include "protocol/opcodes.h"

namespace protocol::cc1010 {

constexpr uint32_t kFlashSize = 0x8000;
constexpr uint32_t kPageSize = 128;

// Adapter commands that carry the instructions (opcode role ADP_SPI).
constexpr uint8_t kAdpInstr = ADP_SPI;           // 4 instruction bytes, nothing kept
constexpr uint8_t kAdpRead = ADP_SPI + 4;        // 3 bytes; the answer to a 4th is kept
constexpr uint8_t kAdpEnable = ADP_SPI + 5;      // 3 bytes; the answer to the 3rd is kept
constexpr uint8_t kAdpSetup = ADP_SPI + 8;       // divider, mode, 16-bit value
constexpr uint8_t kAdpBlockRead = ADP_SPI + 12;  // 16-bit address, count: flash bytes kept
constexpr int kBlockReadMax = 46;                // bytes a block read may ask for

// First instruction byte.
constexpr uint8_t kInstrControl = 0xAC;        // second byte says which
constexpr uint8_t kInstrReadLock = 0x58;       // 0x58 0x00 0x00 -> lock bits
constexpr uint8_t kInstrReadSignature = 0x30;  // 0x30 0x00 n -> signature n
constexpr uint8_t kInstrReadLow = 0x20;        // even byte of a program word
constexpr uint8_t kInstrReadHigh = 0x28;       // odd byte of a program word
constexpr uint8_t kInstrLoadLow = 0x40;        // page buffer, even byte
constexpr uint8_t kInstrLoadHigh = 0x48;       // page buffer, odd byte
constexpr uint8_t kInstrWritePage = 0x4C;      // 0x4C page 0x00 0x00

// Second byte after kInstrControl.
constexpr uint8_t kControlEnable = 0x53;       // programming enable
constexpr uint8_t kControlFlashTiming = 0x5D;  // 4th byte: flash timing
constexpr uint8_t kControlChipErase = 0x80;
constexpr uint8_t kControlWriteLock = 0xE0;  // 4th byte: lock bits

// A programming enable that was taken echoes its second byte while the
// third is shifted in.
constexpr uint8_t kEnableAnswer = 0x53;  // 'S'

constexpr uint8_t kLockMask = 0x1F;       // five lock bits
constexpr uint8_t kLockReadWrite = 0x01;  // bit 0 clear: flash locked

// Signature bytes that carry the chip ID and its revision.
constexpr uint8_t kSignatureChipId = 4;
constexpr uint8_t kSignatureRevision = 5;

// Third instruction byte of a program-word read or page-buffer load: the
// word's place in its 128-byte page, two bits up.
constexpr uint8_t WordField(uint32_t addr) {
  return static_cast<uint8_t>(((addr >> 1) & 0x3F) * 4);
}
// Byte address named by a program-word read.
constexpr uint32_t ReadAddress(uint8_t op, uint8_t page, uint8_t word) {
  return (uint32_t{page} << 7) | ((word >> 2) & 0x3Fu) << 1 | (op == kInstrReadHigh ? 1u : 0u);
}

// Programming mode lasts 2^22 crystal periods after it was entered.
constexpr uint64_t ProgramModeLifetimeUs(uint32_t xtalKhz) {
  return xtalKhz ? 4194304000ull / xtalKhz : 0;
}

}  // namespace protocol::cc1010
