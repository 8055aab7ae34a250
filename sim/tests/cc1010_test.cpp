/*
 * Tests the simulated CC1010 through its four-byte programming instructions. A bench pairs the
 * chip with a microsecond clock that the tests move on by hand, because page writes, chip erase
 * and the life of programming mode are all judged against it. Reads and page writes need
 * programming mode, so a test enters it first. Outcomes are checked through the answer bytes, the
 * flash array and the list of recorded breaches.
 */
#include "sim/cc/cc1010.h"

#include <gtest/gtest.h>

namespace {

namespace cc = protocol::cc1010;
using sim::Cc1010;

// A chip with a 14.746 MHz crystal, taken into programming mode at time t.
struct Cc1010Bench {
  Cc1010 chip;
  uint64_t t = 1000;

  // The clock moves before the transfer, so stepUs is the gap since the previous instruction. The
  // enable echo comes back in byte 2 of the answer, data in byte 3.
  Cc1010::Instruction Run(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint64_t stepUs = 40) {
    t += stepUs;
    return chip.Transfer({a, b, c, d}, t);
  }
  bool Enter() {
    chip.SetReset(true, t);
    t += 50;
    chip.SetReset(false, t);
    const bool taken = Run(cc::kInstrControl, cc::kControlEnable, 0, 0)[2] == cc::kEnableAnswer;
    Run(cc::kInstrControl, cc::kControlFlashTiming, 0, 19);
    return taken;
  }
  // Bit 0 of the address picks the low-byte or high-byte instruction, and the bits from 7 up go in
  // the second byte: 0x1235 is odd, so it takes the high-byte read with 0x24.
  uint8_t Read(uint32_t addr) {
    return Run(addr & 1 ? cc::kInstrReadHigh : cc::kInstrReadLow, addr >> 7, cc::WordField(addr),
               0)[3];
  }
  // Fills the page buffer byte by byte, then writes it. Short data is padded with 0xFF, which
  // clears no flash bits, and the 7 ms step keeps the next instruction from meeting a busy chip.
  void WritePage(uint32_t base, const std::vector<uint8_t>& bytes) {
    for (uint32_t j = 0; j < cc::kPageSize; ++j) {
      Run(j & 1 ? cc::kInstrLoadHigh : cc::kInstrLoadLow, 0, cc::WordField(j),
          j < bytes.size() ? bytes[j] : 0xFF);
    }
    Run(cc::kInstrWritePage, base >> 7, 0, 0);
    t += 7000;
  }
};

TEST(Cc1010, ProgrammingEnableNeedsAResetPulseAndEchoesS) {
  Cc1010Bench b;
  EXPECT_TRUE(b.Enter());
  EXPECT_TRUE(b.chip.InProgramMode(b.t));
  // Signature bytes 4 and 5 carry the chip ID and revision.
  EXPECT_EQ(b.Run(cc::kInstrReadSignature, 0, cc::kSignatureChipId, 0)[3], 0x95);
  EXPECT_EQ(b.Run(cc::kInstrReadSignature, 0, cc::kSignatureRevision, 0)[3], 0x02);
  EXPECT_TRUE(b.chip.Breaches().empty());
}

TEST(Cc1010, ProgrammingModeExpiresAfter2Pow22CrystalPeriods) {
  Cc1010Bench b;
  ASSERT_TRUE(b.Enter());
  // 4194304 periods at 14.746 MHz last 284436.7 us, cut to whole microseconds.
  const uint64_t lifetime = cc::ProgramModeLifetimeUs(14746);
  EXPECT_EQ(lifetime, 284436u);
  b.t += lifetime - 1000;
  EXPECT_EQ(b.Read(0), 0xFF);  // still answers (erased flash)
  EXPECT_TRUE(b.chip.Breaches().empty());
  b.t += 2000;
  EXPECT_FALSE(b.chip.InProgramMode(b.t));
  EXPECT_EQ(b.Run(cc::kInstrReadSignature, 0, 4, 0)[3], 0xFF);
  ASSERT_EQ(b.chip.Breaches().size(), 1u);
  // Programming enable alone is not taken again without a RESET pulse.
  EXPECT_NE(b.Run(cc::kInstrControl, cc::kControlEnable, 0, 0)[2], cc::kEnableAnswer);
  EXPECT_TRUE(b.Enter());
  EXPECT_EQ(b.Run(cc::kInstrReadSignature, 0, 4, 0)[3], 0x95);
}

TEST(Cc1010, PageWriteProgramsByAndAndEraseRestores) {
  Cc1010Bench b;
  ASSERT_TRUE(b.Enter());
  std::vector<uint8_t> page(128);
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 3 + 1);
  b.WritePage(0x7F80, page);
  for (uint32_t i = 0; i < 128; ++i) ASSERT_EQ(b.Read(0x7F80 + i), page[i]) << i;
  // A second write cannot raise a 0 bit.
  b.WritePage(0x7F80, std::vector<uint8_t>(128, 0xF0));
  // page[1] is 1 * 3 + 1 = 0x04, and 0x04 & 0xF0 leaves 0x00.
  EXPECT_EQ(b.chip.Flash()[0x7F81], page[1] & 0xF0);
  b.Run(cc::kInstrControl, cc::kControlWriteLock, 0, 0x1E);
  EXPECT_EQ(b.Run(cc::kInstrReadLock, 0, 0, 0)[3] & cc::kLockMask, 0x1E);
  b.Run(cc::kInstrControl, cc::kControlChipErase, 0, 0);
  b.t += 600000;
  // The 600 ms given to the erase outlast the 284 ms of programming mode, so it must be entered
  // again.
  EXPECT_TRUE(b.Enter());
  EXPECT_EQ(b.Read(0x7F81), 0xFF);
  EXPECT_EQ(b.Run(cc::kInstrReadLock, 0, 0, 0)[3] & cc::kLockMask, 0x1F);
  EXPECT_TRUE(b.chip.Breaches().empty());
}

