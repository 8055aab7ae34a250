// The debug-interface family end to end on the simulated bench: a CC chip
// behind a newer adapter, reached through the link exactly as a
// programming run reaches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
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
#include "platform/usb/usb.h"
#include "sim/bench/bench.h"
#include "sim/cc/chip.h"
#include "sim/cc/figures.h"
#include "sim/ports/target_port.h"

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
    g_code.image.data[a] = 0xFF;
    g_code.image.defined[a] = 0;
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
    figures_ = sim::cc::FindChip(part);
    ASSERT_NE(figures_, nullptr);
    const CcAdapter made = AddCcAdapter(*bench_, *figures_, faults, attach);
    adapter_ = made.adapter;
    chip_ = made.chip;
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
  g_setup.FlashEraseModeIndex = 1;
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
  EXPECT_EQ(std::memcmp(g_code.readBack, Flash().data(), g_flashEnd + 1), 0);
  // A read across a 32 KB bank boundary, and the last XDATA byte.
  if (g_flashEnd >= 0x8000) {
    std::vector<uint8_t> bytes(0x100);
    ASSERT_EQ(Tgt_Read_Block(0x7F80, bytes.data(), 0x100), 1);
    EXPECT_EQ(std::memcmp(bytes.data(), Flash().data() + 0x7F80, 0x100), 0);
  }
  uint8_t last = 0;
  EXPECT_EQ(Tgt_Dbg_Read_Xdata(0xFFFF, &last, 1), 1);
}

