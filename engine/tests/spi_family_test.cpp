// The SPI family end to end on the simulated bench: a CC1010 behind a
// newer adapter, reached through the link as a programming run reaches it.
#include "engine/spi/spi_family.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/loops.h"
#include "engine/target/target_state.h"
#include "engine/tests/write_image_helpers.h"
#include "platform/os/clock.h"
#include "platform/usb/bench.h"
#include "protocol/cc1010.h"
#include "sim/bench/bench.h"
#include "sim/ports/spi_port.h"
#include "spi_port_bench.h"

namespace {

// Index 0 in the device table, the same index that the loop tests select as the CC1010.
constexpr int32_t kCc1010Record = 0;

class SpiBench : public SpiPortBench {
 protected:
  // The chip pointer is fetched after StartBench, because that call builds a new bench and a
  // pointer from an earlier one would be stale. A test must call this before it touches chip_.
  void Start(const std::string& target = "target chip=CC1010", bool powered = true) {
    StartBench(target, kCc1010Record, powered);
    chip_ = port_->cc1010();
  }

  void LoadRandomImage(double fraction, uint32_t seed) { LoadRandomCodeImage(fraction, seed, 500); }

  int32_t Program() {
    // Mode 1 selects the whole-chip erase.
    g_setup.FlashEraseModeIndex = 1;
    return ProgramWriteImage();
  }

  void ExpectFlashIsWriteImage() { ::ExpectFlashIsWriteImage(chip_->Flash()); }