TEST(Cc1010, BreachesAreRecordedAndTheOffendingWriteIsLost) {
  struct Case {
    const char* name;
    uint8_t timing;
    uint64_t gapAfterWriteUs;
  };
  for (const Case& c :
       {Case{"timing byte too low", 4, 7000}, Case{"next load while busy", 19, 100}}) {
    Cc1010Bench b;
    b.chip.SetReset(true, b.t);
    b.chip.SetReset(false, b.t + 50);
    b.Run(cc::kInstrControl, cc::kControlEnable, 0, 0);
    b.Run(cc::kInstrControl, cc::kControlFlashTiming, 0, c.timing);
    b.Run(cc::kInstrLoadLow, 0, 0, 0x12);
    b.Run(cc::kInstrWritePage, 0, 0, 0);
    // The gap separates the page write from this load: 7000 us is enough, so the first case fails
    // on its timing byte alone, while 100 us falls inside the write.
    b.Run(cc::kInstrLoadLow, 0, 0, 0x34, c.gapAfterWriteUs);
    b.Run(cc::kInstrWritePage, 1, 0, 0);
    EXPECT_FALSE(b.chip.Breaches().empty()) << c.name;
    EXPECT_EQ(b.chip.Flash()[0x80], 0xFF) << c.name;
  }
}

TEST(Cc1010, LockBit0ClearHidesAndProtectsTheFlash) {
  Cc1010Bench b;
  ASSERT_TRUE(b.Enter());
  b.WritePage(0, {0x11, 0x22});
  b.Run(cc::kInstrControl, cc::kControlWriteLock, 0, 0x1E);
  EXPECT_EQ(b.Read(0), 0x00);
  b.WritePage(0x80, {0x00});
  // Flash() shows the real contents past the lock: the new page did not land, and 0x11 is still
  // stored although Read gave 0x00.
  EXPECT_EQ(b.chip.Flash()[0x80], 0xFF);
  EXPECT_EQ(b.chip.Flash()[0x00], 0x11);
}

TEST(Cc1010, ReadAddressDecodesWhatTheHostEncodes) {
  for (uint32_t addr : {0u, 1u, 0x7Cu, 0x7Fu, 0x80u, 0x1235u, 0x7FFFu}) {
    const uint8_t op = addr & 1 ? cc::kInstrReadHigh : cc::kInstrReadLow;
    EXPECT_EQ(cc::ReadAddress(op, static_cast<uint8_t>(addr >> 7), cc::WordField(addr)), addr);
  }
}

}  // namespace
