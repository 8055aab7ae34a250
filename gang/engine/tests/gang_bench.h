// A gang adapter on the simulated bench for the gang engine's end-to-end
// tests: a bench file's adapter line and up to six targets, opened through
// the link as a programming run opens it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/target_state.h"
#include "engine/tests/write_image_helpers.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/gang_family.h"
#include "gang/engine/gang_state.h"
#include "gang/engine/transfer.h"
#include "gang/engine/variants.h"
#include "platform/usb/bench.h"
#include "sim/bench/bench.h"
#include "sim/cc/chip.h"
#include "sim/ports/gang_port.h"

namespace gangtest {

// Six targets of one part; `extra[p - 1]` adds keys to port p's line.
inline std::string SixTargets(const std::string& part, const std::vector<std::string>& extra = {}) {
  std::string lines;
  for (int p = 1; p <= 6; ++p) {
    lines += "target port=" + std::to_string(p) + " chip=" + part;
    if (static_cast<size_t>(p - 1) < extra.size() && !extra[p - 1].empty())
      lines += " " + extra[p - 1];
    lines += "\n";
  }
  return lines;
}

class GangBench : public ::testing::Test {
 protected:
  void TearDown() override {
    Stop();
    Engine_Set_Edition(kSingleEdition);
    g_targetLineBits.activeMask = 0x3F;
    g_gangRun = GangRunState{};
    g_setup.TargetsEnableMask = kAllTargets;
    g_setup.VccSettleTime = 0;
    Setup_Reset_Defaults();
  }

  // Opens the adapter of `targets` with device `device` selected and the
  // targets of `enabled` (a TargetMask) selected on the adapter.
  void Start(
      const std::string& targets, const char* device, TargetMask enabled = kAllTargets,
      const std::string& adapter = "adapter serial=20041234 type=8 firmware=gang vtarget=3300") {
    std::string error;
    bench_ = sim::Bench::Parse(adapter + "\n" + targets, &error);
    ASSERT_TRUE(bench_) << error;
    adapter_ = &bench_->adapter(0);
    scoped_ = std::make_unique<platform::usb::ScopedBench>(bench_);
    Gang_Engine_Init(false);
    const int32_t record = Devtable_Find_By_Name(device);
    ASSERT_GT(record, 0) << device;
    OpenAdapterAndSelect(adapter_->hwVersion(), record);
    Gang_State_Start_Run();
    g_setup.TargetsEnableMask = enabled;
    Gang_State_Take_Enable_Mask();
    Adapter_Set_Target_Mask(Gang_Lines_Of_Targets(enabled));
  }

  // Closes the adapter and checks that its bench saw no breach.
  void Stop() {
    Link_Close();
    scoped_.reset();
    if (bench_ && checkBreaches_) {
      for (const auto& b : bench_->Breaches()) ADD_FAILURE() << b.rule << ": " << b.detail;
    }
    bench_.reset();
  }

  sim::GangPort& Gang() { return adapter_->Part<sim::GangPort>(); }
  sim::cc::CcChip* Chip(int port) { return Gang().Debug(port).chip(); }
  std::vector<uint8_t>& Flash(int port) { return Chip(port)->Flash().main; }

  // Builds the gang write image and masks, erases as the setup says and
  // writes the whole flash.
  int32_t Program() {
    int32_t r = Code_Build_Masks(1, 0);
    if (r != 1) return r;
    r = Tgt_Erase_Pages_Gang();
    if (r != 1) return r;
    return Tgt_Write_Range_Gang(0, g_flashEnd + 1);
  }

  std::shared_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::usb::ScopedBench> scoped_;
  sim::Adapter* adapter_ = nullptr;
  bool checkBreaches_ = true;
};

}  // namespace gangtest
