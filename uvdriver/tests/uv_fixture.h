// The plug-in loaded fresh for each test and driven by the host harness,
// with a CC chip behind an adapter of the simulated bench.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "debuglib/tests/program/program_fixture.h"
#include "platform/os/clock.h"
#include "sim/cc/chip.h"
#include "sim/cc/figures.h"
#include "sim/ports/target_port.h"
#include "testsupport/bench_session.h"
#include "uvdriver/harness/uv_host.h"

inline std::string Uv_PluginPath() {
  return std::string(YQD_BINARY_DIR) + "/bin/CCyqdUv2.so";
}

inline constexpr uint32_t Code(uint32_t linear) {
  return UV_ADDRESS(UV_SPACE_CODE, linear);
}
inline constexpr uint32_t Xdata(uint32_t offset) {
  return UV_ADDRESS(UV_SPACE_XDATA, offset);
}
inline constexpr uint32_t Data(uint32_t offset) {
  return UV_ADDRESS(UV_SPACE_DATA, offset);
}
inline constexpr uint32_t Idata(uint32_t offset) {
  return UV_ADDRESS(UV_SPACE_IDATA, offset);
}

class UvBench : public ::testing::Test, public testsupport::BenchSession {
 protected:
  void SetUp() override { EmptyBench(); }
  void TearDown() override {
    host_.reset();
    CheckBreaches();
    LeaveBench();
  }

  // A chip behind an adapter of type 5 with its current firmware.
  sim::cc::CcChip& AddChip(const char* chip = "CC2530F256", const sim::cc::ChipFaults& faults = {},
                           int serial = 20041234) {
    AddTarget({.chip = chip, .model = 5, .firmware = "current", .serial = serial}, faults);
    return *ChipOf(bench_->AdapterCount() - 1);
  }
  sim::cc::CcChip& Chip(size_t adapter = 0) { return *ChipOf(adapter); }

  // The plug-in loaded from `path`, started with `options`.
  uvharness::UvHost& Host(const std::string& path = Uv_PluginPath()) {
    if (!host_) {
      host_ = std::make_unique<uvharness::UvHost>();
      EXPECT_TRUE(host_->Load(path)) << host_->Error();
    }
    return *host_;
  }
  int Start(const std::string& options = "") { return Host().Start(options); }

  // A small program at `at` as the download's only segment, downloaded.
  void DownloadBytes(std::vector<std::pair<uint32_t, std::vector<uint8_t>>> segments) {
    for (auto& s : segments) s.first = Code(s.first);
    Host().SetSegments(std::move(segments));
    ASSERT_EQ(Host().Download(), 0) << Host().AllOutput();
  }

  uint8_t ReadByte(uint32_t address) {
    uint8_t b = 0;
    EXPECT_EQ(Host().Read(address, &b, 1), 0) << std::hex << address;
    return b;
  }

  platform::os::Clock& Clock() { return platform::os::CurrentClock(); }

  std::unique_ptr<uvharness::UvHost> host_;
};
