// Six CC8530 boot loaders behind the gang adapter: erase, page writes,
// blank and image checks judged per target.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/adapter/adapter.h"
#include "engine/adapter/supply.h"
#include "engine/boot/boot_family.h"
#include "gang/engine/boot_channel_gang.h"
#include "gang/engine/tests/gang_bench.h"
#include "protocol/cc85xx.h"
#include "sim/adapter/adapter_hardware.h"
#include "sim/cc/cc85xx.h"
#include "sim/ports/spi_port.h"

namespace {

namespace cc = protocol::cc85xx;
using gangtest::Targets;

class BootGang : public gangtest::GangBench {
 protected:
  void SetUp() override {
    Start(Targets(6, "CC8530"), "CC8530");
    ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
  }
  std::vector<uint8_t>& BootFlash(int port) { return Gang().Spi(port).mcu(0)->Flash(); }

  // An image of `length` bytes with its length word and its CRC behind it
  // (its bytes drawn from `seed`, the length when none is given).
  static void LoadImage(uint32_t length, uint32_t seed = 0) {
    Code_Clear_Main_Image();
    std::mt19937 random(seed != 0 ? seed : length);
    for (uint32_t i = 0; i < length; ++i) {
      Code_Image_Put(g_code.image, 0x8000 + i, static_cast<uint8_t>(random()));
    }
    for (int i = 0; i < 4; ++i)
      g_code.image.data[cc::kImageLengthAddr + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    const uint32_t crc = cc::Crc32(&g_code.image.data[0x8000], length);
    for (int i = 0; i < 4; ++i) {
      Code_Image_Put(g_code.image, 0x8000 + length + i, static_cast<uint8_t>(crc >> (24 - 8 * i)));
    }
    g_code.loaded = 1;
  }
};

TEST_F(BootGang, ErasesWritesAndChecksEveryTarget) {
  for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(g_gangState.present[t], 1) << t;
  ASSERT_EQ(Tgt_Erase_All(kGangAccess), 1);
  EXPECT_EQ(g_familyOps.blankCheck(kGangAccess), 1);
  for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(g_gangState.blank[t], 1) << t;
  LoadImage(0x1C00);
  ASSERT_EQ(Code_Build_Masks(1, 0), 1);
  ASSERT_EQ(Tgt_Write_Range(0, g_flashEnd + 1, kGangAccess), 1);
  for (int p = 1; p <= 6; ++p) {
    for (uint32_t a = 0x8000; a < 0x8000 + 0x1C04; ++a)
      ASSERT_EQ(BootFlash(p)[a - cc::kFlashStart], g_code.image.data[a]) << p << " at " << a;
  }
  EXPECT_EQ(g_familyOps.verifyChecksum(kGangAccess), 1);
  for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(g_gangState.verify[t], 1) << t;
  EXPECT_EQ(g_familyOps.blankCheck(kGangAccess), 0);
  for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(g_gangState.blank[t], 0) << t;

  // A bad image fails only its own target.
  BootFlash(4)[0x100] ^= 0x01;
  EXPECT_EQ(g_familyOps.verifyChecksum(kGangAccess), 0);
  for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(g_gangState.verify[t], t == 3 ? 0 : 1) << t;
}

// The boot loaders erase no single pages: the page modes erase them whole.
TEST_F(BootGang, ThePageModesEraseWholeChips) {
  LoadImage(0x1C00);
  ASSERT_EQ(Code_Build_Masks(1, 0), 1);
  ASSERT_EQ(Tgt_Write_Range(0, g_flashEnd + 1, kGangAccess), 1);
  ASSERT_EQ(g_familyOps.blankCheck(kGangAccess), 0);
  g_setup.FlashEraseModeIndex = 3;  // the pages that hold code
  EXPECT_EQ(Tgt_Erase_Pages(kGangAccess), 1);
  EXPECT_EQ(g_familyOps.blankCheck(kGangAccess), 1);
  for (int p = 1; p <= 6; ++p)
    EXPECT_TRUE(std::all_of(BootFlash(p).begin(), BootFlash(p).end(), [](uint8_t b) {
      return b == 0xFF;
    })) << p;
}

// The boot loader's image check proves a target holds some image with its
// own CRC; the image must also be the one written.
TEST_F(BootGang, ATargetHoldingAnotherGoodImageFailsTheImageCheck) {
  ASSERT_EQ(Tgt_Erase_All(kGangAccess), 1);
  LoadImage(0x1C00);
  ASSERT_EQ(Code_Build_Masks(1, 0), 1);
  ASSERT_EQ(Tgt_Write_Range(0, g_flashEnd + 1, kGangAccess), 1);
  const std::vector<uint8_t> other = BootFlash(3);
  ASSERT_EQ(Tgt_Erase_All(kGangAccess), 1);
  LoadImage(0x1C00, 7);
  ASSERT_EQ(Code_Build_Masks(1, 0), 1);
  ASSERT_EQ(Tgt_Write_Range(0, g_flashEnd + 1, kGangAccess), 1);
  EXPECT_EQ(g_familyOps.verifyChecksum(kGangAccess), 1);
  BootFlash(3) = other;
  EXPECT_EQ(g_familyOps.verifyChecksum(kGangAccess), 0);
  for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(g_gangState.verify[t], t == 2 ? 0 : 1) << t;
}

TEST_F(BootGang, OnlyWholePagesInTheImageAreaAreWritten) {
  const std::vector<uint8_t> page(1024, 0x5A);
  const int before = adapter_->counters().commands;
  EXPECT_EQ(Boot_Write_Page(kGangBootChannel, 0, 0x8000, page.data(), page.data(), 512), 0);
  EXPECT_EQ(Boot_Write_Page(kGangBootChannel, 0, 0x7C00, page.data(), page.data(), 1024), 0);
  EXPECT_EQ(Boot_Write_Page(kGangBootChannel, 0, 0x8200, page.data(), page.data(), 1024), 0);
  EXPECT_EQ(adapter_->counters().commands, before) << "refused without a command";
  ASSERT_EQ(Tgt_Erase_All(kGangAccess), 1);
  EXPECT_EQ(Boot_Write_Page(kGangBootChannel, 0, 0x8400, page.data(), page.data(), 1024), 1);
  for (int p = 1; p <= 6; ++p) EXPECT_EQ(BootFlash(p)[0x400 + 1023], 0x5A) << p;
}

}  // namespace

namespace {

class BootLate : public gangtest::GangBench {};

// The gang adapter's firmware runs the boot loaders at the clock it has: a
// boot connect and erase on a type 7 gang adapter leave the clock as it was.
TEST_F(BootLate, TheGangLeavesTheClockOfATypeSevenAdapterAsItWas) {
  Start(Targets(6, "CC8530"), "CC8530", kAllTargets,
        "adapter serial=20060006 type=7 firmware=gang vtarget=3300");
  ASSERT_EQ(Adapter_Detect_Model(), 7);
  ASSERT_EQ(Adapter_Set_Clock(3000), 3000);
  ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
  ASSERT_EQ(Tgt_Erase_All(kGangAccess), 1);
  EXPECT_EQ(adapter_->Part<sim::AdapterHardware>().clock.kHz, 3000);
  g_adapterType = 0;
}

TEST_F(BootLate, TheEraseWaitsForTheLateTargetOrGivesUp) {
  struct Case {
    const char* keys;
    int32_t result;
  };
  for (const Case& c : {Case{"slowerase=3", 1}, Case{"slowerase=1000", 0}}) {
    SCOPED_TRACE(c.keys);
    Start(Targets(6, "CC8530", {"", c.keys}), "CC8530", 0x07);  // targets 1 to 3
    ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
    EXPECT_EQ(Boot_Erase(kGangBootChannel, 0), c.result);
    Stop();
  }
}

}  // namespace
