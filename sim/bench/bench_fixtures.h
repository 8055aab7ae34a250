// Bench texts for benches of many adapters, in the bench-file format
// (bench_file.h), so that tests and benchmarks describe them alike.
#pragma once

#include <string>

namespace sim {

// `count` older single-target adapters (type 4), serial numbers
// firstSerial, firstSerial + 1, ..., each with one `chip` on its target
// connector; `targetKeys(n)` may add keys to adapter n's (1-based) target
// line, e.g. faults.
std::string Older_Adapters_Bench(int count, int firstSerial, const std::string& chip,
                                 std::string (*targetKeys)(int n) = nullptr);

}  // namespace sim
