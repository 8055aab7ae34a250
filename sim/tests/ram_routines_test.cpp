// The flash routines that the programmer loads into a CC chip's RAM, run
// on the modelled chips the way the programmer runs them: loaded through
// the debug interface, given their parameters, started with a bank
// selection, LJMP and RESUME, and waited for until they halt on 0xA5.
#include "engine/ccdebug/ram_routines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "sim/cc/chip.h"
#include "sim/cc/figures.h"
#include "sim/tests/cc_debug_host.h"

namespace sim::cc {
namespace {

using namespace testing;

// A routine as the programmer ships it, ready to be loaded.
template <size_t N>
std::vector<uint8_t> Routine(const uint8_t (&bytes)[N]) {
  return std::vector<uint8_t>(std::begin(bytes), std::end(bytes));
}

struct Bench {
  explicit Bench(const char* part) : chip(*FindChip(part)), host(chip) { host.PowerAndEnter(); }
  CcChip chip;
  DebugHost host;
};

// The bank selection that precedes a routine's start: older chips map the
// RAM into CODE with MEMCTR bit 6 (bank in bits 5:4), newer ones with
// MEMCTR bit 3 and the bank in FMAP.
void SelectBankForRun(DebugHost& h, bool newer, int bank) {
  if (newer) {
    h.WriteSfr(0x9F, static_cast<uint8_t>(bank & 7));
    h.WriteSfr(0xC7, static_cast<uint8_t>((bank & 7) | 0x08));
  } else {
    h.WriteSfr(0xC7, static_cast<uint8_t>(((bank & 3) << 4) | 0x01 | 0x40));
  }
}

std::vector<uint8_t> Pattern(size_t n, int seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + seed);
  return v;
}

// Older chips: [FADDRH, FADDRL, word count, data...] at IDATA 20h.
void RunOlderWrite(Bench& b, const std::vector<uint8_t>& routine, uint32_t addr,
                   const std::vector<uint8_t>& data) {
  DebugHost& h = b.host;
  const int w = b.chip.Figures().flashWord;
  h.WriteXdata(0xF000, routine);
  h.WriteSfr(0xAB, 21);  // FWT for a 16 MHz clock
  uint32_t word = addr / w;
  std::vector<uint8_t> block{static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word),
                             static_cast<uint8_t>(data.size() / w)};
  block.insert(block.end(), data.begin(), data.end());
  h.WriteIdata(0x20, block);
  SelectBankForRun(h, false, 0);
  h.RunFrom(0xF000);
  ASSERT_TRUE(h.WaitHalted(100000));
  EXPECT_EQ(b.chip.FlashCtl().ReadFctl(), 0);
}

TEST(RamRoutines, WriteW2ProgramsWordsOnACc2510) {
  Bench b("CC2510F32");
  auto& flash = b.chip.Flash().main;
  // A word already holding zeros: programming cannot bring them back.
  flash[0x1006] = 0x0F;
  flash[0x1007] = 0x00;
  std::vector<uint8_t> data = Pattern(16, 0x31);
  data[6] = 0xF0;
  data[7] = 0xFF;
  RunOlderWrite(b, Routine(kWriteRoutineW2), 0x1000, data);
  for (size_t i = 0; i < data.size(); ++i) {
    uint8_t expected = i == 6 ? 0x00 : i == 7 ? 0x00 : data[i];
    EXPECT_EQ(flash[0x1000 + i], expected) << i;
  }
  EXPECT_EQ(flash[0x0FFF], 0xFF);
  EXPECT_EQ(flash[0x1010], 0xFF);
  EXPECT_EQ(b.chip.FlashCtl().wordsWritten, 8u);
  EXPECT_TRUE(b.chip.Breaches().empty());
}

TEST(RamRoutines, WriteW4OlderProgramsABankedAddressOnACc2430) {
  Bench b("CC2430F128");
  auto& flash = b.chip.Flash().main;
  const uint32_t addr = 0x12340;
  flash[addr + 9] = 0x3C;
  std::vector<uint8_t> data = Pattern(64, 5);
  data[9] = 0xFF;  // over 0x3C: stays 0x3C
  RunOlderWrite(b, Routine(kWriteRoutineW4), addr, data);
  for (size_t i = 0; i < data.size(); ++i) EXPECT_EQ(flash[addr + i], i == 9 ? 0x3C : data[i]) << i;
  EXPECT_EQ(flash[addr + 64], 0xFF);
  EXPECT_EQ(b.chip.FlashCtl().wordsWritten, 16u);
  EXPECT_TRUE(b.chip.Breaches().empty());
}

