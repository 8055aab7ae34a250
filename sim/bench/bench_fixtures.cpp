/*
 * Joins strings into bench text, with each adapter line directly followed by its target line,
 * because the reader gives a target to the last adapter before it.
 */
#include "sim/bench/bench_fixtures.h"

namespace sim {

std::string Older_Adapters_Bench(int count, int firstSerial, const std::string& chip,
                                 std::string (*targetKeys)(int n)) {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    text += "adapter serial=" + std::to_string(firstSerial + n - 1) + " type=4\n";
    text += "target chip=" + chip;
    const std::string keys = targetKeys == nullptr ? std::string() : targetKeys(n);
    if (!keys.empty()) text += " " + keys;
    text += "\n";
  }
  return text;
}

}  // namespace sim
