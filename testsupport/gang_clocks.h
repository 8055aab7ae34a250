// Per-target bytes in the gang adapter's bit-parallel form, as tests build
// what they expect on the wire: each data byte travels as eight clock
// bytes of the line port, most significant bit first, target t on line bit
// protocol::GangLineBit(t).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/gang_opcodes.h"

namespace testsupport {

// One byte per target: byte t belongs to target t + 1.
using GangBytes = std::array<uint8_t, protocol::kGangTargets>;

// The eight clock bytes that carry one byte per target on the lines of
// `mask`.
inline std::vector<uint8_t> SpreadLines(const GangBytes& bytes,
                                        uint8_t mask = protocol::kGangAllLines) {
  std::vector<uint8_t> out(protocol::kGangClockBytes, 0);
  for (int k = 0; k < protocol::kGangClockBytes; ++k) {
    for (int t = 0; t < protocol::kGangTargets; ++t) {
      if ((bytes[t] >> (7 - k)) & 1)
        out[k] |= static_cast<uint8_t>(mask & protocol::GangLineBit(t));
    }
  }
  return out;
}

// The clock bytes of every element of an interleaved buffer (element i of
// target t at i * 6 + t), on all lines; a last partial element is left out.
inline std::vector<uint8_t> SpreadEach(const std::vector<uint8_t>& interleaved) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + protocol::kGangTargets <= interleaved.size(); i += protocol::kGangTargets) {
    GangBytes element;
    for (int t = 0; t < protocol::kGangTargets; ++t) element[t] = interleaved[i + t];
    const std::vector<uint8_t> clocks = SpreadLines(element);
    out.insert(out.end(), clocks.begin(), clocks.end());
  }
  return out;
}

// The byte of each target that the eight clock bytes from `offset` carry
// (bytes beyond the end count as 0).
inline GangBytes SplitLines(const std::vector<uint8_t>& bytes, size_t offset) {
  GangBytes out{};
  for (int k = 0; k < protocol::kGangClockBytes; ++k) {
    for (int t = 0; t < protocol::kGangTargets; ++t) {
      out[t] = static_cast<uint8_t>(out[t] << 1);
      if (offset + k < bytes.size() && (bytes[offset + k] & protocol::GangLineBit(t))) out[t] |= 1;
    }
  }
  return out;
}

}  // namespace testsupport
