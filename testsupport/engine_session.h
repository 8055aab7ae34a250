// The engine's side of a test on the bench: the adapter opened through the
// link as a programming run or the API library's initialization opens it,
// and a random code image. Header-only: each test program binds these to
// the engine it links (the engine's own, or the API library's sources).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>

#include "engine/adapter/adapter.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"

namespace testsupport {

// Opens the bench's first adapter through the link, as a programming run
// does, and selects device record `record` with an empty code image.
inline void OpenAdapterAndSelect(int hwVersion, int32_t record) {
  Link_Construct();
  ASSERT_EQ(Link_Open_Adapter(-1), 1);
  ASSERT_EQ(Link_Open_Adapter(0), 1);
  g_link.hwVersion = hwVersion;
  Setup_Reset_Defaults();
  g_setup.SelectedProcessorIndex = record;
  ASSERT_GT(Devtable_Select(), 0);
  Code_Clear_Main_Image();
}

// Opens the bench's first adapter as the API library's initialization
// opens it (listed, opened by index, its serial remembered), from the
// default setup, and selects device record `record`.
inline void OpenAdapterAsLibrary(int32_t record) {
  Link_Construct();
  Adapter_Reset_State();
  Setup_Reset_Defaults();
  Adapter_Enumerate();
  ASSERT_EQ(Adapter_Open_Index(0), 1);
  std::memcpy(g_link.rememberedSerialText, g_link.serialText, sizeof g_link.serialText);
  g_setup.SelectedProcessorIndex = record;
  ASSERT_GT(Devtable_Select(), 0);
}

// Random bytes over `fraction` of the flash (1.0: all of it), in runs of up
// to `maxRun` bytes that start and end anywhere.
inline void LoadRandomCodeImage(double fraction, uint32_t seed, int32_t maxRun = 700) {
  std::mt19937 random(seed);
  const int32_t size = g_flashEnd + 1;
  for (int32_t a = 0; a < size;) {
    const int32_t run = 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(maxRun));
    const bool keep = fraction >= 1.0 || (random() % 1000) < fraction * 1000;
    for (int32_t i = a; keep && i < std::min(a + run, size); ++i) {
      Code_Image_Put(g_code.image, i, static_cast<uint8_t>(random()));
    }
    a += run;
  }
  g_code.loaded = 1;
}

}  // namespace testsupport
