// Faults of an adapter's target supply as the bench file gives them: a
// switch that never closes or never opens, and a level off by some mV.
// What the target sees is checked long after each change, when the supply
// has settled.
#include <gtest/gtest.h>

#include <string>

#include "sim/adapter/adapter_hardware.h"
#include "sim/adapter/adapter_supply.h"
#include "sim/bench/bench.h"

namespace {

constexpr uint64_t kSettledUs = 2'000'000;
constexpr uint8_t kDacCode = 0x0C;  // the code an API library sends for 3.2 V
constexpr int kLevel = 100000;      // stands for the level the code sets

struct Seen {
  int beforeLevel;  // switched on before any level command
  int on;           // the level set, switched on
  int off;          // switched off again
};

struct Case {
  const char* keys;
  Seen seen;  // kLevel + n: the code's level plus n mV
};

// What the target sees after each change, through the adapter's own
// supply (its level: the fault-free adapter's).
TEST(SupplyFaults, WhatTheTargetSeesThroughEachFault) {
  const Case cases[] = {
      {"", {0, kLevel, 0}},
      {"switch=neveron", {0, 0, 0}},
      {"switch=neveron vtarget=3300", {3300, 3300, 3300}},
      {"switch=neveroff", {0, kLevel, kLevel}},
      {"vdelta=500", {0, kLevel + 500, 0}},
      {"vdelta=-401", {0, kLevel - 401, 0}},
  };
  int level = 0;
  for (const Case& c : cases) {
    std::string error;
    auto bench = sim::Bench::Parse(
        std::string("adapter serial=20100001 type=4 hw=2 ") + c.keys + "\n", &error);
    ASSERT_TRUE(bench) << c.keys << ": " << error;
    sim::TargetSupply& supply = bench->adapter(0).Part<sim::AdapterHardware>().supply;
    const auto want = [&level](int seen) { return seen > kLevel / 2 ? level + seen - kLevel : seen; };
    uint64_t t = 0;
    supply.Switch(true, t);
    t += kSettledUs;
    EXPECT_EQ(supply.VoltageMv(t), want(c.seen.beforeLevel)) << c.keys;
    supply.DacCode(kDacCode, t);
    t += kSettledUs;
    if (level == 0) level = supply.VoltageMv(t);  // the first row has no fault
    EXPECT_EQ(supply.VoltageMv(t), want(c.seen.on)) << c.keys;
    supply.Switch(false, t);
    t += 10 * kSettledUs;
    EXPECT_EQ(supply.VoltageMv(t), want(c.seen.off)) << c.keys;
  }
  EXPECT_GT(level, 2000);
}

TEST(SupplyFaults, TheBenchFileRefusesAnUnknownSwitchFault) {
  std::string error;
  EXPECT_FALSE(sim::Bench::Parse("adapter serial=20100001 type=4 switch=sometimes\n", &error));
  EXPECT_NE(error.find("switch"), std::string::npos) << error;
}

}  // namespace