// The range sums are those of the flash: from the cache, inside and beside
// the RAM window (where the CPU sees RAM and the flash is read), across a
// bank, with a tail below a block, and at the flash's end.
TEST_P(DebugBench, RangeSumsAreTheFlashs) {
  ASSERT_EQ(Tgt_Connect(), 1);
  std::mt19937 random(38);
  for (auto& b : Flash()) b = static_cast<uint8_t>(random());
  struct Case {
    int32_t addr;
    int32_t len;
  };
  for (const Case& c :
       {Case{0, 0x800}, Case{0x800, 0x800}, Case{0x104, 0x1043}, Case{0x20, 0x7E},
        Case{0x7F80, 0x100}, Case{0x8000, 0x2000}, Case{0x9F00, 0x200}, Case{0xA000, 0x80},
        Case{0xDC00, 0x800}, Case{0xDF00, 0x2100}, Case{g_flashEnd + 1 - 0x800, 0x800}}) {
    if (c.addr + c.len > g_flashEnd + 1) continue;
    uint32_t sum = 0;
    ASSERT_EQ(Tgt_Dbg_Range_Sum(0, c.addr, c.len, &sum), 1) << std::hex << c.addr;
    uint32_t want = 0;
    for (int32_t i = 0; i + 1 < (c.len & ~1); i += 2)
      want += Flash()[c.addr + i] | Flash()[c.addr + i + 1] << 8;
    EXPECT_EQ(sum, want) << std::hex << c.addr;
  }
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
  g_setup.FlashEraseModeIndex = 1;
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
  g_setup.PowerFromPODEnable = 1;  // the adapter supplies the target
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
    g_setup.FlashEraseModeIndex = 2;
    LoadRandomWindow(0.3, 3, kBankWindow, kTwoPages, 64);
    ASSERT_EQ(Code_Build_Masks(1, 0), 1);
    EXPECT_EQ(Tgt_Blank_Check_Used(0), 630);  // the old data is in the way
    ASSERT_EQ(Tgt_Erase_Pages(), 1);
    EXPECT_EQ(Tgt_Blank_Check_Used(0), 1);
    ASSERT_EQ(Tgt_Write_Range(0, g_flashEnd + 1), 1);
    for (int32_t k = 0; k < g_code.pageCount; ++k) {
      const PageRecord& page = g_code.pages[k];
      const uint8_t untouched = page.erase || page.start >= g_flashEnd + 1 - 2048 ? 0xFF : 0x00;
      for (int32_t a = page.start; a <= page.end; ++a) {
        const uint8_t want = g_code.writeMask[a] ? g_code.writeImage.data[a] : untouched;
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
  g_setup.FlashEraseModeIndex = 1;
  Code_Image_Put(g_code.image, 0x1234, 0xFF);
  Code_Image_Put(g_code.image, 0x1235, 0x00);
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
  g_setup.FlashEraseModeIndex = 0;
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
    g_setup.FlashEraseModeIndex = 1;
    LoadRandomWindow(0.3, 5, 0, 0x800, 64);
    ASSERT_EQ(ProgramWriteImage(), 1);
    g_setup.LockBitsFromCodeEnable = 0;
    g_setup.FlashLockProtectionBits = 0;  // lock the debug interface
    EXPECT_EQ(Tgt_Write_Lock_Bits(), 1);
    EXPECT_EQ(g_lockVerified, 1);
    EXPECT_EQ(Tgt_Connect(), 601);
    EXPECT_EQ(Tgt_Read_Lock_Bits(), 0x00);
    g_unblockPermission = 1;
    g_setup.UnblockDebugEn = 1;
    ASSERT_EQ(Tgt_Connect(), 1);
    EXPECT_EQ(Tgt_Blank_Check(), 1);
    g_unblockPermission = 0;
    g_setup.UnblockDebugEn = 0;
    Link_Close();
  }
}

TEST_F(Flashing, LockBitsProtectPagesUntilTheChipIsErased) {
  Start("CC2530F256", 26);
  ASSERT_EQ(Tgt_Connect(), 1);
  g_setup.LockBitsFromCodeEnable = 0;
  g_setup.LockBitsPage7_0 = 0xFE;       // page 0 protected
  g_setup.FlashLockProtectionBits = 1;  // the debug interface stays open
  EXPECT_EQ(Tgt_Write_Lock_Bits(), 1);
  EXPECT_EQ(g_lockVerified, 1);
  EXPECT_EQ(Flash()[g_lockLocation], 0xFE);
  EXPECT_EQ(Tgt_Read_Lock_Bits(), 0xFF);  // newer chips keep no lock byte
  ASSERT_EQ(Tgt_Connect(), 1);
  g_setup.FlashEraseModeIndex = 0;
  for (int32_t a : {0x10, 0x810}) {
    Code_Image_Put(g_code.image, a, 0x42);
  }
  ASSERT_EQ(ProgramWriteImage(), 1);
  EXPECT_EQ(Flash()[0x10], 0xFF);  // protected
  EXPECT_EQ(Flash()[0x810], 0x42);
  EXPECT_EQ(Tgt_Verify_Read_Back(0, g_flashEnd + 1), 632);
  ASSERT_EQ(Tgt_Erase_All(), 1);  // the chip erase clears the lock bits too
  g_setup.FlashEraseModeIndex = 0;
  ASSERT_EQ(ProgramWriteImage(), 1);
  EXPECT_EQ(Tgt_Verify_Read_Back(0, g_flashEnd + 1), 1);
}

TEST_F(Flashing, OlderChipsKeepTheirLockByteInTheInformationPage) {
  Start("CC1110F32", 3);
  ASSERT_EQ(Tgt_Connect(), 1);
  EXPECT_EQ(Tgt_Read_Lock_Bits(), 0xFF);
  g_setup.FlashLockProtectionBits = 0x1F;  // nothing protected, debug interface open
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
  g_setup.IEEEAddressOption = 0;
  ASSERT_EQ(Tgt_Read_Ieee_Address(), 1);
  EXPECT_EQ(g_targetIeeeAddress, 0x0012345678ABCDEFull);
  g_setup.InfoMemoryReadEn = 1;
  ASSERT_EQ(Tgt_Read_Info_Memory(), 1);
  EXPECT_EQ(g_infoMemory[12], 0xEF);
  EXPECT_EQ(g_infoMemory[19], 0x00);
  // Written into the flash location, least significant byte first.
  g_setup.IEEEAddressOption = 5;
  g_setup.IEEEAddrLSBfirst = 1;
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

// An IEEE location chosen across the end of a page: the page rewrite
// patches in the bytes that lie in its page and never writes past it.
TEST_F(Flashing, AnIeeePageRewriteStaysWithinItsPage) {
  Start("CC2530F256", 26);
  ASSERT_EQ(Tgt_Connect(), 1);
  ASSERT_EQ(g_pageSize, 2048);
  g_setup.IEEEAddressOption = 5;
  g_setup.IEEEAddrLSBfirst = 1;
  g_setup.IEEEAddr_Sel = 1;
  g_setup.IEEEAddrLocation = 0x1000 + 2048 - 4;  // four bytes in each page
  const int32_t loc = Code_Ieee_Location(0);
  Flash()[loc] = 0x00;  // not blank: the address cannot go in as it stands
  Flash()[0x1000] = 0x5A;
  EXPECT_EQ(Tgt_Write_Ieee_Page(0x44332211u, 0x88776655u), 1);
  EXPECT_EQ(Flash()[loc], 0x11);
  EXPECT_EQ(Flash()[loc + 3], 0x44);
  EXPECT_EQ(Flash()[loc + 4], 0xFF);  // the next page is not touched
  EXPECT_EQ(Flash()[0x1000], 0x5A);   // the rest of the page is kept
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
    g_setup.RetainFlashDataEn = 1;
    g_setup.RetainStartAddr = c.start;
    g_setup.RetainStopAddr = c.start + 87;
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

// --- The flash write's status check --------------------------------------

// Passes every call to the bench's backend. Before the OUT transfer that
// carries the data of the flash block at `cutAt` goes on, `cut` runs once:
// the chip stops answering from that block on. The block is found by its
// header in the request (word address and word count, behind the burst
// write of a newer chip or the internal RAM write of an older one).
class CutAtBlock final : public platform::usb::Backend {
 public:
  CutAtBlock(platform::usb::Backend& inner, std::function<void()> cut)
      : inner_(inner), cut_(std::move(cut)) {}
  void Arm(int32_t addr, int32_t wordSize, bool newer) {
    const int32_t word = addr / wordSize;
    const auto hi = static_cast<uint8_t>(word >> 8);
    const auto lo = static_cast<uint8_t>(word);
    pattern_ = newer ? std::vector<uint8_t>{0xA8, 0x28, 0x81, 0x03, hi, lo}
                     : std::vector<uint8_t>{0x94, 0x20, 0x34, hi, lo};
    armed_ = true;
  }
  bool Fired() const { return fired_; }

  const char* Name() const override { return "cut"; }
  int List(std::vector<platform::usb::DeviceInfo>* devices) override {
    return inner_.List(devices);
  }
  int Open(const platform::usb::DeviceInfo& info,
           std::unique_ptr<platform::usb::Device>* device) override {
    std::unique_ptr<platform::usb::Device> inner;
    const int r = inner_.Open(info, &inner);
    if (r == 0) *device = std::make_unique<Watched>(std::move(inner), *this);
    return r;
  }

 private:
  class Watched final : public platform::usb::Device {
   public:
    Watched(std::unique_ptr<platform::usb::Device> inner, CutAtBlock& owner)
        : inner_(std::move(inner)), owner_(owner) {}
    int BulkOut(uint8_t ep, const uint8_t* data, size_t length, size_t* sent,
                unsigned timeoutMs) override {
      owner_.Look(data, length);
      return inner_->BulkOut(ep, data, length, sent, timeoutMs);
    }
    int BulkIn(uint8_t ep, uint8_t* data, size_t length, size_t* received,
               unsigned timeoutMs) override {
      return inner_->BulkIn(ep, data, length, received, timeoutMs);
    }
    int ClearHalt(uint8_t ep) override { return inner_->ClearHalt(ep); }
    int Reset() override { return inner_->Reset(); }

   private:
    std::unique_ptr<platform::usb::Device> inner_;
    CutAtBlock& owner_;
  };

  void Look(const uint8_t* data, size_t length) {
    if (!armed_ || fired_) return;
    if (std::search(data, data + length, pattern_.begin(), pattern_.end()) == data + length)
      return;
    fired_ = true;
    cut_();
  }

  platform::usb::Backend& inner_;
  std::function<void()> cut_;
  std::vector<uint8_t> pattern_;
  bool armed_ = false;
  bool fired_ = false;
};

class WriteCheck : public BenchTarget {
 protected:
  // Starts `part` with the backend watched, connects, and loads the flash
  // routine with a first small write, so that what follows is block
  // traffic only.
  void StartWatched(const Part& part) {
    Start(part.chip, part.selected);
    Link_Close();
    cut_ = std::make_unique<CutAtBlock>(platform::usb::CurrentBackend(), [this] {
      adapter_->Part<sim::TargetPort>().unpowered = true;
    });
    scopedCut_ = std::make_unique<platform::usb::ScopedBackend>(*cut_);
    OpenAdapterAndSelect(adapter_->hwVersion(), part.selected);
    ASSERT_EQ(Tgt_Connect(), 1);
    const uint8_t word[4] = {0x12, 0x34, 0x56, 0x78};
    ASSERT_EQ(Tgt_Write_Block(g_flashEnd - 2047, word, 4), 1);
    g_setup.FlashEraseModeIndex = 0;
  }
  void TearDown() override {
    Link_Close();
    scopedCut_.reset();
    BenchTarget::TearDown();
  }
  // A random image over [0, bytes), selected for writing.
  static void LoadImage(int32_t bytes) {
    LoadRandomWindow(1.0, 21, 0, bytes);
    ASSERT_EQ(Code_Build_Masks(1, 0), 1);
  }

  std::unique_ptr<CutAtBlock> cut_;
  std::unique_ptr<platform::usb::ScopedBackend> scopedCut_;
};

TEST_F(WriteCheck, ARangeCostsOneRequestPerBlockAndOneReplyPerBatch) {
  StartWatched({"CC2530F256", 26});
  // A 2 KB page is eight blocks and one reply; 64 KB are 256 blocks, whose
  // statuses are fetched in batches of 64; one block past a batch is a
  // reply of its own.
  const struct {
    int32_t bytes;
    int outs;
    int replies;
  } cases[] = {{0x800, 8, 1}, {0x10000, 256, 4}, {0x4100, 65, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::fill(Flash().begin(), Flash().end() - 2048, 0xFF);
    LoadImage(c.bytes);
    const auto before = adapter_->counters();
    ASSERT_EQ(Tgt_Write_Range(0, c.bytes), 1);
    const auto after = adapter_->counters();
    EXPECT_EQ(after.transfersOut - before.transfersOut, c.outs);
    EXPECT_EQ(after.replies - before.replies, c.replies);
    EXPECT_EQ(g_writeFailAddress, -1);
    EXPECT_TRUE(std::equal(Flash().begin(), Flash().begin() + c.bytes, g_code.writeImage.data));
  }
}

// A chip that stops answering at block N of a write is reported with 604
// at that block: the blocks before it are written, and the error names it.
TEST_F(WriteCheck, AChipThatStopsAnsweringIsReportedAtItsBlock) {
  const struct {
    Part part;
    int32_t bytes;    // the range written from 0
    int32_t cutAt;    // the block where the chip stops answering
    bool standalone;  // one write call (Tgt_Write_Block) instead of a range
  } cases[] = {
      {{"CC2530F256", 26}, 0x5000, 0x0000, false},  // the first block
      {{"CC2530F256", 26}, 0x5000, 0x0500, false},  // within the first batch
      {{"CC2530F256", 26}, 0x5000, 0x4100, false},  // in the second batch
      {{"CC2530F256", 26}, 0x5000, 0x4F00, false},  // the last block
      {{"CC2530F256", 26}, 0x0C00, 0x0800, true},
      {{"CC2430F128", 6}, 0x1000, 0x0740, false},   // older chips write 64 bytes a block
      {{"CC2430F128", 6}, 0x0100, 0x00C0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.part.chip) + " cut at " + std::to_string(c.cutAt));
    StartWatched(c.part);
    LoadImage(c.bytes);
    cut_->Arm(c.cutAt, g_flashWordSize == 2 ? 2 : 4, g_newGeneration != 0);
    const int32_t result = c.standalone ? Tgt_Write_Block(0, g_code.writeImage.data, c.bytes)
                                        : Tgt_Write_Range(0, c.bytes);
    EXPECT_TRUE(cut_->Fired());
    EXPECT_EQ(result, 604);
    EXPECT_EQ(g_writeFailAddress, c.cutAt);
    EXPECT_TRUE(std::equal(Flash().begin(), Flash().begin() + c.cutAt, g_code.writeImage.data));
    EXPECT_TRUE(std::all_of(Flash().begin() + c.cutAt, Flash().begin() + c.bytes,
                            [](uint8_t b) { return b == 0xFF; }));
    Link_Close();
    scopedCut_.reset();
  }
}

// The records of a single target are a plain buffer: the per-target write
// puts them where the same-data write would, block by block with the
// chip's status checked, and a chip that stops answering is reported at
// its block.
TEST_F(WriteCheck, OneTargetsRecordsAreWrittenAndCheckedAsItsData) {
  const struct {
    Part part;
    int32_t addr;   // a write that starts within a flash word
    int32_t first;  // the element of the records written first
    int32_t count;
    int32_t cutAt;  // the second block of the write at addr + kCutWrite
  } cases[] = {
      {{"CC2530F256", 26}, 0x1003, 5, 0x230, 0x5100},  // burst blocks of 256
      {{"CC2430F128", 6}, 0x0801, 0, 0x90, 0x4840},    // RAM blocks of 64
  };
  constexpr int32_t kCutWrite = 0x4000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part.chip);
    StartWatched(c.part);
    std::vector<uint8_t> records(static_cast<size_t>(c.first + c.count));
    for (size_t i = 0; i < records.size(); ++i) records[i] = static_cast<uint8_t>(0x37 * i + 1);
    const auto written = [&](int32_t addr, int32_t n) {
      return std::equal(Flash().begin() + addr, Flash().begin() + addr + n,
                        records.begin() + c.first);
    };
    ASSERT_EQ(Tgt_Dbg_Write_Flash_Each(c.addr, c.first, records.data(), c.count), 1);
    EXPECT_TRUE(written(c.addr, c.count));
    EXPECT_EQ(Flash()[c.addr - 1], 0xFF);
    EXPECT_EQ(Flash()[c.addr + c.count], 0xFF);

    cut_->Arm(c.cutAt, g_flashWordSize == 2 ? 2 : 4, g_newGeneration != 0);
    const int32_t addr = c.addr + kCutWrite;
    EXPECT_EQ(Tgt_Dbg_Write_Flash_Each(addr, c.first, records.data(), c.count), 604);
    EXPECT_TRUE(cut_->Fired());
    EXPECT_EQ(g_writeFailAddress, c.cutAt);
    EXPECT_TRUE(written(addr, c.cutAt - addr));
    EXPECT_TRUE(std::all_of(Flash().begin() + c.cutAt, Flash().begin() + addr + c.count,
                            [](uint8_t b) { return b == 0xFF; }));
    Link_Close();
    scopedCut_.reset();
  }
}

// Lost or spoilt replies leave the statuses in the adapter's result buffer:
// they are fetched again. When no reply comes at all, the first block whose
// status was not read is where the error points.
TEST_F(WriteCheck, RepliesThatGoAstrayAreFetchedAgainOrReported) {
  const struct {
    int lost;
    int garbled;
    int32_t result;
    int32_t failAt;
  } cases[] = {{1, 0, 1, -1}, {0, 1, 1, -1}, {100, 0, 604, 0x4000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lost) + " lost, " + std::to_string(c.garbled) + " garbled");
    StartWatched({"CC2530F256", 26});
    LoadImage(0x5000);
    sim::AdapterFaults faults;
    faults.lostReplies = c.lost;
    faults.garbledChecks = c.garbled;
    // From the reply that carries the first batch's statuses on (64 blocks:
    // 64 requests after this one).
    faults.afterTransfers = adapter_->counters().transfersOut + 64;
    adapter_->SetFaults(faults);
    EXPECT_EQ(Tgt_Write_Range(0, 0x5000), c.result);
    EXPECT_EQ(g_writeFailAddress, c.failAt);
    adapter_->SetFaults({});
    EXPECT_TRUE(std::equal(Flash().begin(), Flash().begin() + 0x5000, g_code.writeImage.data))
        << "the chip itself wrote every block";
    Link_Close();
    scopedCut_.reset();
  }
}

}  // namespace
