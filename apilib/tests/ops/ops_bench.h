// The library's target operations against the simulated bench: a gang
// adapter with up to six targets or a single-target adapter with one,
// opened through the engine's link as the library's initialization opens
// it, and code placed in the code buffer.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "apilib/api_ops.h"
#include "apilib/api_state.h"
#include "apilib/report.h"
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
#include "sim/adapter/adapter_hardware.h"
#include "sim/cc/chip.h"
#include "sim/ports/gang_port.h"
#include "sim/ports/target_port.h"
#include "testsupport/bench_session.h"
#include "testsupport/engine_session.h"
#include "testsupport/gang_session.h"

namespace opstest {

inline constexpr const char* kGangAdapter = "adapter serial=20041234 type=8 firmware=gang";
inline constexpr const char* kSingleAdapter = "adapter serial=20041234 type=8";

using testsupport::Targets;

class OpsBench : public ::testing::Test, public testsupport::BenchSession {
 public:
  void TearDown() override {
    Stop();
    testsupport::Reset_Gang_Engine_State();
    Setup_Reset_Defaults();
    Api_Report_Clear();
  }

  // Opens the bench's adapter with `device` selected, the supply from the
  // adapter, and the build's target access.
  void Start(bool gang, const std::string& targets, const char* device,
             const std::string& adapterLine = "") {
    const std::string adapter =
        adapterLine.empty() ? (gang ? kGangAdapter : kSingleAdapter) : adapterLine;
    ASSERT_TRUE(ParseBench(adapter + "\n" + targets));
    Engine_Set_Edition(kSingleEdition);
    Api_Ops_Use(gang);
    const int32_t record = Devtable_Find_By_Name(device);
    ASSERT_GT(record, 0) << device;
    ASSERT_NO_FATAL_FAILURE(testsupport::OpenAdapterAsLibrary(record));
    Code_Clear_Main_Image();
    g_setup.PowerFromPODEnable = 1;
    g_setup.TargetsEnableMask = kAllTargets;
    TargetActiveFlag = 0;
    Api_Report_Clear();
  }

  void Stop() {
    Link_Close();
    LeaveBench();
    CheckBreaches();
    DropBench();
  }

  // Random code over the first `bytes` of the flash.
  void LoadCode(int32_t bytes, uint32_t seed = 7) {
    Code_Clear_Main_Image();
    std::mt19937 random(seed);
    for (int32_t a = 0; a < bytes; ++a) {
      Code_Image_Put(g_code.image, a, static_cast<uint8_t>(random()));
    }
    g_code.loaded = 1;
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

  // The code buffer's bytes are in the chip's flash.
  bool Holds_Code(int port) {
    if (Chip(port) == nullptr) return false;
    const std::vector<uint8_t>& flash = Flash(port);
    for (int32_t a = 0; a < kImageSize && a < static_cast<int32_t>(flash.size()); ++a) {
      if (g_code.image.defined[a] && flash[a] != g_code.image.data[a]) return false;
    }
    return true;
  }

  sim::TargetSupply& Supply() { return adapter_->Part<sim::AdapterHardware>().supply; }
  std::string Report() { return std::string(Api_Report_Text()); }
};

}  // namespace opstest
