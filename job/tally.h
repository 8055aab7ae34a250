// Each target's result, step by step. A run plans the steps it will run
// for the setup in force; a target passes only when every planned step ran
// for it and passed. A step that stops the run early, or fails without
// telling which target failed, leaves the planned steps after it unpassed
// for every target.
#pragma once

#include <array>
#include <cstdint>

#include "job/observer.h"

namespace job {

inline constexpr int kMaxTargets = 6;

enum Step : uint16_t {
  kStepOpen = 1 << 0,
  kStepErase = 1 << 1,
  kStepBlank = 1 << 2,
  kStepWrite = 1 << 3,
  kStepVerify = 1 << 4,
  kStepRead = 1 << 5,
  kStepIeeeRead = 1 << 6,
  kStepIeeeWrite = 1 << 7,
  kStepIeeeVerify = 1 << 8,
  kStepLock = 1 << 9,
  kStepLockRead = 1 << 10,
};

// The outcome of a run for each target.
struct Outcome {
  // 1 passed, 0 failed, 2 not taking part (beyond the targets, or not
  // enabled).
  std::array<int32_t, kMaxTargets> result{};
  int32_t passed = 0;     // how many passed
  bool lockOnly = false;  // a target passed every planned step but the lock bits
};

class Tally {
 public:
  // The steps planned; what passed so far stays.
  void SetPlan(uint16_t plan) { plan_ = plan; }
  uint16_t Plan() const { return plan_; }
  // Nothing passed yet; the plan stays.
  void Clear() { passed_.fill(0); }
  void Pass(uint16_t step, TargetMask targets);
  uint16_t Passed(int target) const { return passed_[static_cast<size_t>(target)]; }
  // What passed, to be put back after a step that must not count.
  std::array<uint16_t, kMaxTargets> Save() const { return passed_; }
  void Restore(const std::array<uint16_t, kMaxTargets>& passed) { passed_ = passed; }
  // The outcome over `targets` targets, of which `enabled` take part and
  // `active` are still reached; `withLock` false leaves the lock step out
  // of the plan.
  Outcome Form(int targets, TargetMask enabled, TargetMask active, bool withLock) const;

 private:
  uint16_t plan_ = 0;
  std::array<uint16_t, kMaxTargets> passed_{};
};

}  // namespace job
