// The boot-command family end to end on the simulated bench: CC85xx boot
// loaders behind a newer adapter, alone and as a master and slave pair.
#include "engine/boot/boot_family.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/adapter/adapter.h"
#include "engine/adapter/supply.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/loops.h"
#include "engine/target/target_state.h"
#include "platform/usb/bench.h"
#include "protocol/cc85xx.h"
#include "sim/adapter/adapter_hardware.h"
#include "sim/bench/bench.h"
#include "sim/ports/spi_port.h"
#include "spi_port_bench.h"

namespace {

namespace cc = protocol::cc85xx;

constexpr int32_t kCc8530Record = 41;
constexpr uint32_t kMasterId = 0x11112222;
constexpr uint32_t kSlaveId = 0x33334444;

class BootBench : public SpiPortBench {
 protected:
  // `targets`: the target lines; `pair` sets TwoMCUEnable.
  void Start(const std::string& targets, bool pair,
             const std::string& adapter = "adapter serial=20041234 type=8") {
    StartBench(targets, kCc8530Record, true, adapter);
    g_setup.TwoMCUEnable = pair ? 1 : 0;
  }
  void StartPair(const std::string& slaveExtra = "", const std::string& masterExtra = "") {
    Start("target chip=CC8530 id=0x11112222 " + masterExtra +
              "\ntarget chip=CC8530 mcu=1 id=0x33334444 " + slaveExtra + "\n",
          true);
  }
  sim::Cc85xx& Mcu(int n) { return *port_->mcu(n); }

