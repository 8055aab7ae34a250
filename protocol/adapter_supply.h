// Supply and measurement facts of the adapters that the host's conversions
// and the bench's circuits must agree on.
#pragma once

namespace protocol {

// Adapter type 6 senses the target voltage behind a protection diode and
// reads it low. Its firmware documents this correction of a reading t
// (10 mV units); the host applies it, the bench's sense circuit is its
// inverse.
constexpr int Type6SenseCorrection(int t) {
  if (t < 50) return t + t * 11 / 50;
  return t + 11 + (t > 70) + (t > 100) + (t > 140) + (t > 200) + (t > 280);
}

// Full scales of the older adapters' measurement channels in mV: the
// target channel divides by 2, the second channel by 3, in front of
// converters with a 3.3 V reference.
constexpr int kTargetChannelFullScaleMv = 6600;
constexpr int kSecondChannelFullScaleMv = 9900;

// The newer adapters' supply command carries two fixed values after the
// level.
constexpr int kNewerSupplyFixedA = 210;
constexpr int kNewerSupplyFixedB = 5;

}  // namespace protocol
