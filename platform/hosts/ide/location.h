// The host's location record and the register block of the driver kit.
#pragma once

#include <cstdint>

namespace ide {

// A code location as the kit and the host pass it: four 32-bit words.
struct DcLocation {
  int32_t kind = 0;     // 3: a PC read from the target or a stop; 0: a PC handed to the kit
  int32_t second = 0;
  int32_t address = 0;
  int32_t high = 0;     // high word of the address (the sign of a PC)
};
static_assert(sizeof(DcLocation) == 16);

// Two counters or a pair of values the host asks for.
struct DcPair {
  int32_t first = 0;
  int32_t second = 0;
};

// Zones: the host's memory spaces as the driver numbers them.
enum DcZone : int32_t {
  kZoneIdata = 0,
  kZoneXdata = 1,
  kZoneSfr = 2,
  kZoneCode = 3,
  kZoneRegisters = 5,  // the kit's register block
};

// The kit's register block (zone 5): the PC is the little-endian word at
// offsets 0..3.
inline constexpr uint32_t kRegisterPcOffset = 0;
inline constexpr uint32_t kRegisterBlockSize = 64;

// A breakpoint as it reaches the driver's set and clear operations: its
// type (0 a code breakpoint; the sample range types 100..102, 110..112)
// and four words (for a code breakpoint, the location).
struct DcBreakpointRecord {
  int32_t type = 0;
  int32_t words[4] = {};
};

}  // namespace ide