  // Loads the images, erases and writes them as a programming run does.
  int32_t Program(uint32_t mainLength, uint32_t slaveLength) {
    BuildBootImage(g_code.image, mainLength, 7);
    g_code.loaded = 1;
    if (slaveLength) {
      BuildBootImage(g_code.slaveImage, slaveLength, 13);
      g_code.slaveLoaded = 1;
    }
    int32_t r = Code_Build_Masks(1, 0);
    if (r != 1) return r;
    r = Tgt_Erase_All();
    if (r != 1) return r;
    return Tgt_Write_Range(cc::kFlashStart, cc::kImageArea);
  }
  // The chip's flash holds `image` over its image area.
  void ExpectFlashIs(int n, const CodeImage& image) {
    for (uint32_t a = cc::kFlashStart; a < cc::kLastPage; ++a) {
      const uint8_t want = image.defined[a] ? image.data[a] : 0xFF;
      ASSERT_EQ(Mcu(n).FlashAt(a), want) << "MCU " << n << " at " << std::hex << a;
    }
  }
};

TEST_F(BootBench, ASingleChipIsErasedWrittenAndVerified) {
  Start("target chip=CC8530 id=0x11112222\n", false);
  ASSERT_EQ(Tgt_Connect(), 1);
  EXPECT_EQ(g_chipMatch, 1);
  EXPECT_EQ(g_chipIdRead, 0x8530);
  EXPECT_EQ(g_twoMcuMode, 1);
  EXPECT_EQ(g_bootMasterIdWord, kMasterId);
  ASSERT_EQ(Program(5000, 0), 1);
  ExpectFlashIs(0, g_code.image);
  EXPECT_EQ(Tgt_Verify_Checksum(), 1);
  EXPECT_EQ(g_bootTargetCrc[0], cc::Crc32(&Mcu(0).Flash()[0], 5000));
  // Another sound image in the chip is no pass: its CRC is not this file's.
  BuildBootImage(g_code.image, 5000, 9);
  EXPECT_EQ(Tgt_Verify_Checksum(), 0);
  BuildBootImage(g_code.image, 5000, 7);
  EXPECT_EQ(Tgt_Read_Ieee_Address(), 1);
  EXPECT_EQ(g_targetIeeeAddress, kMasterId);
  // Outside pair mode the pairing word is not written.
  EXPECT_EQ(Tgt_Write_Ieee_Address(kMasterId, 0), 1);
  EXPECT_EQ(Tgt_Erase_All(), 1);
  EXPECT_EQ(Tgt_Blank_Check(), 1);
}

TEST_F(BootBench, APairIsProgrammedVerifiedAndPaired) {
  StartPair();
  ASSERT_EQ(Tgt_Connect(), 1);
  EXPECT_EQ(g_bootSlaveIdWord, kSlaveId);
  EXPECT_EQ(g_bootSameChip, 1);
  EXPECT_EQ(Tgt_Blank_Check(), 1);
  ASSERT_EQ(Program(cc::kMaxImageLength, 9000), 1);
  ExpectFlashIs(0, g_code.image);
  ExpectFlashIs(1, g_code.slaveImage);
  EXPECT_EQ(Tgt_Verify_Checksum(), 1);
  EXPECT_EQ(Tgt_Blank_Check(), 0x00);  // neither is blank
  // The slave keeps the master's ID as its pairing word.
  EXPECT_EQ(Tgt_Write_Ieee_Address(g_bootMasterIdWord, 0), 1);
  EXPECT_EQ(Mcu(1).PairingWord(), kMasterId);
  EXPECT_EQ(Mcu(0).PairingWord(), 0xFFFFFFFFu);
  ASSERT_EQ(Tgt_Connect(), 1);
  EXPECT_EQ(g_bootPairingId, kMasterId);
  EXPECT_EQ(Tgt_Read_Ieee_Address(), 1);
  EXPECT_EQ(g_targetIeeeAddress, kMasterId);
}

TEST_F(BootBench, OnlyTheMasterOrOnlyTheSlavePassingGives16Or32) {
  struct Case {
    const char* slaveExtra;
    const char* masterExtra;
    int32_t verify;
  };
  for (const Case& c :
       {Case{"stuck=0x8100:0x01:0x01", "", 16}, Case{"", "stuck=0x8100:0x01:0x01", 32}}) {
    StartPair(c.slaveExtra, c.masterExtra);
    ASSERT_EQ(Tgt_Connect(), 1);
    ASSERT_EQ(Program(4000, 4000), 1);
    EXPECT_EQ(Tgt_Verify_Checksum(), c.verify);
    EXPECT_EQ(g_bootResultFlags, c.verify);
    TearDown();
  }
}

TEST_F(BootBench, ASlaveThatDoesNotAnswerLeavesTheMasterAlone) {
  Start("target chip=CC8530 id=0x11112222\n", true);
  EXPECT_EQ(Tgt_Connect(), 0x10);
  EXPECT_EQ(g_targetInitialised, 1);
  EXPECT_EQ(Tgt_Erase_All(), 0x10);
  EXPECT_EQ(Tgt_Write_Ieee_Address(kMasterId, 0), 0x10);
}

TEST_F(BootBench, TheBootLoaderTakesOnlyItsOwnInterfaceEntryValue) {
  Start("target chip=CC8530\n", false);
  ASSERT_EQ(Tgt_Connect(), 1);
  EXPECT_EQ(g_bootInfo[0][cc::kInfoLoaderId], 0x2505);  // it names itself by the first guard word
  // A boot-loader command to MCU 0 and its status.
  auto command = [](uint8_t id, std::initializer_list<uint8_t> params) {
    std::vector<uint8_t> bytes = {cc::kAdpCommand, id, static_cast<uint8_t>(params.size())};
    bytes.insert(bytes.end(), params);
    Link_Add_Command(bytes.data(), static_cast<int>(bytes.size()));
    Link_Add_Delay(3000);
    return Boot_Status(kLinkBootChannel, 0);
  };
  auto erase = [&] {
    return command(cc::kCmdErase, {cc::kGuardFirst >> 8, cc::kGuardFirst & 0xFF,
                                   cc::kGuardSecond >> 8, cc::kGuardSecond & 0xFF});
  };
  const std::initializer_list<uint8_t> wrong[] = {
      {0x25, 0x05, 0xB0, 0x06},  // last byte off by one
      {0x05, 0x25, 0x07, 0xB0},  // each word's bytes swapped
      {0xB0, 0x07, 0x25, 0x05},  // words swapped
  };
  for (const auto& value : wrong) {
    EXPECT_EQ(command(cc::kCmdEntry, value), cc::kStatusRefused);
    EXPECT_EQ(erase(), cc::kStatusUnknown);  // not entered: nothing is erased
  }
  EXPECT_FALSE(bench_->Breaches().empty());
  adapter_->ClearBreaches();
  EXPECT_EQ(command(cc::kCmdEntry, {0x25, 0x05, 0xB0, 0x07}), cc::kStatusReady);
  EXPECT_NE(erase(), cc::kStatusUnknown);
}

// A type 7 adapter runs the boot loader's interface at 1000 kHz whatever
// its clock was; a type 8 adapter's clock is left alone.
TEST_F(BootBench, OnATypeSevenAdapterTheBootLoaderRunsAt1000kHz) {
  struct Case {
    const char* adapter;
    int kHz;
  };
  for (const Case& c : {Case{"adapter serial=20060006 type=7", 1000},
                        Case{"adapter serial=20041234 type=8", 3000}}) {
    SCOPED_TRACE(c.adapter);
    Start("target chip=CC8530\n", false, c.adapter);
    ASSERT_EQ(Adapter_Detect_Model(), c.kHz == 1000 ? 7 : 8);
    ASSERT_EQ(Adapter_Set_Clock(3000), 3000);
    ASSERT_EQ(Tgt_Connect(), 1);
    ASSERT_EQ(Tgt_Erase_All(), 1);
    EXPECT_EQ(adapter_->Part<sim::AdapterHardware>().clock.kHz, c.kHz);
    TearDown();
  }
  g_adapterType = 0;
}

TEST_F(BootBench, NoChipFailsTheConnect) {
  Start("target chip=CC8530 faults=absent\n", false);
  EXPECT_EQ(Tgt_Connect(), 600);
}

TEST_F(BootBench, PagesAreWrittenOnlyWholeAndInsideTheImageArea) {
  Start("target chip=CC8530\n", false);
  ASSERT_EQ(Tgt_Connect(), 1);
  std::vector<uint8_t> page(cc::kPageSize, 0x42);
  EXPECT_EQ(Boot_Write_Page(kLinkBootChannel, 0, 0x8400, page.data(), page.data(), 1024), 1);
  EXPECT_EQ(Mcu(0).FlashAt(0x8400), 0x42);
  EXPECT_EQ(Boot_Write_Page(kLinkBootChannel, 0, 0x8200, page.data(), page.data(), 1024), 0);
  EXPECT_EQ(Boot_Write_Page(kLinkBootChannel, 0, 0x8800, page.data(), page.data(), 512), 0);
  // The last page holds the chip's own data: the boot loader keeps it.
  EXPECT_EQ(Boot_Write_Page(kLinkBootChannel, 0, 0xFC00, page.data(), page.data(), 1024), 0);
  EXPECT_EQ(Mcu(0).FlashAt(0xFC00), 0xFF);
}

TEST_F(BootBench, AnOversizedLengthWordIsVerifiedOverTheLargestImage) {
  Start("target chip=CC8530\n", false);
  ASSERT_EQ(Tgt_Connect(), 1);
  ASSERT_EQ(Program(cc::kMaxImageLength, 0), 1);
  for (int k = 0; k < 4; ++k) g_code.image.data[cc::kImageLengthAddr + k] = k == 1 ? 1 : 0;
  g_code.image.held.Add(cc::kImageLengthAddr);
  g_code.image.held.Add(cc::kImageLengthAddr + 3);
  EXPECT_EQ(Tgt_Verify_Checksum(), 1);
  EXPECT_EQ(g_bootTargetCrc[0], cc::Crc32(&Mcu(0).Flash()[0], cc::kMaxImageLength));
}

}  // namespace
