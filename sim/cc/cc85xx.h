// A CC85xx boot loader as the adapter reaches it over SPI: mode lines
// that restart the chip in boot or pairing mode, the interface entry,
// device information, mass erase and page program from RAM guarded by two
// words, a CRC over flash with the image check, and the pairing word. Two
// of these make a master and slave pair on one adapter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "protocol/cc85xx.h"
#include "sim/timing/timing.h"

namespace sim {

struct Cc85xxTiming {
  uint64_t bootUs = timing::kCc85xxBootUs;  // from a reset to the first command taken
  uint64_t eraseUs = timing::kCc85xxEraseUs;
  uint64_t pageProgramUs = timing::kCc85xxPageProgramUs;
  uint64_t crcUsPerKb = timing::kCc85xxCrcUsPerKb;
  uint64_t pairingWriteUs = timing::kCc85xxPairingWriteUs;
};

struct Cc85xxConfig {
  uint16_t chipId = 0x8530;
  uint16_t revision = 0x0002;
  uint32_t deviceId = 0x00C0FFEE;  // words 10 and 11 of the device information
  Cc85xxTiming timing;
};

class Cc85xx {
 public:
  using BreachSink = std::function<void(const std::string&)>;

  explicit Cc85xx(const Cc85xxConfig& config = {});

  // The RESET line: while active the chip does nothing; when released it
  // starts again in the mode its mode line asks for.
  void SetReset(bool active, uint64_t nowUs);
  // Supply below the brown-out level holds the chip like RESET does.
  void SetPowered(bool on, uint64_t nowUs);
  // The adapter's mode line sequence: restarts the chip in `mode`
  // (protocol::cc85xx::kModeBoot or kModePairing).
  void SetModeLine(int mode, uint64_t nowUs);

  // A boot-loader command frame: id and its parameter bytes.
  void Command(uint8_t id, const uint8_t* params, size_t length, uint64_t nowUs);
  // Bytes into RAM at `addr` (the page program's source).
  void WriteRam(uint32_t addr, const uint8_t* bytes, size_t count, uint64_t nowUs);
  // The next `count` bytes of the last command's answer (0xFF beyond it).
  std::vector<uint8_t> ReadAnswer(size_t count, uint64_t nowUs);
  uint16_t Status(uint64_t nowUs);

  bool Busy(uint64_t nowUs) const { return nowUs < busyUntilUs_; }
  bool Powered() const { return powered_; }
  int Mode() const { return mode_; }
  // Flash from 0x8000 to 0xFFFF; index 0 is address 0x8000.
  std::vector<uint8_t>& Flash() { return flash_; }
  const std::vector<uint8_t>& Flash() const { return flash_; }
  uint8_t FlashAt(uint32_t addr) const { return flash_[addr - protocol::cc85xx::kFlashStart]; }
  uint32_t PairingWord() const;
  const Cc85xxConfig& Config() const { return config_; }
  // Fault: the bits of `mask` at `addr` keep the level they have in `value`
  // whatever is written or erased.
  void StickBits(uint32_t addr, uint8_t mask, uint8_t value = 0);

  void SetBreachSink(BreachSink sink) { sink_ = std::move(sink); }
  const std::vector<std::string>& Breaches() const { return breaches_; }

 private:
  void Breach(const std::string& what);
  void Restart(uint64_t nowUs);
  bool Ready(uint8_t id, uint64_t nowUs);
  void Refuse(uint16_t status, const char* why);
  void Finish(uint16_t status, uint64_t nowUs, uint64_t durationUs);
  void ApplyStuckBits();
  void Erase(const uint8_t* p, size_t length, uint64_t nowUs);
  void Program(const uint8_t* p, size_t length, uint64_t nowUs);
  void Crc(const uint8_t* p, size_t length, uint64_t nowUs);
  void Info();
  void WritePairing(const uint8_t* p, size_t length, uint64_t nowUs);

  Cc85xxConfig config_;
  std::vector<uint8_t> flash_;
  std::vector<uint8_t> ram_;
  std::vector<std::array<uint32_t, 3>> stuck_;  // address, mask, value
  int mode_ = protocol::cc85xx::kModeBoot;
  int modeLine_ = protocol::cc85xx::kModeBoot;
  bool Held() const { return resetActive_ || !powered_; }

  bool resetActive_ = false;
  bool powered_ = true;
  bool entered_ = false;  // interface entry taken since the last restart
  uint64_t readyUs_ = 0;  // end of the start-up after a restart
  uint64_t busyUntilUs_ = 0;
  uint8_t busyCommand_ = 0;
  uint16_t status_ = 0;
  std::vector<uint8_t> answer_;
  size_t answerPos_ = 0;
  BreachSink sink_;
  std::vector<std::string> breaches_;
};

}  // namespace sim
