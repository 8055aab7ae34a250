// The bench's timing model: what each piece of work costs on hardware.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim::timing {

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

}  // namespace sim::timing
