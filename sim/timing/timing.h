// The bench's timing model: what each piece of work costs on hardware, each
// figure with where it comes from. Two models are kept, chosen for a whole
// bench (Bench::SetTimingModel, or the bench file's `timing` line):
//
//   realistic   (the default) USB full-speed frames as a host controller
//               schedules them, the adapter's handling of every packet, the
//               debug interface at exactly 8 clocks a byte, and status polls
//               while the chip is busy timed at the interface clock.
//   optimistic  the bench's first figures: a flat 250 us per transfer plus
//               50 us per packet with no frames, 2 us per command, debug
//               bytes rounded up to whole microseconds. It runs ahead of
//               the realistic model where short round trips dominate (a
//               request and its reply cost 0.6 ms, not two frames); where
//               the adapter's own work outlasts a frame it can fall behind,
//               since it charges its 250 us after the adapter is ready,
//               where a host controller that retries the IN within the
//               frame has the reply one packet time later.
//
// The chips' own flash times (word write, page and chip erase) come from
// their data sheets and are the same in both models: the data sheets give
// one typical figure each, and the spread that a range should show lies on
// the USB side.
//
// What adapters on one bus share. Every adapter of a bench sits on one
// host controller (bus positions 1-1, 1-2, ...), so they share its frames:
// at most 19 full bulk packets a frame for all of them together. The bus
// counts the packets of every frame, whichever adapter they belong to; a
// packet that finds its frame full waits for the next one. Within a frame a
// transfer's packets are timed as though it had the bus first: the order of
// the packets of several adapters inside one frame is left open. So while
// no frame fills, adapters driven side by side take the time of one,
// whatever the host's scheduling of their threads. Once frames fill, the
// threads reach the bus in the host's order, not in simulated-time order,
// and which adapter's packet waits for the next frame follows that order:
// the sum of the time is honest (no frame carries more than 19 packets),
// the share of each adapter is not exact.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>

