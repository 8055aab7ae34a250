// The figures of the simulated CC debug-interface chips, one row per
// part: what a chip of that part number answers and how its memories are
// laid out. Quirks that are not figures live in the chip model.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "sim/timing/timing.h"

namespace sim::cc {

enum class Generation : uint8_t {
  kOlder,  // CC1110/CC1111, CC2430/CC2431, CC2510/CC2511: SFR flash controller
  kNewer,  // CC253x, CC254x: XDATA flash controller, lock bits at the flash end
};

struct ChipFigures {
  const char* name;  // part number, e.g. "CC2530F256"
  uint8_t chipId;    // first byte of the GET_CHIP_ID answer
  uint8_t revision;  // second byte
  uint32_t flashSize;
  uint32_t ramSize;
  uint8_t flashWord;  // bytes programmed at once by the flash controller
  uint16_t pageSize;  // erase unit
  uint16_t lockUnit;  // bytes one write-protect bit covers (newer chips)
  Generation generation;
  uint16_t infoSize;      // information page (newer: XDATA 0x7800; older: lock page)
  uint8_t ieeeOffset;     // factory IEEE address in the information page
  uint8_t ieeeSize;       // 0: none
  uint8_t flashSizeCode;  // CHIPINFO0 bits 6..4 on newer chips
  uint32_t rcClockKhz;    // system clock on the RC oscillator (after reset)
  uint32_t xoscClockKhz;  // system clock on the crystal oscillator
  int hwBreakpoints;
};

// The flash times of the chip's family (sim/timing/timing.h, from the data
// sheets): CC111x and CC251x have 2-byte words; CC243x are the older parts
// with 4-byte words; the newer generation is CC253x and CC254x.
constexpr const timing::FlashTimes& FlashTimesOf(const ChipFigures& chip) {
  if (chip.generation == Generation::kNewer) return timing::kFlashCc253xCc254x;
  return chip.flashWord == 2 ? timing::kFlashCc111xCc251x : timing::kFlashCc243x;
}

std::span<const ChipFigures> ChipTable();
// The row whose name equals `name` without regard to case, else nullptr.
const ChipFigures* FindChip(std::string_view name);

}  // namespace sim::cc
