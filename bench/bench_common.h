// What the benchmarks that program a full CC2530F256 image share: the
// image, the figures they print and the thread's CPU clock.
#pragma once

#include <time.h>

#include <cstdint>
#include <random>

#include "engine/code/code_image.h"

namespace benchcommon {

// The whole flash but the last page (the lock bits).
constexpr int32_t kImageBytes = 0x40000 - 2048;

struct Figures {
  double simS = 0;
  double cpuMs = 0;
  int transfersOut = 0;
  int packets = 0;
  int replies = 0;
  bool ok = false;
};

inline uint64_t ThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// Fills the code image with the same random bytes every run.
inline void LoadImage() {
  Code_Clear_Main_Image();
  std::mt19937 random(2530);
  for (int32_t a = 0; a < kImageBytes; ++a) {
    Code_Image_Put(g_code.image, a, static_cast<uint8_t>(random()));
  }
  g_code.loaded = 1;
}

}  // namespace benchcommon