  sim::Cc1010* chip_ = nullptr;
};

TEST(SpiClockParams, FollowTheCrystal) {
  struct Case {
    int32_t xtal, clamped, divider, timing, lifetime;
  };
  // The crystal is held to 3000..24000 kHz before the rest is derived, so 30000 gives the same row
  // as 24000. The expected lifetimes equal 4194304 divided by the clamped frequency, rounded down:
  // 4194304 / 8000 = 524.288, hence 524.
  for (const Case& c : {Case{14740, 14740, 2, 19, 284}, Case{2000, 3000, 6, 4, 1398},
                        Case{24000, 24000, 1, 31, 174}, Case{30000, 24000, 1, 31, 174},
                        Case{8000, 8000, 3, 11, 524}}) {
    g_setup.XTAL_freq_kHz = c.xtal;
    EXPECT_EQ(Spi_Set_Clock_Params(), c.lifetime) << c.xtal;
    EXPECT_EQ(g_setup.XTAL_freq_kHz, c.clamped);
    EXPECT_EQ(g_spiDivider, c.divider) << c.xtal;
    EXPECT_EQ(g_spiTimingByte, c.timing) << c.xtal;
    EXPECT_EQ(g_clockKhz, c.clamped);
  }
  // There is no fixture here to put the shared settings back, so the test does it.
  Setup_Reset_Defaults();
}

TEST_F(SpiBench, ConnectsAndReadsTheSignature) {
  Start();
  ASSERT_EQ(Tgt_Connect(), 1);
  EXPECT_EQ(g_chipMatch, 1);
  EXPECT_EQ(g_chipIdRead, 0x95);
  // The ID byte is the high half of this word: 0x9502 >> 8 = 0x95.
  EXPECT_EQ(g_lastIdWord, 0x9502);
  EXPECT_EQ(g_targetInitialised, 1);
  EXPECT_EQ(g_flashEnd, 0x7FFF);
  EXPECT_EQ(Tgt_Read_Lock_Bits() & protocol::cc1010::kLockMask, 0x1F);
}

TEST_F(SpiBench, ErasesWritesVerifiesAndReadsBack) {
  Start();
  ASSERT_EQ(Tgt_Connect(), 1);
  // With zeros everywhere the image can match only after a real erase, since programming cannot
  // turn a 0 bit back into 1.
  std::fill(chip_->Flash().begin(), chip_->Flash().end(), 0x00);
  LoadRandomImage(0.3, 5);
  ASSERT_EQ(Program(), 1);
  ExpectFlashIsWriteImage();
  EXPECT_EQ(Tgt_Verify_Read_Back(0, g_flashEnd + 1), 1);
  ASSERT_EQ(Code_Word_Sum_Verify_Mask(), 1);
  EXPECT_EQ(Tgt_Verify_Checksum(), 1);
  // A range read fails when its mask selects nothing, so the mask is built first. Clearing the
  // buffer keeps older bytes from passing for fresh ones.
  Code_Build_Read_Mask(1);
  Tgt_Clear_Read_Back();
  ASSERT_EQ(Tgt_Read_Range(0, g_flashEnd + 1), 1);
  EXPECT_EQ(std::memcmp(g_code.readBack, chip_->Flash().data(), g_flashEnd + 1), 0);
  EXPECT_EQ(Tgt_Read_Code_Byte(0x1234), chip_->Flash()[0x1234]);
}

TEST_F(SpiBench, AWriteAcrossAPageBoundaryLoadsTwoPages) {
  Start();
  ASSERT_EQ(Tgt_Connect(), 1);
  const uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // Pages are 128 bytes, so the first ends at 0x7F: four bytes go to 0x7C..0x7F and six to
  // 0x80..0x85. The neighbours 0x7B and 0x86 must stay erased.
  ASSERT_EQ(Tgt_Write_Block(0x7C, bytes, 10), 1);
  EXPECT_EQ(std::memcmp(&chip_->Flash()[0x7C], bytes, 10), 0);
  EXPECT_EQ(chip_->Flash()[0x7B], 0xFF);
  EXPECT_EQ(chip_->Flash()[0x86], 0xFF);
  EXPECT_EQ(Tgt_Write_Block(0x7FFF, bytes, 2), 16);
}

TEST_F(SpiBench, AnExpiredProgrammingModeIsEnteredAgain) {
  Start();
  ASSERT_EQ(Tgt_Connect(), 1);
  // Far past the mode's lifetime: every operation re-enters it first.
  for (int pause : {300, 1000, 5000}) {
    // At the default crystal of 14740 kHz the lifetime is 284, so even the 300 ms pause outlasts
    // it. The mode is checked to be gone before the write, which can then succeed only by entering
    // it again.
    platform::os::CurrentClock().DelayMs(pause);
    EXPECT_FALSE(chip_->InProgramMode(bench_->clock().NowUs()));
    const uint8_t b = static_cast<uint8_t>(pause);
    ASSERT_EQ(Tgt_Write_Block(0x200 + pause / 100, &b, 1), 1);
    platform::os::CurrentClock().DelayMs(pause);
    EXPECT_EQ(Tgt_Read_Code_Byte(0x200 + pause / 100), b);
    platform::os::CurrentClock().DelayMs(pause);
    uint8_t back = 0;
    EXPECT_EQ(Tgt_Read_Block(0x200 + pause / 100, &back, 1), 1);
    EXPECT_EQ(back, b);
  }
  platform::os::CurrentClock().DelayMs(1000);
  EXPECT_EQ(Tgt_Read_Lock_Bits() & protocol::cc1010::kLockMask, 0x1F);
}

TEST_F(SpiBench, ABlockReadWithoutAReplyFails) {
  Start();
  ASSERT_EQ(Tgt_Connect(), 1);
  chip_->Flash()[0x40] = 0x00;
  uint8_t buffer[8];
  std::memset(buffer, 0xEE, sizeof buffer);
  sim::AdapterFaults faults;
  faults.lostReplies = 1;
  adapter_->SetFaults(faults);
  // One reply is lost, so this read fails and the next one succeeds.
  EXPECT_EQ(Spi_Read_Block(0x40, buffer, 8), 633);
  EXPECT_EQ(Spi_Read_Block(0x40, buffer, 8), 1);
  EXPECT_EQ(buffer[0], 0x00);
}

TEST_F(SpiBench, LockBitsAreWrittenVerifiedAndLockTheChip) {
  Start();
  ASSERT_EQ(Tgt_Connect(), 1);
  // 0x1E clears the lowest of the five lock bits; 0x1F is the unlocked state.
  g_setup.FlashLockProtectionBits = 0x1E;
  EXPECT_EQ(Tgt_Write_Lock_Bits(), 1);
  EXPECT_EQ(g_lockVerified, 1);
  EXPECT_EQ(chip_->LockBits(), 0x1E);
  // Locked: the connect fails with 601 unless the procedure may erase it.
  EXPECT_EQ(Tgt_Connect(), 601);
  // Permission 2 lets the connect erase a locked chip whatever UnblockDebugEn says, and the erase
  // brings the lock bits back to 0x1F.
  g_unblockPermission = 2;
  EXPECT_EQ(Tgt_Connect(), 1);
  EXPECT_EQ(chip_->LockBits(), 0x1F);
}

TEST_F(SpiBench, ALockByteThatNeverCameBackVerifiesNothing) {
  Start();
  ASSERT_EQ(Tgt_Connect(), 1);
  g_setup.FlashLockProtectionBits = 0x1F;
  sim::AdapterFaults faults;
  faults.lostReplies = 1;
  adapter_->SetFaults(faults);
  EXPECT_EQ(Tgt_Write_Lock_Bits(), 0);
  EXPECT_EQ(g_lockVerified, 0);
}

TEST_F(SpiBench, LockBitsThatDoNotTakeAreReported) {
  Start("target chip=CC1010 lock=0x1D");  // bit 1 already programmed
  ASSERT_EQ(Tgt_Connect(), 1);
  // 0x1F asks for bit 1 to be 1, but the chip holds 0x1D and programming cannot set a cleared bit,
  // so the comparison fails.
  g_setup.FlashLockProtectionBits = 0x1F;
  EXPECT_EQ(Tgt_Write_Lock_Bits(), 0);
  EXPECT_EQ(g_lockVerified, 0);
}

TEST_F(SpiBench, ABlankCheckFindsWrittenPages) {
  Start();
  ASSERT_EQ(Tgt_Connect(), 1);
  ASSERT_EQ(Tgt_Erase_All(), 1);
  EXPECT_EQ(Tgt_Blank_Check(), 1);
  const uint8_t b = 0x12;
  ASSERT_EQ(Tgt_Write_Block(0x4000, &b, 1), 1);
  EXPECT_EQ(Tgt_Blank_Check(), 630);
}

TEST_F(SpiBench, NoChipOrNoSupplyFailsTheConnect) {
  Start("target chip=CC1010", false);  // the adapter's supply is off
  EXPECT_EQ(Tgt_Connect(), 600);
  EXPECT_EQ(g_targetInitialised, 0);
}

}  // namespace
