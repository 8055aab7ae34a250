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
#include "engine/target/flash_data.h"
#include "engine/target/loops.h"
#include "engine/target/power.h"
#include "engine/target/target_state.h"
#include "engine/tests/write_image_helpers.h"
#include "platform/usb/bench.h"
#include "sim/bench.h"
#include "sim/cc/chip.h"
#include "sim/cc/figures.h"
#include "sim/target_port.h"

namespace {

struct Part {
  const char* chip;  // the part on the bench
  int32_t selected;  // the device record the user selected
  // The flash that the random code images cover: two pages, across the
  // first bank boundary on the banked parts. A size of 0 is the whole chip.
  int32_t imageStart = 0;
  int32_t imageSize = 0;
};

// A random code image as LoadRandomCodeImage makes it, kept to
// [start, start + size) (size 0: the whole flash).
void LoadRandomWindow(double fraction, uint32_t seed, int32_t start, int32_t size,
                      int32_t maxRun = 700) {
  LoadRandomCodeImage(fraction, seed, maxRun);
  if (size == 0) return;
  for (int32_t a = 0; a <= g_flashEnd; ++a) {
    if (a >= start && a < start + size) continue;
    g_codeImage.data[a] = 0xFF;
    g_codeImage.defined[a] = 0;
  }
}

// Two 2 KB pages across the 32 KB bank boundary.
constexpr int32_t kBankWindow = 0x7800;
constexpr int32_t kTwoPages = 0x1000;

// One CC chip behind a newer adapter.
class BenchTarget : public ::testing::Test {
 protected:
  void TearDown() override {
    Link_Close();
    for (const auto& b : bench_->Breaches()) ADD_FAILURE() << b.rule << ": " << b.detail;
    Setup_Reset_Defaults();
    g_unblockPermission = 0;
  }

  void Start(const char* part, int32_t selected, const sim::cc::ChipFaults& faults = {},
             bool attach = true) {
    scoped_.reset();
    bench_ = std::make_shared<sim::Bench>();
    sim::AdapterConfig config;
    config.type = 8;
    config.serial = 20041234;
    adapter_ = &bench_->AddAdapter(config);
    sim::TargetPort& port = adapter_->Part<sim::TargetPort>();
    port.ownSupplyMv = 3300;
    figures_ = sim::cc::FindChip(part);
    ASSERT_NE(figures_, nullptr);
    if (attach) {
      port.Attach(std::make_unique<sim::cc::CcChip>(*figures_, faults));
      chip_ = port.chip();
    }
    scoped_ = std::make_unique<platform::usb::ScopedBench>(bench_);
    OpenAdapterAndSelect(adapter_->hwVersion(), selected);
  }

  std::vector<uint8_t>& Flash() { return chip_->Flash().main; }

