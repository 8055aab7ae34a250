/*
 * Models the target's supply voltage over time and the converters that measure it. Nothing is
 * stepped: VoltageMv() computes the value on demand from a start voltage, a start time and the
 * goal that switch, level, faults and the target's own supply yield. A command that can move the
 * goal therefore calls Retarget() before it changes a field. The measurements scale the resulting
 * voltage to their own resolution.
 */
#include "sim/adapter/adapter_supply.h"

#include <algorithm>
#include <cmath>

#include "protocol/adapter_supply.h"

namespace sim {
namespace {

int Bit(int value, int bit) {
  return (value >> bit) & 1;
}

// In a slipped channel the sync mark 0x5A arrives as 0xD2.
uint8_t RotateLeft3(uint8_t b) {
  return static_cast<uint8_t>(b << 3 | b >> 5);
}

void PutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

void PutU32(uint8_t* p, uint32_t v) {
  PutU16(p, v >> 16);
  PutU16(p + 2, v);
}

}  // namespace

// ---- Auxiliary converter ----

uint8_t AuxConverter::Exchange(uint8_t byte, int secondMv, int targetMv) {
  // The answer is taken before the byte takes effect, so a command's result comes out with later
  // bytes; an empty queue answers 0.
  uint8_t answer = 0;
  if (!queue_.empty()) {
    answer = queue_.front();
    queue_.pop_front();
  }
  if (byte == kConvert) {
    int a = std::clamp(secondMv * 1024 / protocol::kSecondChannelFullScaleMv, 0, 1023);
    int b = std::clamp(targetMv * 1024 / protocol::kTargetChannelFullScaleMv, 0, 1023);
    // Second channel first, then the target, then a closing 0. A target at 3300 mV converts to 512
    // and is queued as 2, 0.
    for (int v : {a >> 8, a & 0xFF, b >> 8, b & 0xFF, 0}) queue_.push_back(static_cast<uint8_t>(v));
  } else if (byte == kSync) {
    queue_.push_back(kSyncMark);
  }
  return slipped_ ? RotateLeft3(answer) : answer;
}

void AuxConverter::ResetB() {
  // Without a ResetA() before it this changes nothing, and the flag is used up, so each channel
  // reset needs both calls in order.
  if (resetA_) {
    queue_.clear();
    if (!stuck_) slipped_ = false;
  }
  resetA_ = false;
}

// ---- Supply ----

TargetSupply::TargetSupply(int type, int hwVersion, const SupplyOptions& options)
    : type_(type), hwVersion_(hwVersion), options_(options) {
  startMv_ = options.externalMv;
}

bool TargetSupply::driven() const {
  switch (options_.switchFault) {
    case SupplyOptions::Switch::kNeverOn: return false;
    case SupplyOptions::Switch::kNeverOff: return true;
    case SupplyOptions::Switch::kWorks: break;
  }
  return on_;
}

int TargetSupply::GoalMv() const {
  if (options_.shorted) return 0;
  if (!driven()) return options_.externalMv;
  // The level error applies only to a level that is set, so 0 stays 0; the limit comes last: 3300
  // mV with an error of 200 and a limit of 3400 gives 3400.
  const int level = levelMv_ > 0 ? std::max(levelMv_ + options_.levelErrorMv, 0) : 0;
  return options_.limitMv > 0 ? std::min(level, options_.limitMv) : level;
}

int TargetSupply::VoltageMv(uint64_t nowUs) const {
  const int goal = GoalMv();
  // A time before the start returns the start voltage, which also keeps the unsigned subtraction
  // below from wrapping.
  if (startMv_ == goal || nowUs < startUs_) return startMv_ == goal ? goal : startMv_;
  const double tau = static_cast<double>(goal > startMv_ ? options_.riseTauUs : options_.fallTauUs);
  const double t = static_cast<double>(nowUs - startUs_);
  // Rising from 0 to 3300 mV with a tau of 300 us, the voltage is 2086 mV after 300 us.
  return static_cast<int>(std::lround(goal + (startMv_ - goal) * std::exp(-t / tau)));
}

void TargetSupply::Retarget(uint64_t nowUs) {
  startMv_ = VoltageMv(nowUs);
  startUs_ = nowUs;
}

void TargetSupply::DacCode(uint8_t operand, uint64_t nowUs) {
  if (hwVersion_ >= 16 || type_ == 6) return;  // no DAC on this port
  int x;
  if (hwVersion_ == 2) {
    x = Bit(operand, 6) << 2 | Bit(operand, 5) << 1 | Bit(operand, 4);
  } else {
    x = Bit(operand, 4) << 2 | Bit(operand, 2) << 1 | Bit(operand, 0);
  }
  Retarget(nowUs);
  // The code counts downward, 7 for 2100 mV and 0 for 3500. On hardware version 2, operand 0x50
  // sets bits 6 and 4, so x is 5 and the level 2500 mV.
  levelMv_ = 2100 + 200 * (7 - x);
}

void TargetSupply::RegulatorCode(uint8_t operand, uint64_t nowUs) {
  // Bit 2 is the code's lowest bit and bits 4 to 7 the rest: 0x75 is enabled with code 15, which
  // gives 2500 mV.
  const int code = Bit(operand, 2) | ((operand >> 4) & 0x0F) << 1;
  const bool enabled = Bit(operand, 0);
  Retarget(nowUs);
  levelMv_ = enabled ? 900 + 100 * (31 - code) : 0;
}

void TargetSupply::SetLevelMv(int mv, uint64_t nowUs) {
  Retarget(nowUs);
  levelMv_ = std::clamp(mv, 0, 5000);
}

void TargetSupply::Switch(bool on, uint64_t nowUs) {
  Retarget(nowUs);
  // Only a change of state touches the on time, so a repeated command neither restarts nor counts
  // it twice.
  if (on && !on_) onSinceUs_ = nowUs;
  if (!on && on_) onTotalUs_ += nowUs - onSinceUs_;
  on_ = on;
}

void TargetSupply::SetExternalMv(int mv, uint64_t nowUs) {
  Retarget(nowUs);
  options_.externalMv = mv;
}

double TargetSupply::CurrentMa(uint64_t nowUs) const {
  // Into a short the adapter's supply gives what its limiter lets through.
  if (options_.shorted) return driven() ? 500.0 : 0.0;
  if (options_.loadOhms <= 0) return 0;
  // Millivolts over ohms give milliamperes: 3300 mV into 330 ohms is 10 mA.
  return static_cast<double>(VoltageMv(nowUs)) / options_.loadOhms;
}

int TargetSupply::SensedTargetMv(uint64_t nowUs) const {
  const int mv = VoltageMv(nowUs);
  if (type_ != 6) return mv;
  // Behind the protection diode: the reading whose documented correction
  // comes closest to the true value from below.
  const int t10 = mv / 10;
  int t = 0;
  while (t < 1000 && protocol::Type6SenseCorrection(t + 1) <= t10) ++t;
  return t * 10;
}

uint8_t TargetSupply::Sample(bool targetChannel, uint64_t nowUs) {
  const int mv = targetChannel ? SensedTargetMv(nowUs) : options_.inputMv;
  const int fullScale =
      targetChannel ? protocol::kTargetChannelFullScaleMv : protocol::kSecondChannelFullScaleMv;
  int sample = std::clamp(mv * 256 / fullScale, 0, 255);
  // Converter noise: now and then a spike, now and then a low reading.
  const int k = sampleCount_++ % 12;
  if (k == 5 || k == 6) sample = std::min(sample + 40, 255);
  if (k == 9 || k == 10) sample = std::max(sample - 3, 0);
  return static_cast<uint8_t>(sample);
}

uint16_t TargetSupply::MeasuredTargetMv(uint64_t nowUs) const {
  // 12-bit converter over 6.6 V.
  const int full = protocol::kTargetChannelFullScaleMv;
  const int code = std::clamp(VoltageMv(nowUs) * 4096 / full, 0, 4095);
  // The round trip through the code brings in the converter's step: 3301 mV has code 2048 and
  // reads 3300.
  return static_cast<uint16_t>(code * full / 4096);
}

std::array<uint8_t, 36> TargetSupply::MeasurementBlock(uint64_t nowUs) const {
  std::array<uint8_t, 36> block{};
  const int target = MeasuredTargetMv(nowUs);
  const int output = driven() ? target : 0;
  PutU16(&block[0], static_cast<uint32_t>(output));
  PutU16(&block[2], static_cast<uint32_t>(target));
  const int channels[5] = {options_.inputMv, 3300, 1800, 0, 0};
  for (int i = 0; i < 5; ++i) PutU16(&block[4 + 2 * i], static_cast<uint32_t>(channels[i]));
  const double currents[5] = {CurrentMa(nowUs), 40.0 + CurrentMa(nowUs), 0, 0, 0};
  for (int i = 0; i < 5; ++i) {
    // Currents are 16.16 fixed point in mA, high byte first: 10 mA is stored as 0x000A0000.
    PutU32(&block[14 + 4 * i], static_cast<uint32_t>(std::lround(currents[i] * 65536)));
  }
  PutU16(&block[34], static_cast<uint32_t>(31.5 * 256));  // board temperature, 8.8
  return block;
}

}  // namespace sim
