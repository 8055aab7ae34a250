/*
 * Gathers passed step bits per target and judges them against the plan: an enabled target passes
 * when it is still active and lacks no planned bit.
 */
#include "job/tally.h"

namespace job {

void Tally::Pass(uint16_t step, TargetMask targets) {
  for (int t = 0; t < kMaxTargets; ++t) {
    if (targets & (1 << t)) passed_[static_cast<size_t>(t)] |= step;
  }
}

Outcome Tally::Form(int targets, TargetMask enabled, TargetMask active, bool withLock) const {
  const uint16_t plan = withLock ? plan_ : static_cast<uint16_t>(plan_ & ~kStepLock);
  Outcome out;
  for (int t = 0; t < kMaxTargets; ++t) {
    const size_t i = static_cast<size_t>(t);
    if (t >= targets || !(enabled & (1 << t))) {
      out.result[i] = 2;
      continue;
    }
    const bool on = (active & (1 << t)) != 0;
    const bool ok = on && (passed_[i] & plan) == plan;
    // With plan 0x208 (write and lock) and passed 0x008, adding the lock bit completes the plan,
    // so only the lock was missing.
    if (on && !ok && (plan & kStepLock) && ((passed_[i] | kStepLock) & plan) == plan) {
      out.lockOnly = true;
    }
    out.result[i] = ok ? 1 : 0;
    out.passed += ok ? 1 : 0;
  }
  return out;
}

}  // namespace job
