/*
 * Computes a run's elapsed milliseconds less its paused time; a negative difference gives the cap,
 * not 0.
 */
#include "programmer/single_run.h"

namespace programmer {

uint32_t SingleRun::RunTimeMs(double nowMs, double pausedMs, uint32_t capMs) const {
  if (!clockStarted_) return 0;
  const int64_t whole = static_cast<int64_t>(nowMs - startMs_ - pausedMs);
  const uint32_t ms = static_cast<uint32_t>(whole);
  return whole < 0 || ms > capMs ? capMs : ms;
}

}  // namespace programmer
