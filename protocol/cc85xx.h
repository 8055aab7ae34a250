// The CC85xx boot loader as reached through the adapter: command ids,
// guard words, status words, the device-information layout and the CRC
// that the boot loader computes over flash. Host code and the simulated
// bench both take these values from here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/opcodes.h"

namespace protocol::cc85xx {

constexpr uint32_t kFlashStart = 0x8000;
constexpr uint32_t kFlashEnd = 0x10000;  // one past the last byte
constexpr uint32_t kPageSize = 1024;
// The last page holds the chip's own data (the pairing word); the boot
// loader neither programs nor erases it.
constexpr uint32_t kLastPage = kFlashEnd - kPageSize;  // 0xFC00
// Bytes an image may cover, its 4-byte CRC included.
constexpr uint32_t kImageArea = kLastPage - kFlashStart;  // 0x7C00
// Largest image length (the CRC word follows the image).
constexpr uint32_t kMaxImageLength = kImageArea - 4;  // 31740
// Big-endian image length within an image.
constexpr uint32_t kImageLengthAddr = 0x801C;
// Where the pairing word lives in the last page (big-endian).
constexpr uint32_t kPairingWordAddr = 0xFFF8;

// RAM that the page program takes its bytes from.
constexpr uint32_t kRamStart = 0x1000;
constexpr uint32_t kRamEnd = 0x8000;
constexpr uint16_t kProgramRamAddr = 0x6000;
constexpr uint16_t kProgramWords = 256;  // 4-byte flash words: one page
constexpr uint32_t kFlashWordBytes = 4;

// Guard words that authorise erase and program. The interface-entry value
// 0x25 0x05 0xB0 0x07 begins with the first guard word, and the boot loader
// identifies itself with it in word 0 of its device information. The second
// guard word is our own choice.
constexpr uint16_t kGuardFirst = 0x2505;
constexpr uint16_t kGuardSecond = 0xC0DE;
constexpr uint8_t kEntryValue[4] = {kGuardFirst >> 8, kGuardFirst & 0xFF, 0xB0, 0x07};

// Adapter commands (opcode role ADP_BOOT_MCU); + n addresses MCU n.
constexpr uint8_t kAdpCommand = ADP_BOOT_MCU;         // command id, length, parameters
constexpr uint8_t kAdpRamWrite = ADP_BOOT_MCU + 4;    // count, bytes at the RAM address set
constexpr uint8_t kAdpRead = ADP_BOOT_MCU + 8;        // count: answer bytes kept
constexpr uint8_t kAdpResetBoth = ADP_BOOT_MCU + 12;  // RESET line to both MCUs
constexpr uint8_t kAdpMode0 = ADP_BOOT_MCU + 16;      // 16-bit hold time: restart in mode 0
constexpr uint8_t kAdpMode1 = ADP_BOOT_MCU + 18;      // 16-bit hold time: restart in mode 1
constexpr uint8_t kAdpStatus = ADP_BOOT_MCU + 20;     // status word kept
constexpr uint8_t kAdpRamAddr = ADP_BOOT_MCU + 24;    // 16-bit RAM address
// The SPI set-up (shared with the CC1010): divider, mode, 16-bit value.
constexpr uint8_t kAdpSpiSetup = ADP_SPI + 8;
constexpr int kRamPieceMax = 54;  // bytes a RAM write carries

// Boot-loader command ids with their parameter lengths.
constexpr uint8_t kCmdEntry = 0x00;         // the 4-byte entry value
constexpr uint8_t kCmdErase = 0x03;         // guard words
constexpr uint8_t kCmdProgram = 0x07;       // RAM addr, flash addr, words, guards
constexpr uint8_t kCmdCrc = 0x0F;           // 32-bit start, 32-bit length (as 4 words)
constexpr uint8_t kCmdInfo = 0x1F;          // 0x00 0xAC
constexpr uint8_t kCmdReadPairing = 0x2B;   // 0x00
constexpr uint8_t kCmdWritePairing = 0x2C;  // 0x00, 32-bit value
constexpr uint8_t kLenEntry = 4;
constexpr uint8_t kLenErase = 4;
constexpr uint8_t kLenProgram = 10;
constexpr uint8_t kLenCrc = 8;
constexpr uint8_t kLenInfo = 2;
constexpr uint8_t kLenReadPairing = 1;
constexpr uint8_t kLenWritePairing = 5;
constexpr uint8_t kInfoSelector = 0xAC;

// Status words.
constexpr uint16_t kStatusBusy = 0x0001;   // a command is running
constexpr uint16_t kStatusReady = 0x8001;  // interface entered, nothing run yet
constexpr uint16_t kStatusEraseDone = 0x8003;
constexpr uint16_t kStatusPageDone = 0x800B;
constexpr uint16_t kStatusCrcImageOk = 0x800E;
constexpr uint16_t kStatusCrc = 0x800F;      // CRC reported, image check failed
constexpr uint16_t kStatusRefused = 0x8020;  // wrong guard words or parameters
constexpr uint16_t kStatusUnknown = 0x8021;  // command not taken in this mode

// Interface modes selected by the adapter's mode lines.
constexpr int kModeBoot = 0;     // boot loader: erase, program, CRC, information
constexpr int kModePairing = 1;  // pairing word only

// Device information: 13 big-endian words.
constexpr size_t kInfoWords = 13;
constexpr size_t kInfoBytes = kInfoWords * 2;
constexpr size_t kInfoLoaderId = 0;  // equals kGuardFirst
constexpr size_t kInfoRevision = 1;
constexpr size_t kInfoIdHigh = 10;
constexpr size_t kInfoIdLow = 11;
constexpr size_t kInfoChipId = 12;

// CRC-32 (polynomial 0x04C11DB7 reflected, start and final inversion all
// ones) as the boot loader computes it over flash.
constexpr uint32_t Crc32Update(uint32_t crc, uint8_t byte) {
  crc ^= byte;
  for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  return crc;
}
constexpr uint32_t Crc32(const uint8_t* data, size_t length) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) crc = Crc32Update(crc, data[i]);
  return ~crc;
}
constexpr uint32_t Crc32Fill(uint8_t value, size_t length) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) crc = Crc32Update(crc, value);
  return ~crc;
}
// CRC of an erased image area.
constexpr uint32_t kErasedCrc = Crc32Fill(0xFF, kImageArea);

}  // namespace protocol::cc85xx
