/*
 * Simulates the serial programming port of a CC1010 on a microsecond clock supplied by the caller.
 * Transfer answers programming enable itself and passes other instructions to Execute once the
 * chip is powered, out of reset, in programming mode and idle. Flash contents change at once,
 * while busyUntilUs_ keeps the chip occupied for as long as the operation takes. A host needs a
 * fresh power-up or RESET pulse, then programming enable, then a flash timing byte before it can
 * erase or write. Host mistakes are recorded as breaches and do not stop the simulation.
 */
#include "sim/cc/cc1010.h"

#include <algorithm>
#include <cstdio>

namespace sim {

namespace cc = protocol::cc1010;

Cc1010::Cc1010(const Cc1010Config& config) : config_(config), flash_(cc::kFlashSize, 0xFF) {
  pageBuffer_.fill(0xFF);
}

void Cc1010::Breach(const std::string& what) {
  breaches_.push_back("CC1010: " + what);
  if (sink_) sink_(breaches_.back());
}

// The address indexes flash_ directly, so it must lie inside the flash. The entry stays in the
// list and is applied again after each erase and page write.
void Cc1010::StickBits(uint32_t addr, uint8_t mask, uint8_t value) {
  stuck_.push_back({addr, mask, value});
  ApplyStuckBits();
}

// With mask 0x01 and value 0x00, a byte erased to 0xFF reads back as 0xFE. Where entries overlap,
// the later one wins.
void Cc1010::ApplyStuckBits() {
  for (const auto& [addr, mask, value] : stuck_) {
    flash_[addr] = static_cast<uint8_t>((flash_[addr] & ~mask) | (value & mask));
  }
}

void Cc1010::SetReset(bool active, uint64_t nowUs) {
  // A reset stops a running flash operation only on paper; the bench lets
  // it finish, as the host never pulses RESET while the flash is busy.
  if (active && Busy(nowUs)) Breach("RESET while the flash is busy");
  // Arming happens on the release edge, so a host that still holds RESET cannot enable
  // programming.
  if (resetActive_ && !active) armed_ = true;
  if (active) LeaveProgramMode();
  resetActive_ = active;
}

void Cc1010::SetPowered(bool on) {
  if (powered_ == on) return;
  powered_ = on;
  LeaveProgramMode();
  armed_ = on;
  busyUntilUs_ = 0;
}

void Cc1010::LeaveProgramMode() {
  programMode_ = false;
  timing_ = 0;
  pageBuffer_.fill(0xFF);
}

// Expiry is noticed only when someone asks, which is why this query changes state. An expired mode
// also clears armed_, so a new RESET pulse or power-up is needed.
bool Cc1010::InProgramMode(uint64_t nowUs) {
  if (programMode_ && nowUs - enteredUs_ >= cc::ProgramModeLifetimeUs(config_.xtalKhz)) {
    LeaveProgramMode();
    armed_ = false;
  }
  return programMode_;
}

Cc1010::Instruction Cc1010::Transfer(const Instruction& in, uint64_t nowUs) {
  Instruction out = {0xFF, 0xFF, 0xFF, 0xFF};
  if (!powered_ || resetActive_) return out;
  const bool enable = in[0] == cc::kInstrControl && in[1] == cc::kControlEnable;
  if (enable) {
    if (Busy(nowUs)) {
      Breach("programming enable while the flash is busy");
      return out;
    }
    InProgramMode(nowUs);                      // let an expired mode end first
    if (!programMode_ && !armed_) return out;  // needs a RESET pulse first
    // Repeating the enable inside a running mode is echoed but leaves enteredUs_ alone, so it does
    // not extend the lifetime.
    if (!programMode_) {
      programMode_ = true;
      enteredUs_ = nowUs;
      armed_ = false;
    }
    // The echo lags the input by one byte, since each byte is shifted out while the next one comes
    // in.
    out = {0x00, in[0], in[1], in[2]};
    return out;
  }
  if (!InProgramMode(nowUs)) {
    char text[64];
    std::snprintf(text, sizeof text, "instruction %02X %02X outside programming mode", in[0],
                  in[1]);
    Breach(text);
    return out;
  }
  if (Busy(nowUs)) {
    char text[64];
    std::snprintf(text, sizeof text, "instruction %02X %02X while the flash is busy", in[0], in[1]);
    Breach(text);
    return out;
  }
  out = {0x00, in[0], in[1], Execute(in, nowUs)};
  return out;
}

bool Cc1010::FlashWriteAllowed(const char* what) {
  // The flash controller times its pulses from the crystal with the timing
  // byte; one below the clock's need programs too short to hold.
  const uint32_t need = (config_.xtalKhz + 799) / 800;
  if (timing_ < need) {
    Breach(std::string(what) + " with a flash timing byte too low for the crystal");
    return false;
  }
  return true;
}

uint8_t Cc1010::Execute(const Instruction& in, uint64_t nowUs) {
  const bool readable = (lock_ & cc::kLockReadWrite) != 0;
  switch (in[0]) {
    case cc::kInstrControl:
      switch (in[1]) {
        case cc::kControlFlashTiming:
          timing_ = in[3];
          return 0x00;
        case cc::kControlChipErase:
          if (!FlashWriteAllowed("chip erase")) return 0x00;
          std::fill(flash_.begin(), flash_.end(), 0xFF);
          ApplyStuckBits();
          lock_ = cc::kLockMask;
          busyUntilUs_ = nowUs + config_.timing.chipEraseUs;
          return 0x00;
        case cc::kControlWriteLock:
          // Lock bits program like flash: a written 0 stays until an erase.
          lock_ &= in[3] & cc::kLockMask;
          return 0x00;
        default:
          Breach("unknown control instruction");
          return 0x00;
      }
    case cc::kInstrReadLock:
      return static_cast<uint8_t>(0xE0 | lock_);
    case cc::kInstrReadSignature:
      return in[2] < config_.signature.size() ? config_.signature[in[2]] : 0xFF;
    case cc::kInstrReadLow:
    case cc::kInstrReadHigh: {
      const uint32_t addr = cc::ReadAddress(in[0], in[1], in[2]);
      if (!readable) return 0x00;
      return addr < flash_.size() ? flash_[addr] : 0xFF;
    }
    case cc::kInstrLoadLow:
    case cc::kInstrLoadHigh: {
      // Bits 2 to 7 select a word: 0x0C means word 3, which is byte 6 for the low load and byte 7
      // for the high one.
      const uint32_t j = ((in[2] >> 2) & 0x3F) * 2 + (in[0] == cc::kInstrLoadHigh ? 1 : 0);
      pageBuffer_[j] = in[3];
      return 0x00;
    }
    case cc::kInstrWritePage: {
      const uint32_t base = uint32_t{in[1]} * cc::kPageSize;
      if (!FlashWriteAllowed("page write")) return 0x00;
      // Writing can only clear bits, hence the AND. A locked chip or a page past the end keeps its
      // contents, yet the buffer and the busy time are still spent.
      if (readable && base + cc::kPageSize <= flash_.size()) {
        for (uint32_t i = 0; i < cc::kPageSize; ++i) flash_[base + i] &= pageBuffer_[i];
        ApplyStuckBits();
      }
      pageBuffer_.fill(0xFF);
      busyUntilUs_ = nowUs + config_.timing.pageWriteUs;
      return 0x00;
    }
    default: {
      char text[48];
      std::snprintf(text, sizeof text, "unknown instruction %02X", in[0]);
      Breach(text);
      return 0x00;
    }
  }
}

}  // namespace sim
