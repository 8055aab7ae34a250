// The target supply of a simulated adapter and its measurement circuits.
// The older adapters set their level with a DAC code (types 2 to 5: three
// bits, each wired to two DAC lines; type 6: a 5-bit regulator code with an
// enable bit), the newer ones in mV. The supply rises and falls with time
// constants; while it is off the target runs from its own supply, if any.
// The older adapters measure with 8-bit samples or, when fitted, through an
// auxiliary converter on a byte channel; the newer ones answer in mV and
// with a measurement block.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

namespace sim {

struct SupplyOptions {
  int externalMv = 0;  // the target's own supply, used while the adapter's is off
  int inputMv = 5000;  // the adapter's input rail: the second measured voltage
  int loadOhms = 330;  // the target's load
  int limitMv = 0;     // a weak supply: the most it reaches while on (0: no limit)
  bool shorted = false;  // the target's supply line is shorted to ground
  // Faults of the supply switch: kNeverOn, the switch never closes (the
  // target sees only its own supply); kNeverOff, it never opens (the target
  // sees the set level all the time, whatever the switch commands say).
  enum class Switch { kWorks, kNeverOn, kNeverOff };
  Switch switchFault = Switch::kWorks;
  int levelErrorMv = 0;  // the regulator's output is off by this much (signed)
  uint64_t riseTauUs = 300;
  uint64_t fallTauUs = 20000;
};

// The auxiliary converter of the older adapters: a byte channel that
// answers each byte with the next byte of its output queue. A convert
// command (44) queues two 10-bit conversions, high byte first; a sync
// command (3) queues the sync mark. Out of step it answers with its bits
// shifted, until the host resets the channel.
class AuxConverter {
 public:
  uint8_t Exchange(uint8_t byte, int secondMv, int targetMv);
  void ResetA() { resetA_ = true; }
  void ResetB();
  // Fault: the channel has slipped; `stuck` keeps it so through resets.
  void Slip(bool stuck) {
    slipped_ = true;
    stuck_ = stuck;
  }
  bool slipped() const { return slipped_; }

  static constexpr uint8_t kConvert = 44;
  static constexpr uint8_t kSync = 3;
  static constexpr uint8_t kSyncMark = 0x5A;

 private:
  std::deque<uint8_t> queue_;
  bool resetA_ = false;
  bool slipped_ = false;
  bool stuck_ = false;
};

class TargetSupply {
 public:
  TargetSupply(int type, int hwVersion, const SupplyOptions& options);

  // Commands.
  void DacCode(uint8_t operand, uint64_t nowUs);        // command 18, older adapters but type 6
  void RegulatorCode(uint8_t operand, uint64_t nowUs);  // command 19, older type 6
  void SetLevelMv(int mv, uint64_t nowUs);              // command 19, newer adapters
  void Switch(bool on, uint64_t nowUs);                 // commands 76, 77
  void SwitchSecond(bool on) { second_ = on; }          // commands 84, 85

  // State.
  bool on() const { return on_; }           // what the switch was told
  bool driven() const;                       // whether it drives the target now
  bool secondOn() const { return second_; }
  int levelMv() const { return levelMv_; }  // what the adapter drives while on
  int VoltageMv(uint64_t nowUs) const;      // the target's supply now
  double CurrentMa(uint64_t nowUs) const;
  // How long the adapter has driven the supply on, in all, up to now.
  uint64_t OnTimeUs(uint64_t nowUs) const { return onTotalUs_ + (on_ ? nowUs - onSinceUs_ : 0); }
  // The bench's target may change its own supply or load.
  void SetExternalMv(int mv, uint64_t nowUs);
  void SetLoadOhms(int ohms) { options_.loadOhms = ohms; }

  // Measurements.
  uint8_t Sample(bool targetChannel, uint64_t nowUs);  // commands 92 (second), 93 (target)
  uint16_t MeasuredTargetMv(uint64_t nowUs) const;     // command 78
  uint16_t MeasuredSecondMv() const { return static_cast<uint16_t>(options_.inputMv); }
  std::array<uint8_t, 36> MeasurementBlock(uint64_t nowUs) const;  // command 79
  AuxConverter& aux() { return aux_; }
  // What the auxiliary converter reads.
  int SensedTargetMv(uint64_t nowUs) const;

 private:
  void Retarget(uint64_t nowUs);
  int GoalMv() const;

  int type_;
  int hwVersion_;
  SupplyOptions options_;
  bool on_ = false;
  bool second_ = false;
  int levelMv_ = 0;
  uint64_t onSinceUs_ = 0;
  uint64_t onTotalUs_ = 0;
  // The voltage moves from startMv_ at startUs_ toward GoalMv().
  int startMv_ = 0;
  uint64_t startUs_ = 0;
  int sampleCount_ = 0;
  AuxConverter aux_;
};

}  // namespace sim
