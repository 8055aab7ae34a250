// A CC1010 as its SPI programming interface sees it: 4-byte instructions,
// a 128-byte page buffer, page writes and a chip erase that take time,
// five lock bits, the signature bytes and a programming mode that ends by
// itself 2^22 crystal periods after it was entered.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "protocol/cc1010.h"
#include "sim/timing/timing.h"

namespace sim {

struct Cc1010Timing {
  uint64_t pageWriteUs = timing::kCc1010PageWriteUs;
  uint64_t chipEraseUs = timing::kCc1010ChipEraseUs;
};

struct Cc1010Config {
  uint32_t xtalKhz = 14746;  // the crystal on the target board
  std::array<uint8_t, 6> signature = {0x43, 0x43, 0x10, 0x10, 0x95, 0x02};
  Cc1010Timing timing;
};

class Cc1010 {
 public:
  using Instruction = std::array<uint8_t, 4>;
  using BreachSink = std::function<void(const std::string&)>;

  explicit Cc1010(const Cc1010Config& config = {});

  // The RESET line. Programming enable is taken only after RESET was
  // pulsed since power-up or since programming mode last ended.
  void SetReset(bool active, uint64_t nowUs);
  // Supply off loses programming mode and the page buffer; flash stays.
  void SetPowered(bool on);

  // Shifts one instruction in and returns the four bytes shifted out.
  Instruction Transfer(const Instruction& in, uint64_t nowUs);

  bool InProgramMode(uint64_t nowUs);
  bool Busy(uint64_t nowUs) const { return nowUs < busyUntilUs_; }
  uint8_t LockBits() const { return lock_; }
  void SetLockBits(uint8_t lock) { lock_ = lock & protocol::cc1010::kLockMask; }
  // Fault: the bits of `mask` at `addr` keep the level they have in `value`.
  void StickBits(uint32_t addr, uint8_t mask, uint8_t value);
  std::vector<uint8_t>& Flash() { return flash_; }
  const std::vector<uint8_t>& Flash() const { return flash_; }
  const Cc1010Config& Config() const { return config_; }

  // Rules the host broke (instructions outside programming mode or while
  // the flash was busy, flash writes without a fitting timing byte).
  void SetBreachSink(BreachSink sink) { sink_ = std::move(sink); }
  const std::vector<std::string>& Breaches() const { return breaches_; }

 private:
  void Breach(const std::string& what);
  void LeaveProgramMode();
  uint8_t Execute(const Instruction& in, uint64_t nowUs);
  bool FlashWriteAllowed(const char* what);
  void ApplyStuckBits();

  Cc1010Config config_;
  std::vector<uint8_t> flash_;
  std::vector<std::array<uint32_t, 3>> stuck_;  // address, mask, value
  std::array<uint8_t, protocol::cc1010::kPageSize> pageBuffer_;
  uint8_t lock_ = protocol::cc1010::kLockMask;
  bool powered_ = true;
  bool resetActive_ = false;
  bool armed_ = true;  // a power-up counts as a reset
  bool programMode_ = false;
  uint64_t enteredUs_ = 0;
  uint8_t timing_ = 0;
  uint64_t busyUntilUs_ = 0;
  BreachSink sink_;
  std::vector<std::string> breaches_;
};

}  // namespace sim