// Newer chips: the block reaches XDATA 0080h by a burst write through DMA
// channel 0, the way the programmer sends it.
void BurstBlock(DebugHost& h, const std::vector<uint8_t>& block) {
  h.WriteSfr(0xD4, 0x70);  // DMA0CFGL
  h.WriteSfr(0xD5, 0x00);  // DMA0CFGH
  h.WriteSfr(0xD6, 0x01);  // DMAARM: channel 0
  h.Cmd({0x1D, 0x22});     // WR_CONFIG
  h.Burst(block);
  h.Cmd({0x1D, 0x26});
  h.WriteSfr(0xD6, 0x81);  // DMAARM: abort channel 0
}

TEST(RamRoutines, WriteNewerProgramsThroughTheBurstAndDmaOnACc2530) {
  Bench b("CC2530F256");
  DebugHost& h = b.host;
  auto& flash = b.chip.Flash().main;
  const uint32_t addr = 0x3E100;  // bank 7
  flash[addr + 1] = 0x55;
  h.WriteXdata(0x0000, Routine(kWriteRoutineNewer));
  // DMA descriptor: DBGDATA -> 0080h, 672 bytes, trigger 31, destination +1.
  h.WriteXdata(0x0070, {0x62, 0x60, 0x00, 0x80, 0x02, 0xA0, 0x1F, 0x12});
  std::vector<uint8_t> data = Pattern(256, 9);
  data[1] = 0xAA;  // over 0x55: 0x00
  uint32_t word = addr / 4;
  std::vector<uint8_t> block{static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word), 64};
  block.insert(block.end(), data.begin(), data.end());
  BurstBlock(h, block);
  EXPECT_EQ(h.ReadXdata(0x0080, 4), (std::vector<uint8_t>{block[0], block[1], 64, data[0]}));
  EXPECT_FALSE(b.chip.Dma().Armed());
  SelectBankForRun(h, true, 1);  // CODE 8000h: bank of the run address, RAM mapped
  h.RunFrom(0x8000);
  ASSERT_TRUE(h.WaitHalted(100000));
  for (size_t i = 0; i < data.size(); ++i) EXPECT_EQ(flash[addr + i], i == 1 ? 0x00 : data[i]) << i;
  EXPECT_EQ(flash[addr + 256], 0xFF);
  EXPECT_EQ(b.chip.FlashCtl().wordsWritten, 64u);
  EXPECT_TRUE(b.chip.Breaches().empty());
}

TEST(RamRoutines, WriteNewerIntoALockedPageAborts) {
  Bench b("CC2530F64");
  DebugHost& h = b.host;
  auto& flash = b.chip.Flash().main;
  flash[0xFFF0] = 0xFE;  // lock bit of page 0: write-protected
  h.WriteXdata(0x0000, Routine(kWriteRoutineNewer));
  h.WriteXdata(0x0080, {0x00, 0x10, 1, 0x12, 0x34, 0x56, 0x78});
  SelectBankForRun(h, true, 1);
  h.RunFrom(0x8000);
  ASSERT_TRUE(h.WaitHalted(100000));
  EXPECT_EQ(flash[0x40], 0xFF);
  EXPECT_EQ(b.chip.FlashCtl().wordsWritten, 0u);
}

// Runs the clock routine as the programmer measures: the count over
// 5050 us less the count over 50 us.
int MeasureClockKhz(Bench& b, uint16_t load, uint16_t run) {
  DebugHost& h = b.host;
  h.Cmd({0x44});
  h.WriteXdata(load, Routine(kClockCountRoutine));
  auto count = [&](uint64_t us) {
    SelectBankForRun(h, b.chip.Newer(), run >> 15);
    h.RunFrom(run);
    h.Wait(us);
    h.Cmd({0x44});  // HALT
    uint8_t lo = h.Instr({0xE5, 0x82});
    uint8_t hi = h.Instr({0xE5, 0x83});
    return hi << 8 | lo;
  };
  int c1 = count(5050);
  int c2 = count(50);
  return 4 * (c1 - c2);
}

