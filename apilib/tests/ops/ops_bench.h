// The library's target operations against the simulated bench: a gang
// adapter with up to six targets or a single-target adapter with one,
// opened through the engine's link as the library's initialization opens
// it, and code placed in the code buffer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "apilib/api_ops.h"
#include "apilib/api_state.h"
#include "apilib/report.h"
#include <cstring>

#include "engine/adapter/adapter.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/target_state.h"
#include "engine/tests/write_image_helpers.h"
#include "gang/engine/gang_state.h"
#include "gang/engine/transfer.h"
#include "platform/usb/bench.h"
#include "sim/adapter/adapter_hardware.h"
#include "sim/bench/bench.h"
#include "sim/cc/chip.h"
#include "sim/ports/gang_port.h"
#include "sim/ports/target_port.h"

namespace opstest {

inline constexpr const char* kGangAdapter = "adapter serial=20041234 type=8 firmware=gang";
inline constexpr const char* kSingleAdapter = "adapter serial=20041234 type=8";

// One target line per port; `extra[p - 1]` adds keys to port p's line.
inline std::string Targets(int count, const std::string& part,
                           const std::vector<std::string>& extra = {}) {
  std::string lines;
  for (int p = 1; p <= count; ++p) {
    lines += "target port=" + std::to_string(p) + " chip=" + part;
    if (static_cast<size_t>(p - 1) < extra.size() && !extra[p - 1].empty())
      lines += " " + extra[p - 1];
    lines += "\n";
  }
  return lines;
}

class OpsBench : public ::testing::Test {
 public:
  void TearDown() override {
    Stop();
    Engine_Set_Edition(kSingleEdition);
    g_targetLineBits.activeMask = 0x3F;
    g_gangRun = GangRunState{};
    g_setup.TargetsEnableMask = kAllTargets;
    Setup_Reset_Defaults();
    Api_Report_Clear();
  }

  // Opens the bench's adapter with `device` selected, the supply from the
  // adapter, and the build's target access.
  void Start(bool gang, const std::string& targets, const char* device,
             const std::string& adapterLine = "") {
    gang_ = gang;
    std::string error;
    const std::string adapter =
        adapterLine.empty() ? (gang ? kGangAdapter : kSingleAdapter) : adapterLine;
    bench_ = sim::Bench::Parse(adapter + "\n" + targets, &error);
    ASSERT_TRUE(bench_) << error;
    adapter_ = &bench_->adapter(0);
    scoped_ = std::make_unique<platform::usb::ScopedBench>(bench_);
    Engine_Set_Edition(kSingleEdition);
    Api_Ops_Use(gang);
    const int32_t record = Devtable_Find_By_Name(device);
    ASSERT_GT(record, 0) << device;
    // The adapter opened as the library's initialization opens it.
    Link_Construct();
    Adapter_Reset_State();
    Setup_Reset_Defaults();
    Adapter_Enumerate();
    ASSERT_EQ(Adapter_Open_Index(0), 1);
    std::memcpy(g_link.rememberedSerialText, g_link.serialText, sizeof g_link.serialText);
    g_setup.SelectedProcessorIndex = record;
    ASSERT_GT(Devtable_Select(), 0);
    Code_Clear_Main_Image();
    g_setup.PowerFromPODEnable = 1;
    g_setup.TargetsEnableMask = kAllTargets;
    TargetActiveFlag = 0;
    Api_Report_Clear();
  }

  void Stop() {
    Link_Close();
    scoped_.reset();
    if (bench_ && checkBreaches_) {
      for (const auto& b : bench_->Breaches()) ADD_FAILURE() << b.rule << ": " << b.detail;
    }
    bench_.reset();
  }

  // Random code over the first `bytes` of the flash.
  void LoadCode(int32_t bytes, uint32_t seed = 7) {
    Code_Clear_Main_Image();
    std::mt19937 random(seed);
    for (int32_t a = 0; a < bytes; ++a) {
      Code_Image_Put(g_codeImage, a, static_cast<uint8_t>(random()));
    }
    g_codeLoaded = 1;
  }

  int32_t Run(int32_t code, int32_t mode = 0) {
    OperationMode = mode;
    for (int32_t& r : g_apiTargetResult) r = 0;
    return Api_Run_Operation(code);
  }

  // The targets whose result is "passed".
  uint8_t Passed() const {
    uint8_t mask = 0;
    for (int t = 0; t < 6; ++t) mask |= g_apiTargetResult[t] == 1 ? 1 << t : 0;
    return mask;
  }

  sim::cc::CcChip* Chip(int port) {
    if (gang_) return adapter_->Part<sim::GangPort>().Debug(port).chip();
    return adapter_->Part<sim::TargetPort>().chip();
  }
  std::vector<uint8_t>& Flash(int port) { return Chip(port)->Flash().main; }

  // The code buffer's bytes are in the chip's flash.
  bool Holds_Code(int port) {
    if (Chip(port) == nullptr) return false;
    const std::vector<uint8_t>& flash = Flash(port);
    for (int32_t a = 0; a < kImageSize && a < static_cast<int32_t>(flash.size()); ++a) {
      if (g_codeImage.defined[a] && flash[a] != g_codeImage.data[a]) return false;
    }
    return true;
  }

  sim::TargetSupply& Supply() { return adapter_->Part<sim::AdapterHardware>().supply; }
  uint64_t NowUs() { return bench_->clock().NowUs(); }
  std::string Report() { return std::string(Api_Report_Text()); }

  bool gang_ = true;
  std::shared_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::usb::ScopedBench> scoped_;
  sim::Adapter* adapter_ = nullptr;
  bool checkBreaches_ = true;
};

}  // namespace opstest
