// A CC debug-interface chip: the 8051 core with the part's memory map
// (RAM aliasing, the CODE window onto RAM, MEMCTR and FMAP banking), the
// flash controller, DMA channel 0, the information page, lock bits and the
// two-wire debug interface as a byte stream, with its pins (RESET_N, the
// debug clock) and its supply.
//
// Time is the caller's: every call carries the bench's time in
// microseconds, and a resumed CPU runs the cycles that fit in between.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "protocol/ccdebug.h"
#include "sim/cc/dma.h"
#include "sim/cc/figures.h"
#include "sim/cc/flash.h"
#include "sim/cc/register_reads.h"
#include "sim/core/cpu8051.h"

namespace sim::cc {

// The debug interface's commands, status bits and registers, by the
// bench's short names.
namespace dbg = protocol::ccdebug;
namespace status = protocol::ccdebug::status;
namespace reg = protocol::ccdebug::reg;

// Faults a bench file may give a chip.
struct ChipFaults {
  std::vector<StuckBits> stuck;
  double eraseSlowdown = 1.0;
  int chipIdOverride = -1;  // answer this chip ID instead of the part's
  // A defective internal-RAM cell (IDATA address) that loses what is
  // written to it: it reads 0 (-1: none).
  int badIdata = -1;
  // The system clock in kHz whatever the oscillator (0: the part's own).
  uint32_t clockKhz = 0;
};

class CcChip final : public core::Bus8051 {
 public:
  explicit CcChip(const ChipFigures& figures, const ChipFaults& faults = {});
  CcChip(const CcChip&) = delete;
  CcChip& operator=(const CcChip&) = delete;

  const ChipFigures& Figures() const { return fig_; }
  bool Newer() const { return newer_; }

  // --- pins and supply ---
  void SetSupply(int millivolts, uint64_t nowUs);
  // RESET_N: active holds the chip in reset.
  void SetReset(bool active, uint64_t nowUs);
  // The debug clock line; two falling edges while RESET_N is held enter
  // debug mode at the release.
  void SetDebugClock(bool high, uint64_t nowUs);
  bool Powered() const { return powered_; }
  bool InDebug() const { return inDebug_; }

  // --- the debug interface as a byte stream ---
  // A byte clocked into the chip.
  void DebugWrite(uint8_t b, uint64_t nowUs);
  // A byte clocked out of the chip: the next answer byte; with none
  // pending the data line's idle level.
  uint8_t DebugRead(uint64_t nowUs);
  size_t PendingAnswers() const { return out_.size(); }
  // What READ_STATUS answers now (the adapter's status polls use it).
  uint8_t Status(uint64_t nowUs);

  // Runs a resumed CPU up to `nowUs`.
  void AdvanceTo(uint64_t nowUs);
  bool Halted() const { return halted_; }
  bool Locked() const;

  // --- state for tests and the bench file ---
  FlashMemory& Flash() { return mem_; }
  FlashController& FlashCtl() { return flash_; }
  DmaChannel0& Dma() { return dma_; }
  core::Cpu8051& Cpu() { return cpu_; }
  std::vector<uint8_t>& Sram() { return sram_; }
  uint8_t DebugConfig() const { return config_; }
  // Writes the factory IEEE address: newer chips into the information page
  // (least significant byte first), older ones into the last 8 flash bytes.
  void SetIeeeAddress(uint64_t value);
  // Sets the lock bit that blocks the debug interface (as a locked part
  // comes from a programmer).
  void LockDebug();

  struct Breach {
    std::string rule;
    std::string detail;
  };
  const std::vector<Breach>& Breaches() const { return breaches_; }
  void ClearBreaches() { breaches_.clear(); }
  int RefusedCommands() const { return refused_; }
  // The registers that debug instructions made the CPU read.
  RegisterReads& RegisterReadsSeen() { return registerReads_; }
  uint64_t NowUs() const { return static_cast<uint64_t>(Now()); }

  // Bus8051: the memory map.
  uint8_t ReadCode(uint16_t addr) override;
  uint8_t ReadXdata(uint16_t addr) override;
  void WriteXdata(uint16_t addr, uint8_t value) override;
  // What the CPU reads changes only with the flash controller's state (and
  // the chip erase): the first cycle at which its next change is due.
  uint64_t QuietUntil(uint64_t cycle) override;
  // The flash and RAM pages behind CODE, as ReadCode() maps them.
  const uint8_t* CodePage(uint8_t page) override;

 private:
  void PowerOnReset();
  // The defective RAM cell forgets what was written to it.
  void ForgetBadCell();
  void CoreReset();
  void LeaveReset();
  void Record(const std::string& rule, const std::string& detail);
  double Now() const;
  // The chip's time when the running CPU's counter reads `cycle`.
  double TimeAtCycle(uint64_t cycle) const;
  double UsPerCycle() const;
  uint32_t ClockKhz() const;
  int CodeBank() const;
  uint8_t FlashByte(uint32_t addr) const;
  const uint8_t* FlashPage(uint32_t addr) const;
  uint32_t SramOffset(uint16_t xaddr) const;
  void Execute(uint8_t cmd, const uint8_t* args, int n);
  void Answer(uint8_t b) { out_.push_back(b); }
  void StartChipErase();
  void SetBreakpoint(const uint8_t* args);
  void InstallHooks();

  const ChipFigures& fig_;
  const bool newer_;
  // RAM smaller than its address range repeats through it: a mask when
  // its size is a power of two, else 0 and the offset is taken modulo.
  const uint32_t ramMask_;
  FlashMemory mem_;
  std::vector<uint8_t> sram_;
  std::array<uint8_t, 0x400> xreg_{};     // newer: XDATA 0x6000..0x63FF
  std::array<uint8_t, 0x80> radioReg_{};  // older: XDATA 0xDF00..0xDF7F
  core::Cpu8051 cpu_;
  FlashController flash_;
  DmaChannel0 dma_;
  ChipFaults faults_;

  bool powered_ = false;
  bool resetActive_ = false;
  bool clockHigh_ = false;
  int fallingEdges_ = 0;
  bool inDebug_ = false;
  bool halted_ = false;
  bool haltStatus_ = false;
  bool lockLatched_ = false;  // newer chips read the lock bit at reset
  uint8_t config_ = 0;
  double chipEraseUntil_ = 0;

  // Command being clocked in.
  std::vector<uint8_t> in_;
  int burstLeft_ = -1;  // data bytes of a burst write still to come
  std::deque<uint8_t> out_;

  double timeUs_ = 0;
  bool inRun_ = false;
  double runBaseUs_ = 0;
  uint64_t runBaseCycles_ = 0;
  int refused_ = 0;
  std::vector<Breach> breaches_;
  RegisterReads registerReads_;
  bool noteXdataReads_ = false;
};

}  // namespace sim::cc
