// The bench's timing model: what each piece of work costs on hardware.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim::timing {

// --- USB and the adapter -------------------------------------------------
// A bulk transfer on a full-speed bus: a fixed cost for the transfer and
// its handshake, plus the time on the wire per 64-byte packet.
inline constexpr uint64_t kTransferUs = 250;
inline constexpr uint64_t kPacketWireUs = 50;
// The adapter's time to decode one command.
inline constexpr uint64_t kCommandUs = 2;
// A delay command's fixed part on top of its count (older, newer adapters).
inline constexpr uint64_t kDelayOverheadOlderUs = 11;
inline constexpr uint64_t kDelayOverheadNewerUs = 5;

constexpr uint64_t TransferUs(size_t bytes) {
  return kTransferUs + kPacketWireUs * ((bytes + 63) / 64);
}

// --- CC debug-interface chips (figures of the chips' data sheets) --------
// Flash: one flash word programmed, one page erased, the whole chip erased
// (CHIP_ERASE). The smaller parts with 2-byte words erase the chip as
// fast as a page.
inline constexpr uint64_t kFlashWordWriteUs = 20;
inline constexpr uint64_t kFlashPageEraseUs = 20000;
inline constexpr uint64_t kChipEraseUs = 200000;
inline constexpr uint64_t kChipEraseSmallUs = 20000;  // 2-byte-word parts
// The CC 8051 core runs one machine cycle per system clock.
inline constexpr uint32_t kClocksPerMachineCycle = 1;
// Supply: below this the chip is held in reset by its brown-out detector.
inline constexpr int kBrownOutMv = 1800;

// --- The adapter's side of the debug interface ----------------------------
// A debug-interface byte is 8 clock periods at the interface clock, plus
// the adapter's turnaround between bytes.
inline constexpr uint32_t kDebugBitsPerByte = 8;
inline constexpr uint64_t kDebugByteGapUs = 1;
// Older adapters clock the interface at a fixed rate; newer ones take it
// from the clock command and start at this rate.
inline constexpr uint32_t kDebugClockOlderKhz = 1000;
inline constexpr uint32_t kDebugClockNewerDefaultKhz = 4000;
// One poll of the debug status in a wait-for-line command.
inline constexpr uint64_t kWaitLinePollUs = 13;

// --- The SPI programming port (CC1010, CC85xx boot loader) ----------------
// One SPI byte at the port's divider: the adapter clocks SPI at 2 MHz
// divided by the set-up's divider.
inline constexpr uint64_t kSpiByteUsPerDivider = 4;
// CC1010: one 128-byte page written from the page buffer; the chip erase.
inline constexpr uint64_t kCc1010PageWriteUs = 4000;
inline constexpr uint64_t kCc1010ChipEraseUs = 400000;
// CC85xx boot loader: start-up after a reset, mass erase, one 1 KB page
// programmed from RAM, CRC per KB of flash, the pairing word written.
inline constexpr uint64_t kCc85xxBootUs = 1500;
inline constexpr uint64_t kCc85xxEraseUs = 20000;
inline constexpr uint64_t kCc85xxPageProgramUs = 4000;
inline constexpr uint64_t kCc85xxCrcUsPerKb = 100;
inline constexpr uint64_t kCc85xxPairingWriteUs = 5000;

constexpr uint64_t DebugByteUs(uint32_t clockKhz) {
  return (kDebugBitsPerByte * 1000 + clockKhz - 1) / clockKhz + kDebugByteGapUs;
}

}  // namespace sim::timing
