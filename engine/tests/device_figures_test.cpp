// The engine's device table and the bench's chip figures describe the same
// chips from the two ends of the wire: where both carry a figure, they must
// agree, or the bench would prove the engine against a chip that does not
// exist.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/device/device_table.h"
#include "sim/cc/chip.h"
#include "sim/cc/figures.h"

namespace {

using sim::cc::ChipFigures;

// Every figure that the record and the bench's chip both carry.
void ExpectSameFigures(const DeviceRecord& r, const ChipFigures& f) {
  SCOPED_TRACE(std::string(r.name) + " ~ " + f.name);
  EXPECT_EQ(r.family, kFamilyDebug);
  EXPECT_EQ(r.chipId, f.chipId);
  EXPECT_EQ(r.flashStart, 0);
  EXPECT_EQ(r.flashSize, static_cast<int32_t>(f.flashSize));
  EXPECT_EQ(r.ramSize, static_cast<int32_t>(f.ramSize));
  EXPECT_EQ(r.flashWordSize, f.flashWord);
  EXPECT_EQ(r.pageSize, f.pageSize);
  EXPECT_EQ(r.lockUnit, f.lockUnit);
  const bool newer = f.generation == sim::cc::Generation::kNewer;
  EXPECT_EQ(r.newGeneration, newer ? 1 : 0);
  if (newer) {
    // The information page in XDATA, with the factory IEEE address in it.
    EXPECT_EQ(r.infoAddr, sim::cc::reg::kXInfoPage);
    EXPECT_EQ(r.infoSize, f.infoSize);
  } else {
    // Older chips keep their information page behind the flash controller:
    // nothing the engine reads through XDATA.
    EXPECT_EQ(r.infoAddr, 0);
    EXPECT_EQ(r.infoSize, 0);
  }
  EXPECT_EQ(r.ieeeOffset, f.ieeeOffset);
  EXPECT_EQ(r.ieeeSize, f.ieeeSize);
}

TEST(DeviceFigures, BenchChipsAgreeWithTheirRecords) {
  int compared = 0;
  for (const ChipFigures& f : sim::cc::ChipTable()) {
    for (int i = 0; i < kDeviceCount; ++i) {
      const DeviceRecord& r = g_deviceTable[i];
      if (std::strcmp(r.name, f.name) != 0) continue;
      ExpectSameFigures(r, f);
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);
}

// A record names under its match name the chip that a search reports; the
// bench must be able to stand in for each of them, and records under
// another name (the modules) carry that chip's figures.
TEST(DeviceFigures, EveryDebugInterfaceRecordHasItsChipOnTheBench) {
  for (int i = 0; i < kDeviceCount; ++i) {
    const DeviceRecord& r = g_deviceTable[i];
    if (r.family != kFamilyDebug) continue;
    const ChipFigures* f = sim::cc::FindChip(r.matchName);
    ASSERT_NE(f, nullptr) << r.name << " -> " << r.matchName;
    ExpectSameFigures(r, *f);
  }
}

}  // namespace
