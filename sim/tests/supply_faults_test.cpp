// Faults of an adapter's target supply as the bench file gives them: a
// switch that never closes or never opens, and a level off by some mV.
// What the target sees is checked long after each change, when the supply
// has settled.
#include <gtest/gtest.h>

#include <string>

#include "sim/adapter_hardware.h"
#include "sim/adapter_supply.h"
#include "sim/bench.h"

namespace {

constexpr uint64_t kSettledUs = 2'000'000;
constexpr uint8_t kDac3200 = 0x0C;  // an older adapter's (hw 2) DAC code for 3.2 V

struct Seen {
  int beforeLevel;  // switched on before any level command
  int on;           // the level set, switched on
  int off;          // switched off again
};

struct Case {
  const char* keys;
  Seen seen;
};

TEST(SupplyFaults, WhatTheTargetSeesThroughEachFault) {
  const Case cases[] = {
      {"", {0, 3200, 0}},
      {"switch=neveron", {0, 0, 0}},
      {"switch=neveron vtarget=3300", {3300, 3300, 3300}},
      {"switch=neveroff", {0, 3200, 3200}},
      {"vdelta=500", {0, 3700, 0}},
      {"vdelta=-401", {0, 2799, 0}},
  };
  for (const Case& c : cases) {
    std::string error;
    auto bench = sim::Bench::Parse(
        std::string("adapter serial=20100001 type=4 hw=2 ") + c.keys + "\n", &error);
    ASSERT_TRUE(bench) << c.keys << ": " << error;
    sim::TargetSupply& supply = bench->adapter(0).Part<sim::AdapterHardware>().supply;
    uint64_t t = 0;
    supply.Switch(true, t);
    t += kSettledUs;
    EXPECT_EQ(supply.VoltageMv(t), c.seen.beforeLevel) << c.keys;
    supply.DacCode(kDac3200, t);
    t += kSettledUs;
    EXPECT_EQ(supply.VoltageMv(t), c.seen.on) << c.keys;
    supply.Switch(false, t);
    t += 10 * kSettledUs;
    EXPECT_EQ(supply.VoltageMv(t), c.seen.off) << c.keys;
  }
}

TEST(SupplyFaults, TheBenchFileRefusesAnUnknownSwitchFault) {
  std::string error;
  EXPECT_FALSE(sim::Bench::Parse("adapter serial=20100001 type=4 switch=sometimes\n", &error));
  EXPECT_NE(error.find("switch"), std::string::npos) << error;
}

}  // namespace
