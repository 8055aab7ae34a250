// The debug-interface family end to end on the simulated bench: a CC chip
// behind a newer adapter, reached through the link exactly as a
// programming run reaches it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/family_ops.h"
#include "engine/target/loops.h"
#include "engine/target/target_state.h"
#include "platform/usb/bench.h"
#include "sim/bench.h"
#include "sim/cc/chip.h"
#include "sim/cc/figures.h"
#include "sim/target_port.h"

namespace {

struct Part {
  const char* chip;  // the part on the bench
  int32_t selected;  // the device record the user selected
};

class DebugBench : public ::testing::TestWithParam<Part> {
 protected:
  void SetUp() override { Start(GetParam().chip, {}); }
  void TearDown() override {
    Link_Close();
    for (const auto& b : bench_->Breaches()) ADD_FAILURE() << b.rule << ": " << b.detail;
    Setup_Reset_Defaults();
    g_unblockPermission = 0;
  }

  void Start(const char* part, const sim::cc::ChipFaults& faults) {
    bench_ = std::make_shared<sim::Bench>();
    sim::AdapterConfig config;
    config.type = 8;
    config.serial = 20041234;
    adapter_ = &bench_->AddAdapter(config);
    sim::TargetPort& port = adapter_->Part<sim::TargetPort>();
    port.ownSupplyMv = 3300;
    figures_ = sim::cc::FindChip(part);
    ASSERT_NE(figures_, nullptr);
    port.Attach(std::make_unique<sim::cc::CcChip>(*figures_, faults));
    chip_ = port.chip();
    scoped_ = std::make_unique<platform::usb::ScopedBench>(bench_);
    Link_Construct();
    ASSERT_EQ(Link_Open_Adapter(-1), 1);
    ASSERT_EQ(Link_Open_Adapter(0), 1);
    g_link.hwVersion = adapter_->hwVersion();
    Setup_Reset_Defaults();
    SelectedProcessorIndex = GetParam().selected;
    ASSERT_GT(Devtable_Select(), 0);
    Code_Clear_Main_Image();
  }

  // A code image of random bytes over `fraction` of the flash (1.0: all
  // of it), in runs that start and end anywhere.
  void LoadRandomImage(double fraction, uint32_t seed) {
    std::mt19937 random(seed);
    const int32_t size = g_flashEnd + 1;
    for (int32_t a = 0; a < size;) {
      const int32_t run = 1 + static_cast<int32_t>(random() % 700);
      const bool keep = fraction >= 1.0 || (random() % 1000) < fraction * 1000;
      for (int32_t i = a; i < std::min(a + run, size); ++i) {
        if (!keep) continue;
        g_codeImage.data[i] = static_cast<uint8_t>(random());
        g_codeImage.defined[i] = 1;
      }
      a += run;
    }
    g_codeLoaded = 1;
  }

  std::vector<uint8_t>& Flash() { return chip_->Flash().main; }

  std::shared_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::usb::ScopedBench> scoped_;
  sim::Adapter* adapter_ = nullptr;
  sim::cc::CcChip* chip_ = nullptr;
  const sim::cc::ChipFigures* figures_ = nullptr;
};

TEST_P(DebugBench, ConnectsAndMatchesTheChip) {
  ASSERT_EQ(Tgt_Connect(), 1);
  EXPECT_EQ(g_chipMatch, 1);
  EXPECT_EQ(g_chipIdRead, figures_->chipId);
  EXPECT_EQ(g_flashEnd + 1, static_cast<int32_t>(figures_->flashSize));
  EXPECT_EQ(g_targetInitialised, 1);
  EXPECT_EQ(g_clockMeasured, 1);
  EXPECT_NEAR(g_clockKhz, static_cast<int32_t>(figures_->rcClockKhz), 400);
}

TEST_P(DebugBench, ErasesWritesAndVerifies) {
  ASSERT_EQ(Tgt_Connect(), 1);
  std::fill(Flash().begin(), Flash().end(), 0x00);
  ASSERT_EQ(Tgt_Erase_All(), 1);
  EXPECT_EQ(Tgt_Blank_Check(), 1);
  LoadRandomImage(1.0, 7);
  ASSERT_EQ(Code_Build_Masks(1, 0), 1);
  ASSERT_EQ(Tgt_Write_Range(0, g_flashEnd + 1), 1);
  for (int32_t a = 0; a <= g_flashEnd; ++a) {
    const uint8_t want = g_writeMask[a] ? g_writeImage.data[a] : 0xFF;
    ASSERT_EQ(Flash()[a], want) << "at " << a;
  }
  EXPECT_EQ(Tgt_Verify_Read_Back(0, g_flashEnd + 1), 1);
  ASSERT_EQ(Code_Word_Sum_Verify_Mask(), 1);
  EXPECT_EQ(Tgt_Verify_Checksum(), 1);
  Tgt_Clear_Read_Back();
  std::memset(g_readMask, 1, g_flashEnd + 1);
  ASSERT_EQ(Tgt_Read_Range(0, g_flashEnd + 1), 1);
  EXPECT_EQ(std::memcmp(g_readBackImage, Flash().data(), g_flashEnd + 1), 0);
}

INSTANTIATE_TEST_SUITE_P(Parts, DebugBench,
                         ::testing::Values(Part{"CC2530F256", 26}, Part{"CC2430F128", 6},
                                           Part{"CC1110F32", 3}, Part{"CC2541F256", 34},
                                           Part{"CC2510F32", 12}),
                         [](const ::testing::TestParamInfo<Part>& info) {
                           return std::string(info.param.chip);
                         });

}  // namespace