TEST(RamRoutines, ClockCountMeasuresTheSystemClock) {
  Bench older("CC2430F64");
  EXPECT_NEAR(MeasureClockKhz(older, 0xF000, 0xF000), 16000, 40);
  Bench newer("CC2530F128");
  EXPECT_NEAR(MeasureClockKhz(newer, 0x0000, 0x8000), 16000, 40);
  Bench cc1110("CC1110F32");
  EXPECT_NEAR(MeasureClockKhz(cc1110, 0xF000, 0xF000), 13000, 40);
}

// 24-bit sums of the 16-bit little-endian words of `blocks` blocks of
// `bytes` each.
std::vector<uint32_t> HostSums(const std::vector<uint8_t>& flash, uint32_t addr, int bytes,
                               int blocks) {
  std::vector<uint32_t> sums;
  for (int k = 0; k < blocks; ++k) {
    uint32_t s = 0;
    for (int i = 0; i < bytes; i += 2) {
      uint32_t a = addr + k * bytes + i;
      s += flash[a] | flash[a + 1] << 8;
    }
    sums.push_back(s & 0xFFFFFF);
  }
  return sums;
}

std::vector<uint32_t> ChipSums(DebugHost& h, int blocks) {
  std::vector<uint8_t> raw = h.ReadIdata(0x20, blocks * 3);
  std::vector<uint32_t> sums;
  for (int k = 0; k < blocks; ++k)
    sums.push_back(raw[3 * k] | raw[3 * k + 1] << 8 | raw[3 * k + 2] << 16);
  return sums;
}

TEST(RamRoutines, BlockSumsOlderSumABankOnACc2430) {
  Bench b("CC2430F128");
  DebugHost& h = b.host;
  auto& flash = b.chip.Flash().main;
  const uint32_t addr = 0x10000;  // bank 2
  std::vector<uint8_t> p = Pattern(32 * 128 - 256, 3);
  std::copy(p.begin(), p.end(), flash.begin() + addr);  // the last two blocks stay erased
  h.WriteXdata(0xF000, Routine(kBlockSumRoutineOlder));
  uint8_t bank = static_cast<uint8_t>((((addr >> 15) << 4) + 1) | 0x40);
  h.WriteXdata(0xF080, {bank, 0x80, 0x00, 64, 32});
  SelectBankForRun(h, false, 0);
  h.RunFrom(0xF000);
  ASSERT_TRUE(h.WaitHalted(100000));
  std::vector<uint32_t> sums = ChipSums(h, 32);
  EXPECT_EQ(sums, HostSums(flash, addr, 128, 32));
  EXPECT_EQ(sums[31], 64u * 0xFFFF);
}

TEST(RamRoutines, BlockSumsNewerSumABankOnACc2530) {
  Bench b("CC2530F256");
  DebugHost& h = b.host;
  auto& flash = b.chip.Flash().main;
  const uint32_t addr = 0x38000 + 0x1000;  // bank 7, CPU address 9000h
  std::vector<uint8_t> p = Pattern(32 * 128, 11);
  std::copy(p.begin(), p.end(), flash.begin() + addr);
  h.WriteXdata(0x0000, Routine(kBlockSumRoutineNewer));
  h.WriteXdata(0x0080, {static_cast<uint8_t>((addr >> 15) | 8), 0x90, 0x00, 64, 16});
  SelectBankForRun(h, true, 1);
  h.RunFrom(0x8000);
  ASSERT_TRUE(h.WaitHalted(100000));
  // CODE 9000h lies in the RAM window while the routine runs: the sums are
  // those of RAM, as on silicon.
  std::vector<uint8_t> ram(b.chip.Sram().begin() + 0x1000, b.chip.Sram().begin() + 0x1800);
  EXPECT_EQ(ChipSums(h, 16), HostSums(ram, 0, 128, 16));
  EXPECT_NE(ChipSums(h, 16), HostSums(flash, addr, 128, 16));
  // Above the window the flash itself is summed.
  h.WriteXdata(0x0080, {static_cast<uint8_t>((0x38000 >> 15) | 8), 0xA0, 0x00, 64, 32});
  SelectBankForRun(h, true, 1);
  h.RunFrom(0x8000);
  ASSERT_TRUE(h.WaitHalted(100000));
  EXPECT_EQ(ChipSums(h, 32), HostSums(flash, 0x38000 + 0x2000, 128, 32));
}

}  // namespace
}  // namespace sim::cc
