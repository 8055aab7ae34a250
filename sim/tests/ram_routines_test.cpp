// The flash routines that the programmer loads into a CC chip's RAM, run
// on the modelled chips the way the programmer runs them: loaded through
// the debug interface, given their parameters, started with a bank
// selection, LJMP and RESUME, and waited for until they halt on 0xA5.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/cc/chip.h"
#include "sim/cc/figures.h"
#include "sim/tests/cc_debug_host.h"

namespace sim::cc {
namespace {

using testing::DebugHost;

// Write routine, W = 2 (loaded at XDATA F000, run at CODE F000).
const std::vector<uint8_t> kWriteW2 = {
    0xC2, 0xAF,        // F000  CLR EA
    0xE5, 0xAE,        // F002  MOV A,FCTL
    0x20, 0xE7, 0xFB,  // F004  JB ACC.7,F002h
    0x78, 0x20,        // F007  MOV R0,#20h
    0xE6,              // F009  MOV A,@R0
    0xF5, 0xAD,        // F00A  MOV FADDRH,A
    0x08,              // F00C  INC R0
    0xE6,              // F00D  MOV A,@R0
    0xF5, 0xAC,        // F00E  MOV FADDRL,A
    0x08,              // F010  INC R0
    0xE6,              // F011  MOV A,@R0
    0xF9,              // F012  MOV R1,A
    0x08,              // F013  INC R0
    0x75, 0xAE, 0x02,  // F014  MOV FCTL,#02h
    0xE6,              // F017  MOV A,@R0
    0xF5, 0xAF,        // F018  MOV FWDATA,A
    0x08,              // F01A  INC R0
    0xE6,              // F01B  MOV A,@R0
    0xF5, 0xAF,        // F01C  MOV FWDATA,A
    0x08,              // F01E  INC R0
    0xE5, 0xAE,        // F01F  MOV A,FCTL
    0x20, 0xE6, 0xFB,  // F021  JB ACC.6,F01Fh
    0xD9, 0xF1,        // F024  DJNZ R1,F017h
    0x75, 0xAE, 0x00,  // F026  MOV FCTL,#00h
    0xA5,              // F029  TRAP
    0x00,              // F02A  NOP
};

// Write routine, W = 4, older chips (loaded at XDATA F000, run at CODE F000).
const std::vector<uint8_t> kWriteW4 = {
    0xC2, 0xAF,        // F000  CLR EA
    0xE5, 0xAE,        // F002  MOV A,FCTL
    0x20, 0xE7, 0xFB,  // F004  JB ACC.7,F002h
    0x78, 0x20,        // F007  MOV R0,#20h
    0xE6,              // F009  MOV A,@R0
    0xF5, 0xAD,        // F00A  MOV FADDRH,A
    0x08,              // F00C  INC R0
    0xE6,              // F00D  MOV A,@R0
    0xF5, 0xAC,        // F00E  MOV FADDRL,A
    0x08,              // F010  INC R0
    0xE6,              // F011  MOV A,@R0
    0xF9,              // F012  MOV R1,A
    0x08,              // F013  INC R0
    0x75, 0xAE, 0x02,  // F014  MOV FCTL,#02h
    0xE6,              // F017  MOV A,@R0
    0xF5, 0xAF,        // F018  MOV FWDATA,A
    0x08,              // F01A  INC R0
    0xE6,              // F01B  MOV A,@R0
    0xF5, 0xAF,        // F01C  MOV FWDATA,A
    0x08,              // F01E  INC R0
    0xE6,              // F01F  MOV A,@R0
    0xF5, 0xAF,        // F020  MOV FWDATA,A
    0x08,              // F022  INC R0
    0xE6,              // F023  MOV A,@R0
    0xF5, 0xAF,        // F024  MOV FWDATA,A
    0x08,              // F026  INC R0
    0xE5, 0xAE,        // F027  MOV A,FCTL
    0x20, 0xE6, 0xFB,  // F029  JB ACC.6,F027h
    0xD9, 0xE9,        // F02C  DJNZ R1,F017h
    0x75, 0xAE, 0x00,  // F02E  MOV FCTL,#00h
    0xA5,              // F031  TRAP
    0x00,              // F032  NOP
};

// Write routine, newer chips (loaded at XDATA 0000, run at CODE 8000).
const std::vector<uint8_t> kWriteNewer = {
    0xC2, 0xAF,        // 8000  CLR EA
    0x75, 0x92, 0x00,  // 8002  MOV DPS,#00h
    0x90, 0x62, 0x70,  // 8005  MOV DPTR,#6270h
    0xE0,              // 8008  MOVX A,@DPTR
    0x20, 0xE7, 0xFC,  // 8009  JB ACC.7,8008h
    0x90, 0x00, 0x80,  // 800C  MOV DPTR,#0080h
    0xE0,              // 800F  MOVX A,@DPTR
    0x90, 0x62, 0x72,  // 8010  MOV DPTR,#6272h
    0xF0,              // 8013  MOVX @DPTR,A
    0x90, 0x00, 0x81,  // 8014  MOV DPTR,#0081h
    0xE0,              // 8017  MOVX A,@DPTR
    0x90, 0x62, 0x71,  // 8018  MOV DPTR,#6271h
    0xF0,              // 801B  MOVX @DPTR,A
    0x90, 0x00, 0x82,  // 801C  MOV DPTR,#0082h
    0xE0,              // 801F  MOVX A,@DPTR
    0xF9,              // 8020  MOV R1,A
    0x90, 0x62, 0x70,  // 8021  MOV DPTR,#6270h
    0x74, 0x02,        // 8024  MOV A,#02h
    0xF0,              // 8026  MOVX @DPTR,A
    0x90, 0x00, 0x83,  // 8027  MOV DPTR,#0083h
    0x75, 0x92, 0x00,  // 802A  MOV DPS,#00h
    0xE0,              // 802D  MOVX A,@DPTR
    0xF5, 0x20,        // 802E  MOV 20h,A
    0xA3,              // 8030  INC DPTR
    0xE0,              // 8031  MOVX A,@DPTR
    0xF5, 0x21,        // 8032  MOV 21h,A
    0xA3,              // 8034  INC DPTR
    0xE0,              // 8035  MOVX A,@DPTR
    0xF5, 0x22,        // 8036  MOV 22h,A
    0xA3,              // 8038  INC DPTR
    0xE0,              // 8039  MOVX A,@DPTR
    0xF5, 0x23,        // 803A  MOV 23h,A
    0xA3,              // 803C  INC DPTR
    0x75, 0x92, 0x01,  // 803D  MOV DPS,#01h
    0x90, 0x62, 0x73,  // 8040  MOV DPTR,#6273h
    0xE5, 0x20,        // 8043  MOV A,20h
    0xF0,              // 8045  MOVX @DPTR,A
    0xE5, 0x21,        // 8046  MOV A,21h
    0xF0,              // 8048  MOVX @DPTR,A
    0xE5, 0x22,        // 8049  MOV A,22h
    0xF0,              // 804B  MOVX @DPTR,A
    0xE5, 0x23,        // 804C  MOV A,23h
    0xF0,              // 804E  MOVX @DPTR,A
    0x90, 0x62, 0x70,  // 804F  MOV DPTR,#6270h
    0xE0,              // 8052  MOVX A,@DPTR
    0x20, 0xE6, 0xFC,  // 8053  JB ACC.6,8052h
    0xD9, 0xD2,        // 8056  DJNZ R1,802Ah
    0x74, 0x00,        // 8058  MOV A,#00h
    0xF0,              // 805A  MOVX @DPTR,A
    0xA5,              // 805B  TRAP
    0x00,              // 805C  NOP
};

// Clock count: DPTR counts loops of 20 machine cycles until halted.
const std::vector<uint8_t> kClockCount = {
    0xC2, 0xAF,        // F000  CLR EA
    0x75, 0x92, 0x00,  // F002  MOV DPS,#00h
    0x90, 0x00, 0x00,  // F005  MOV DPTR,#0000h
    0x00,              // F008  NOP
    0x00,              // F009  NOP
    0x00,              // F00A  NOP
    0x00,              // F00B  NOP
    0x00,              // F00C  NOP
    0x00,              // F00D  NOP
    0x00,              // F00E  NOP
    0x00,              // F00F  NOP
    0x00,              // F010  NOP
    0x00,              // F011  NOP
    0x00,              // F012  NOP
    0x00,              // F013  NOP
    0x00,              // F014  NOP
    0x00,              // F015  NOP
    0x00,              // F016  NOP
    0x00,              // F017  NOP
    0xA3,              // F018  INC DPTR
    0x80, 0xED,        // F019  SJMP F008h
    0xA5,              // F01B  TRAP
    0x00,              // F01C  NOP
};

// Block sums, older chips: parameters at XDATA F080, sums at IDATA 20h.
const std::vector<uint8_t> kSumsOlder = {
    0xC2, 0xAF,        // F000  CLR EA
    0x75, 0x92, 0x00,  // F002  MOV DPS,#00h
    0x90, 0xF0, 0x80,  // F005  MOV DPTR,#F080h
    0xE0,              // F008  MOVX A,@DPTR
    0xF5, 0xC7,        // F009  MOV MEMCTR,A
    0xA3,              // F00B  INC DPTR
    0xE0,              // F00C  MOVX A,@DPTR
    0xF5, 0x85,        // F00D  MOV DPH1,A
    0xA3,              // F00F  INC DPTR
    0xE0,              // F010  MOVX A,@DPTR
    0xF5, 0x84,        // F011  MOV DPL1,A
    0xA3,              // F013  INC DPTR
    0xE0,              // F014  MOVX A,@DPTR
    0xFE,              // F015  MOV R6,A
    0xA3,              // F016  INC DPTR
    0xE0,              // F017  MOVX A,@DPTR
    0xFF,              // F018  MOV R7,A
    0x78, 0x20,        // F019  MOV R0,#20h
    0x75, 0x92, 0x01,  // F01B  MOV DPS,#01h
    0xE4,              // F01E  CLR A
    0xF9,              // F01F  MOV R1,A
    0xFA,              // F020  MOV R2,A
    0xFB,              // F021  MOV R3,A
    0x75, 0x92, 0x01,  // F022  MOV DPS,#01h
    0xEE,              // F025  MOV A,R6
    0xFC,              // F026  MOV R4,A
    0xE4,              // F027  CLR A
    0x93,              // F028  MOVC A,@A+DPTR
    0x29,              // F029  ADD A,R1
    0xF9,              // F02A  MOV R1,A
    0xE4,              // F02B  CLR A
    0x3A,              // F02C  ADDC A,R2
    0xFA,              // F02D  MOV R2,A
    0xE4,              // F02E  CLR A
    0x3B,              // F02F  ADDC A,R3
    0xFB,              // F030  MOV R3,A
    0xA3,              // F031  INC DPTR
    0xE4,              // F032  CLR A
    0x93,              // F033  MOVC A,@A+DPTR
    0x2A,              // F034  ADD A,R2
    0xFA,              // F035  MOV R2,A
    0xE4,              // F036  CLR A
    0x3B,              // F037  ADDC A,R3
    0xFB,              // F038  MOV R3,A
    0xA3,              // F039  INC DPTR
    0xDC, 0xEB,        // F03A  DJNZ R4,F027h
    0xE9,              // F03C  MOV A,R1
    0xF6,              // F03D  MOV @R0,A
    0x08,              // F03E  INC R0
    0xEA,              // F03F  MOV A,R2
    0xF6,              // F040  MOV @R0,A
    0x08,              // F041  INC R0
    0xEB,              // F042  MOV A,R3
    0xF6,              // F043  MOV @R0,A
    0x08,              // F044  INC R0
    0xDF, 0xD7,        // F045  DJNZ R7,F01Eh
    0xA5,              // F047  TRAP
    0x00,              // F048  NOP
};

// Block sums, newer chips: parameters at XDATA 0080, sums at IDATA 20h.
const std::vector<uint8_t> kSumsNewer = {
    0xC2, 0xAF,        // 8000  CLR EA
    0x75, 0x92, 0x00,  // 8002  MOV DPS,#00h
    0x90, 0x00, 0x80,  // 8005  MOV DPTR,#0080h
    0xE0,              // 8008  MOVX A,@DPTR
    0xF5, 0xC7,        // 8009  MOV MEMCTR,A
    0xF5, 0x9F,        // 800B  MOV FMAP,A
    0xA3,              // 800D  INC DPTR
    0xE0,              // 800E  MOVX A,@DPTR
    0xF5, 0x85,        // 800F  MOV DPH1,A
    0xA3,              // 8011  INC DPTR
    0xE0,              // 8012  MOVX A,@DPTR
    0xF5, 0x84,        // 8013  MOV DPL1,A
    0xA3,              // 8015  INC DPTR
    0xE0,              // 8016  MOVX A,@DPTR
    0xFE,              // 8017  MOV R6,A
    0xA3,              // 8018  INC DPTR
    0xE0,              // 8019  MOVX A,@DPTR
    0xFF,              // 801A  MOV R7,A
    0x78, 0x20,        // 801B  MOV R0,#20h
    0x75, 0x92, 0x01,  // 801D  MOV DPS,#01h
    0xE4,              // 8020  CLR A
    0xF9,              // 8021  MOV R1,A
    0xFA,              // 8022  MOV R2,A
    0xFB,              // 8023  MOV R3,A
    0x75, 0x92, 0x01,  // 8024  MOV DPS,#01h
    0xEE,              // 8027  MOV A,R6
    0xFC,              // 8028  MOV R4,A
    0xE4,              // 8029  CLR A
    0x93,              // 802A  MOVC A,@A+DPTR
    0x29,              // 802B  ADD A,R1
    0xF9,              // 802C  MOV R1,A
    0xE4,              // 802D  CLR A
    0x3A,              // 802E  ADDC A,R2
    0xFA,              // 802F  MOV R2,A
    0xE4,              // 8030  CLR A
    0x3B,              // 8031  ADDC A,R3
    0xFB,              // 8032  MOV R3,A
    0xA3,              // 8033  INC DPTR
    0xE4,              // 8034  CLR A
    0x93,              // 8035  MOVC A,@A+DPTR
    0x2A,              // 8036  ADD A,R2
    0xFA,              // 8037  MOV R2,A
    0xE4,              // 8038  CLR A
    0x3B,              // 8039  ADDC A,R3
    0xFB,              // 803A  MOV R3,A
    0xA3,              // 803B  INC DPTR
    0xDC, 0xEB,        // 803C  DJNZ R4,8029h
    0xE9,              // 803E  MOV A,R1
    0xF6,              // 803F  MOV @R0,A
    0x08,              // 8040  INC R0
    0xEA,              // 8041  MOV A,R2
    0xF6,              // 8042  MOV @R0,A
    0x08,              // 8043  INC R0
    0xEB,              // 8044  MOV A,R3
    0xF6,              // 8045  MOV @R0,A
    0x08,              // 8046  INC R0
    0xDF, 0xD7,        // 8047  DJNZ R7,8020h
    0xA5,              // 8049  TRAP
    0x00,              // 804A  NOP
};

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
  RunOlderWrite(b, kWriteW2, 0x1000, data);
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
  RunOlderWrite(b, kWriteW4, addr, data);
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
  h.WriteXdata(0x0000, kWriteNewer);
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
  h.WriteXdata(0x0000, kWriteNewer);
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
  h.WriteXdata(load, kClockCount);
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
  h.WriteXdata(0xF000, kSumsOlder);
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
  h.WriteXdata(0x0000, kSumsNewer);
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
