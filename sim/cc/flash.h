// The flash of a CC chip and its controller. Programming ANDs a word
// into the array, so a 0 bit never returns to 1 without an erase; erases
// work by page or on the whole chip. The controller is driven through
// FCTL, FADDRH:FADDRL (a word address) and FWDATA, and takes simulated
// time for every word and erase.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "protocol/ccdebug.h"
#include "sim/cc/figures.h"

namespace sim::cc {

// A flash bit that does not follow writes and erases.
struct StuckBits {
  uint32_t addr = 0;  // flash byte address
  uint8_t mask = 0;   // the bits that are stuck
  uint8_t value = 0;  // their level
};

struct FlashMemory {
  std::vector<uint8_t> main;  // the code flash, 0xFF when erased
  std::vector<uint8_t> info;  // information page (older chips: lock byte at 0)
  std::vector<StuckBits> stuck;

  void Program(bool infoPage, uint32_t addr, uint8_t value);
  void Erase(bool infoPage, uint32_t first, uint32_t count);
  void ApplyStuck();
};

namespace fctl = protocol::ccdebug::fctl;

class FlashController {
 public:
  using Now = std::function<double()>;  // the chip's time in microseconds
  using Report = std::function<void(const std::string& rule, const std::string& detail)>;

  FlashController(FlashMemory& mem, const ChipFigures& figures, Now now, Report report);

  void Reset();
  uint8_t ReadFctl() const;
  void WriteFctl(uint8_t v);
  void WriteFwdata(uint8_t v);

  uint8_t faddrl = 0, faddrh = 0, fwt = 0;
  bool infoSelected = false;   // older chips: the debug configuration selects the info page
  double eraseSlowdown = 1.0;  // fault: erases take this many times longer
  // Newer chips: true when the flash byte at `addr` may not be written or
  // erased (its lock unit is protected).
  std::function<bool(uint32_t addr)> writeProtected;

  bool Busy() const;
  // The first time after `nowUs` at which what FCTL reads changes by
  // itself (a word or an erase done); infinity when nothing is under way.
  double NextChangeAfter(double nowUs) const;
  uint32_t WordAddress() const { return uint32_t(faddrh) << 8 | faddrl; }
  uint64_t wordsWritten = 0;
  uint64_t pagesErased = 0;

 private:
  FlashMemory& mem_;
  const ChipFigures& fig_;
  Now now_;
  Report report_;
  bool writeMode_ = false;
  bool abort_ = false;
  uint8_t cacheMode_ = 0;
  std::vector<uint8_t> buffer_;
  double eraseUntil_ = 0;
  double wordUntil_ = 0;
};

}  // namespace sim::cc