namespace sim::timing {

enum class Model : uint8_t { kRealistic, kOptimistic };

// "realistic" or "optimistic".
const char* ModelName(Model model);
bool ParseModel(std::string_view text, Model* model);

// --- USB 2.0 full speed ---------------------------------------------------
// Frames: a start-of-frame every 1.000 ms at full speed (USB 2.0, 8.4.3.1
// "USB Frames and Microframes").
inline constexpr uint64_t kFrameUs = 1000;
// At most 19 bulk transactions of 64 bytes fit a full-speed frame (USB 2.0,
// 5.8.4 "Bulk Transfer Bandwidth Requirements", its table of full-speed
// bulk transaction limits: 64-byte payload, 13 bytes of protocol overhead,
// 19 transactions, 1216 bytes a frame).
inline constexpr int kBulkPacketsPerFrame = 19;
// One such transaction on the wire: (64 + 13) bytes at 12 Mbit/s = 51.3 us
// (USB 2.0, 7.1.11: 12 Mb/s), rounded up; 19 of them fill 988 us of the
// frame, the rest is the start-of-frame packet and end-of-frame guard time.
// A short packet takes a whole slot as well.
inline constexpr uint64_t kBulkPacketUs = 52;
inline constexpr size_t kBulkPacketBytes = 64;
// Host scheduling. A host controller works through its schedule frame by
// frame: a request that the driver queues is taken up from the next frame
// start, and the driver sees a transfer complete only when the controller
// has written its completion back. So an OUT and the IN for its reply each
// wait for a frame start: a request and its reply take at least two
// frames. Within a frame the controller retries a bulk transaction that
// the adapter answered NAK (it was still busy) until the adapter takes it.

// Optimistic figures (the bench's first model): a fixed cost per transfer
// and a wire time per 64-byte packet, starting at once.
inline constexpr uint64_t kOptimisticTransferUs = 250;
inline constexpr uint64_t kOptimisticPacketUs = 50;

constexpr size_t PacketsOf(size_t bytes) {
  return bytes == 0 ? 1 : (bytes + kBulkPacketBytes - 1) / kBulkPacketBytes;
}
constexpr uint64_t OptimisticTransferUs(size_t bytes) {
  return kOptimisticTransferUs + kOptimisticPacketUs * ((bytes + 63) / 64);
}

// --- The adapter ---------------------------------------------------------
// The adapter's own handling time. No public figure exists for the
// adapter's firmware; these are estimates for its USB microcontroller and
// are the first figures to measure on a real adapter.
// Taking one OUT packet from the endpoint buffer and checking its header
// (64 bytes moved at a few cycles a byte): realistic model only.
inline constexpr uint64_t kAdapterPacketUs = 10;
// Decoding one command (both models).
inline constexpr uint64_t kCommandUs = 2;
// A delay command's fixed part on top of its count (older, newer adapters).
inline constexpr uint64_t kDelayOverheadOlderUs = 11;
inline constexpr uint64_t kDelayOverheadNewerUs = 5;

// --- The debug interface (CC111x, CC243x, CC251x, CC253x, CC254x) --------
// A byte is 8 bits, one bit a debug-clock period: the chip samples DD on
// the rising edge of DC (CC253x/CC254x user guide, 3.3 "Debug
// Communication"; the Debug Interface sections of the CC111x, CC243x and
// CC251x data sheets).
inline constexpr uint32_t kDebugBitsPerByte = 8;
// The adapter's turnaround before each byte (loading the byte, switching
// DD between output and input): an estimate, as above.
inline constexpr uint64_t kDebugByteGapNs = 1000;
// Not ready. Once a command's last byte is in, the chip holds DD high until
// its answer is ready, and the programmer clocks 8 more bits and samples
// again until DD goes low (user guide 3.3). An instruction run through
// the debug interface takes at most 4 machine cycles, 0.33 us at the
// slowest system clock of these chips (12 MHz), and so is done within the
// adapter's turnaround: these waits do not arise, and none is charged.
// What does wait for the chip (a flash routine running, an erase) is the
// status polling of the wait-for-line command, charged per poll below.
//
// A status poll in a wait-for-line command: READ_STATUS and its answer
// (two debug bytes) and the adapter's loop around them.
inline constexpr uint64_t kWaitLineLoopNs = 1000;
// Older adapters clock the interface at the rate of the firmware
// configuration they were loaded with: configuration 1 up to 3 Mbit/s,
// configuration 2 (the slow one) up to 1 Mbit/s, as the host's speed
// choice names them; the firmware ids 128 and 136, 138, 140 (types 4, 6,
// 5) are configuration 2, 129 and 137, 139, 141 configuration 1. Without a
// model table loaded (base firmware only) the slow rate. Newer adapters
// take the rate from the clock command and start at 4 MHz.
inline constexpr uint32_t kDebugClockOlderFastKhz = 3000;
inline constexpr uint32_t kDebugClockOlderKhz = 1000;
inline constexpr uint32_t kDebugClockNewerDefaultKhz = 4000;
constexpr uint32_t DebugClockOlderKhz(uint8_t firmwareId) {
  switch (firmwareId) {
    case 129:
    case 137:
    case 139:
    case 141:
      return kDebugClockOlderFastKhz;
    default:
      return kDebugClockOlderKhz;
  }
}

// One debug byte at the interface clock, in nanoseconds. Optimistic: the
// first model's whole microseconds (8 clocks rounded up, plus 1 us).
constexpr uint64_t DebugByteNs(Model model, uint32_t clockKhz) {
  if (clockKhz == 0) clockKhz = 1;
  if (model == Model::kOptimistic) {
    return ((kDebugBitsPerByte * 1000 + clockKhz - 1) / clockKhz + 1) * 1000;
  }
  return kDebugByteGapNs + (uint64_t{kDebugBitsPerByte} * 1000000 + clockKhz - 1) / clockKhz;
}
// One status poll of a wait-for-line command. Optimistic: 13 us flat.
constexpr uint64_t WaitLinePollNs(Model model, uint32_t clockKhz) {
  if (model == Model::kOptimistic) return 13000;
  return 2 * DebugByteNs(model, clockKhz) + kWaitLineLoopNs;
}
// The first model's whole-microsecond debug byte (tests that play the
// adapter's part count time with it).
constexpr uint64_t DebugByteUs(uint32_t clockKhz) {
  return DebugByteNs(Model::kOptimistic, clockKhz) / 1000;
}

// --- Flash of the CC debug-interface chips (per family, data sheets) ------
// One flash word programmed, one page erased, the whole chip erased
// (CHIP_ERASE). Typical figures of each data sheet's table of general
// characteristics (flash write time, flash page erase time, flash chip
// (mass) erase time).
struct FlashTimes {
  uint64_t wordWriteUs;
  uint64_t pageEraseUs;
  uint64_t chipEraseUs;
};
// CC1110/CC1111 and CC2510/CC2511 (2-byte flash words, 1 KB pages): write
// 20 us a word, page erase 20 ms, chip erase 20 ms.
inline constexpr FlashTimes kFlashCc111xCc251x = {20, 20000, 20000};
// CC2430/CC2431 (4-byte words, 2 KB pages): write 20 us a word, page erase
// 20 ms, chip erase 200 ms.
inline constexpr FlashTimes kFlashCc243x = {20, 20000, 200000};
// CC2530/CC2531/CC2533, CC2540/CC2541, CC2543/CC2544/CC2545 (4-byte words):
// write 20 us a word (4 bytes), page erase 20 ms, chip (mass) erase 20 ms.
inline constexpr FlashTimes kFlashCc253xCc254x = {20, 20000, 20000};

// The CC 8051 core runs one machine cycle per system clock.
inline constexpr uint32_t kClocksPerMachineCycle = 1;
// Supply: below this the chip is held in reset by its brown-out detector.
inline constexpr int kBrownOutMv = 1800;

// --- The SPI programming port (CC1010, CC85xx boot loader) ----------------
// Estimates of the bench's first model, the same in both models; no data
// sheet figure stands behind them yet.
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

// The host controller and the frames of one bus, shared by every adapter
// on it, and the bench's choice of model. Thread-safe.
class UsbBus {
 public:
  Model model() const { return model_.load(std::memory_order_relaxed); }
  void SetModel(Model model) { model_.store(model, std::memory_order_relaxed); }

  // A bulk transfer of `bytes` that the host queues at `queuedUs` and whose
  // data can move from `readyUs` on (an OUT: when the adapter has run what
  // it got before; an IN: when the reply is ready). Returns when its last
  // packet has moved. Realistic: from the next frame start, 52 us a
  // packet, in frames that still carry fewer than 19 packets and never
  // past a frame's 19th packet time. Optimistic: a flat cost from the
  // later of the two.
  uint64_t Transfer(uint64_t queuedUs, uint64_t readyUs, size_t bytes);

  // Packets carried by the frame that starts at frame * kFrameUs.
  int PacketsInFrame(uint64_t frame) const;

 private:
  std::atomic<Model> model_{Model::kRealistic};
  mutable std::mutex mutex_;
  std::map<uint64_t, int> frames_;  // frame number -> packets it carries
};

}  // namespace sim::timing