  std::shared_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::usb::ScopedBench> scoped_;
  sim::Adapter* adapter_ = nullptr;
  sim::cc::CcChip* chip_ = nullptr;
  const sim::cc::ChipFigures* figures_ = nullptr;
};

class DebugBench : public BenchTarget, public ::testing::WithParamInterface<Part> {
 protected:
  void SetUp() override { Start(GetParam().chip, GetParam().selected); }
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

TEST_P(DebugBench, ErasesWritesAndVerifiesASparseImage) {
  ASSERT_EQ(Tgt_Connect(), 1);
  std::fill(Flash().begin(), Flash().end(), 0x00);
  FlashEraseModeIndex = 1;
  const Part& part = GetParam();
  LoadRandomWindow(0.3, 7, part.imageStart, part.imageSize ? part.imageSize : kTwoPages, 64);
  ASSERT_EQ(ProgramWriteImage(), 1);
  ExpectFlashIsWriteImage(Flash());
  EXPECT_EQ(Tgt_Verify_Read_Back(0, g_flashEnd + 1), 1);
  ASSERT_EQ(Code_Word_Sum_Verify_Mask(), 1);
  EXPECT_EQ(Tgt_Verify_Checksum(), 1);
  Code_Build_Read_Mask(1);
  Tgt_Clear_Read_Back();
  ASSERT_EQ(Tgt_Read_Range(0, g_flashEnd + 1), 1);
  EXPECT_EQ(std::memcmp(g_readBackImage, Flash().data(), g_flashEnd + 1), 0);
  // A read across a 32 KB bank boundary, and the last XDATA byte.
  if (g_flashEnd >= 0x8000) {
    std::vector<uint8_t> bytes(0x100);
    ASSERT_EQ(Tgt_Read_Block(0x7F80, bytes.data(), 0x100), 1);
    EXPECT_EQ(std::memcmp(bytes.data(), Flash().data() + 0x7F80, 0x100), 0);
  }
  uint8_t last = 0;
  EXPECT_EQ(Tgt_Dbg_Read_Xdata(0xFFFF, &last, 1), 1);
}

// The five parts of both generations and of every flash word size; the
// CC2530F256 is the family's whole-chip case, the others program two pages.
const auto kParts = ::testing::Values(Part{"CC2530F256", 26, 0, 0},
                                      Part{"CC2430F128", 6, kBankWindow, kTwoPages},
                                      Part{"CC1110F32", 3, 0, 0x800},
                                      Part{"CC2541F256", 34, kBankWindow, kTwoPages},
                                      Part{"CC2510F32", 12, 0, 0x800});
std::string PartName(const ::testing::TestParamInfo<Part>& info) {
  return info.param.chip;
}

INSTANTIATE_TEST_SUITE_P(Parts, DebugBench, kParts, PartName);

// Every byte of the image's window (of the whole flash on the family's
// whole-chip part) written with random data and verified.
TEST_P(DebugBench, WritesAndVerifiesAFullRandomImage) {
  ASSERT_EQ(Tgt_Connect(), 1);
  FlashEraseModeIndex = 1;
  LoadRandomWindow(1.0, 11, GetParam().imageStart, GetParam().imageSize);
  ASSERT_EQ(ProgramWriteImage(), 1);
  ExpectFlashIsWriteImage(Flash());
  EXPECT_EQ(Tgt_Verify_Read_Back(0, g_flashEnd + 1), 1);
  ASSERT_EQ(Code_Word_Sum_Verify_Mask(), 1);
  EXPECT_EQ(Tgt_Verify_Checksum(), 1);
}

class Connect : public BenchTarget {};

TEST_F(Connect, AnotherChipIsReportedAsAMismatch) {
  Start("CC2530F256", 34);  // CC2541F256 selected
  ASSERT_EQ(Tgt_Connect(), 1);
  EXPECT_EQ(g_chipMatch, 0);
  EXPECT_EQ(g_chipIdRead, 0xA5);
  EXPECT_STREQ(g_targetName, "CC2530F256");
}

TEST_F(Connect, AWrongChipIdIsNoMatch) {
  sim::cc::ChipFaults faults;
  faults.chipIdOverride = 0x41;
  Start("CC2530F256", 26, faults);
  ASSERT_EQ(Tgt_Connect(), 1);
  EXPECT_EQ(g_chipMatch, 0);
  EXPECT_EQ(g_chipIdRead, 0x41);
}

TEST_F(Connect, AnAbsentTargetFails) {
  Start("CC2530F256", 26, {}, false);
  EXPECT_EQ(Tgt_Connect(), 600);
  EXPECT_EQ(g_targetInitialised, 0);
}

TEST_F(Connect, AnUnpoweredTargetFailsUntilTheAdapterPowersIt) {
  Start("CC2541F256", 34);
  adapter_->Part<sim::TargetPort>().ownSupplyMv = 0;
  PowerFromPODEnable = 1;  // the adapter supplies the target
  EXPECT_EQ(Tgt_Connect(), 600);
  ASSERT_EQ(Tgt_Power(1), 1);
  EXPECT_EQ(g_targetSupplyOn, 1);
  EXPECT_EQ(Tgt_Connect(), 1);
  ASSERT_EQ(Tgt_Power(0), 1);
  EXPECT_EQ(Tgt_Connect(), 600);
}

TEST_F(Connect, ALockedChipIsErasedOnlyWhenAllowed) {
  for (const char* part : {"CC2530F256", "CC2430F128"}) {
    SCOPED_TRACE(part);
    Start(part, std::string(part) == "CC2530F256" ? 26 : 6);
    Flash()[0x100] = 0x12;
    chip_->LockDebug();
    g_unblockPermission = 0;
    EXPECT_EQ(Tgt_Connect(), 601);
    EXPECT_EQ(Flash()[0x100], 0x12);
    g_unblockPermission = 2;
    ASSERT_EQ(Tgt_Connect(), 1);
    EXPECT_EQ(Flash()[0x100], 0xFF);
    EXPECT_FALSE(chip_->Locked());
    Link_Close();
  }
}

class Flashing : public BenchTarget {};

TEST_F(Flashing, PageEraseTouchesOnlyPagesWithCode) {
  for (const Part& part : {Part{"CC2530F256", 26}, Part{"CC2430F128", 6}}) {
    SCOPED_TRACE(part.chip);
    Start(part.chip, part.selected);
    ASSERT_EQ(Tgt_Connect(), 1);
    // Old data everywhere but in the last page, which holds the newer
    // chips' lock bits.
    std::fill(Flash().begin(), Flash().end() - 2048, 0x00);
    FlashEraseModeIndex = 2;
    LoadRandomWindow(0.3, 3, kBankWindow, kTwoPages, 64);
    ASSERT_EQ(Code_Build_Masks(1, 0), 1);
    EXPECT_EQ(Tgt_Blank_Check_Used(0), 630);  // the old data is in the way
    ASSERT_EQ(Tgt_Erase_Pages(), 1);
    EXPECT_EQ(Tgt_Blank_Check_Used(0), 1);
    ASSERT_EQ(Tgt_Write_Range(0, g_flashEnd + 1), 1);
    for (int32_t k = 0; k < g_pageCount; ++k) {
      const PageRecord& page = g_pageTable[k];
      const uint8_t untouched = page.erase || page.start >= g_flashEnd + 1 - 2048 ? 0xFF : 0x00;
      for (int32_t a = page.start; a <= page.end; ++a) {
        const uint8_t want = g_writeMask[a] ? g_writeImage.data[a] : untouched;
        ASSERT_EQ(Flash()[a], want) << "at " << a;
      }
    }
    Link_Close();
  }
}

TEST_F(Flashing, AnEraseThatNeverEndsIsReported) {
  sim::cc::ChipFaults faults;
  faults.eraseSlowdown = 20;
  Start("CC2530F256", 26, faults);
  ASSERT_EQ(Tgt_Connect(), 1);
  EXPECT_EQ(Tgt_Erase_All(), 631);
  EXPECT_EQ(Tgt_Dbg_Erase_Page(0x4000), 631);
}

TEST_F(Flashing, AStuckBitIsFoundByBothVerifies) {
  sim::cc::ChipFaults faults;
  faults.stuck.push_back({0x1234, 0x01, 0x00});
  Start("CC2530F256", 26, faults);
  ASSERT_EQ(Tgt_Connect(), 1);
  FlashEraseModeIndex = 1;
  g_codeImage.data[0x1234] = 0xFF;
  g_codeImage.defined[0x1234] = 1;
  g_codeImage.data[0x1235] = 0x00;
  g_codeImage.defined[0x1235] = 1;
  ASSERT_EQ(ProgramWriteImage(), 1);
  EXPECT_EQ(Tgt_Verify_Read_Back(0, g_flashEnd + 1), 632);
  ASSERT_EQ(Code_Word_Sum_Verify_Mask(), 1);
  EXPECT_EQ(Tgt_Verify_Checksum(), 638);
}

TEST_F(Flashing, LostAndBusyRepliesAreRetriedOrReported) {
  Start("CC2530F256", 26);
  ASSERT_EQ(Tgt_Connect(), 1);
  sim::AdapterFaults faults;
  faults.busyReplies = 2;
  adapter_->SetFaults(faults);
  EXPECT_EQ(Tgt_Blank_Check(), 1);  // the link reads again while the adapter is busy
  faults = {};
  faults.lostReplies = 100;
  adapter_->SetFaults(faults);
  EXPECT_EQ(Tgt_Blank_Check(), 630);
  uint8_t buffer[16];
  EXPECT_EQ(Tgt_Read_Block(0, buffer, 16), 0);
  EXPECT_EQ(Tgt_Erase_All(), 631);
  adapter_->SetFaults({});
}

TEST_F(Flashing, AStoppedProcedureFailsAtOnce) {
  Start("CC2530F256", 26);
  ASSERT_EQ(Tgt_Connect(), 1);
  FlashEraseModeIndex = 0;
  LoadRandomWindow(0.5, 9, kBankWindow, kTwoPages, 64);
  ASSERT_EQ(Code_Build_Masks(1, 0), 1);
  ASSERT_EQ(Code_Word_Sum_Verify_Mask(), 1);
  const auto before = adapter_->counters().transfersOut;
  g_link.stopFlag.store(1);
  EXPECT_EQ(Tgt_Write_Range(0, g_flashEnd + 1), 604);
  EXPECT_EQ(Tgt_Verify_Checksum(), 638);
  EXPECT_EQ(Tgt_Verify_Read_Back(0, g_flashEnd + 1), 633);
  EXPECT_EQ(adapter_->counters().transfersOut, before);  // nothing reached the adapter
  g_link.stopFlag.store(0);
  EXPECT_EQ(Tgt_Connect(), 1);
}

TEST_F(Flashing, DebugLockLeavesOnlyTheErase) {
  for (const char* part : {"CC2530F256", "CC1110F32"}) {
    SCOPED_TRACE(part);
    Start(part, std::string(part) == "CC2530F256" ? 26 : 3);
    ASSERT_EQ(Tgt_Connect(), 1);
    FlashEraseModeIndex = 1;
    LoadRandomWindow(0.3, 5, 0, 0x800, 64);
    ASSERT_EQ(ProgramWriteImage(), 1);
    LockBitsFromCodeEnable = 0;
    FlashLockProtectionBits = 0;  // lock the debug interface
    EXPECT_EQ(Tgt_Write_Lock_Bits(), 1);
    EXPECT_EQ(g_lockVerified, 1);
    EXPECT_EQ(Tgt_Connect(), 601);
    EXPECT_EQ(Tgt_Read_Lock_Bits(), 0x00);
    g_unblockPermission = 1;
    UnblockDebugEn = 1;
    ASSERT_EQ(Tgt_Connect(), 1);
    EXPECT_EQ(Tgt_Blank_Check(), 1);
    g_unblockPermission = 0;
    UnblockDebugEn = 0;
    Link_Close();
  }
}

TEST_F(Flashing, LockBitsProtectPagesUntilTheChipIsErased) {
  Start("CC2530F256", 26);
  ASSERT_EQ(Tgt_Connect(), 1);
  LockBitsFromCodeEnable = 0;
  LockBitsPage7_0 = 0xFE;       // page 0 protected
  FlashLockProtectionBits = 1;  // the debug interface stays open
  EXPECT_EQ(Tgt_Write_Lock_Bits(), 1);
  EXPECT_EQ(g_lockVerified, 1);
  EXPECT_EQ(Flash()[g_lockLocation], 0xFE);
  EXPECT_EQ(Tgt_Read_Lock_Bits(), 0xFF);  // newer chips keep no lock byte
  ASSERT_EQ(Tgt_Connect(), 1);
  FlashEraseModeIndex = 0;
  for (int32_t a : {0x10, 0x810}) {
    g_codeImage.data[a] = 0x42;
    g_codeImage.defined[a] = 1;
  }
  ASSERT_EQ(ProgramWriteImage(), 1);
  EXPECT_EQ(Flash()[0x10], 0xFF);  // protected
  EXPECT_EQ(Flash()[0x810], 0x42);
  EXPECT_EQ(Tgt_Verify_Read_Back(0, g_flashEnd + 1), 632);
  ASSERT_EQ(Tgt_Erase_All(), 1);  // the chip erase clears the lock bits too
  FlashEraseModeIndex = 0;
  ASSERT_EQ(ProgramWriteImage(), 1);
  EXPECT_EQ(Tgt_Verify_Read_Back(0, g_flashEnd + 1), 1);
}

TEST_F(Flashing, OlderChipsKeepTheirLockByteInTheInformationPage) {
  Start("CC1110F32", 3);
  ASSERT_EQ(Tgt_Connect(), 1);
  EXPECT_EQ(Tgt_Read_Lock_Bits(), 0xFF);
  FlashLockProtectionBits = 0x1F;  // nothing protected, debug interface open
  EXPECT_EQ(Tgt_Write_Lock_Bits(), 1);
  EXPECT_EQ(g_lockVerified, 1);
  EXPECT_EQ(chip_->Flash().info[0], 0x1F);
  EXPECT_EQ(Tgt_Read_Lock_Bits(), 0x1F);
  EXPECT_EQ(Tgt_Connect(), 1);
}

TEST_F(Flashing, IeeeAddressFromTheInfoPageAndFlash) {
  Start("CC2530F256", 26);
  chip_->SetIeeeAddress(0x0012345678ABCDEFull);
  ASSERT_EQ(Tgt_Connect(), 1);
  IEEEAddressOption = 0;
  ASSERT_EQ(Tgt_Read_Ieee_Address(), 1);
  EXPECT_EQ(g_targetIeeeAddress, 0x0012345678ABCDEFull);
  InfoMemoryReadEn = 1;
  ASSERT_EQ(Tgt_Read_Info_Memory(), 1);
  EXPECT_EQ(g_infoMemory[12], 0xEF);
  EXPECT_EQ(g_infoMemory[19], 0x00);
  // Written into the flash location, least significant byte first.
  IEEEAddressOption = 5;
  IEEEAddrLSBfirst = 1;
  EXPECT_EQ(Tgt_Write_Ieee_Address(0x44332211u, 0x88776655u), 1);
  const int32_t loc = Code_Ieee_Location(0);
  EXPECT_EQ(Flash()[loc], 0x11);
  EXPECT_EQ(Flash()[loc + 7], 0x88);
  ASSERT_EQ(Tgt_Read_Ieee_Address(), 1);
  EXPECT_EQ(g_targetIeeeAddress, 0x8877665544332211ull);
  EXPECT_EQ(Tgt_Write_Ieee_Address(0x44332211u, 0x88776655u), 1);  // already there
  EXPECT_EQ(Tgt_Write_Ieee_Address(1u, 2u), 637);                  // not blank
  EXPECT_EQ(Tgt_Write_Ieee_Page(1u, 2u), 1);
  EXPECT_EQ(Flash()[loc], 0x01);
}

TEST_F(Flashing, ARetainedRangeSurvivesTheErase) {
  // 88 bytes at 0x5010 and 0x1B011: on the newer chips a burst whose last
  // piece fills its packet, once word-aligned and once not.
  const struct {
    Part part;
    int32_t start;
  } cases[] = {
      {{"CC2430F128", 6}, 0x5010}, {{"CC2530F256", 26}, 0x5010}, {{"CC2530F256", 26}, 0x1B011}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.part.chip) + " " + std::to_string(c.start));
    Start(c.part.chip, c.part.selected);
    ASSERT_EQ(Tgt_Connect(), 1);
    for (int32_t i = 0; i < 88; ++i) Flash()[c.start + i] = static_cast<uint8_t>(i * 3);
    RetainFlashDataEn = 1;
    RetainStartAddr = c.start;
    RetainStopAddr = c.start + 87;
    ASSERT_EQ(Tgt_Read_Retain_Data(), 1);
    ASSERT_EQ(Tgt_Erase_All(), 1);
    EXPECT_EQ(Flash()[c.start + 5], 0xFF);
    ASSERT_EQ(Tgt_Restore_Retain_Data(), 1);
    for (int32_t i = 0; i < 88; ++i) ASSERT_EQ(Flash()[c.start + i], static_cast<uint8_t>(i * 3));
    Flash()[c.start + 1] = 0x00;
    EXPECT_EQ(Tgt_Restore_Retain_Data(), 637);  // neither the saved bytes nor blank
    Link_Close();
  }
}

}  // namespace
