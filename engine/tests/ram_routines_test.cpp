// The RAM routines run on the bench's 8051 core: each does what the engine
// relies on and ends at the halt instruction.
#include "engine/ccdebug/ram_routines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/core/cpu8051.h"

namespace {

using sim::core::Cpu8051;
using sim::core::FlatBus;
using sim::core::Stop;

// Takes two digits a byte; an empty string gives no bytes, and an odd last digit would be dropped.
// Text std::stoi cannot parse as hex throws, which fails the test.
std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The length N is deduced from the array type, so a comparison covers an image's whole length as
// well as its bytes.
template <size_t N>
std::vector<uint8_t> Bytes(const uint8_t (&routine)[N]) {
  return std::vector<uint8_t>(routine, routine + N);
}

// The images as the chips' flash-programming notes give them.
TEST(RamRoutines, BytesAreTheGivenImages) {
  EXPECT_EQ(Bytes(kWriteRoutineW2),
            Hex("c2afe5ae20e7fb7820e6f5ad08e6f5ac08e6f90875ae02e6f5af08e6f5af08e5ae20e6fbd9f175ae"
                "00a500"));
  EXPECT_EQ(Bytes(kWriteRoutineW4),
            Hex("c2afe5ae20e7fb7820e6f5ad08e6f5ac08e6f90875ae02e6f5af08e6f5af08e6f5af08e6f5af08e5"
                "ae20e6fbd9e975ae00a500"));
  EXPECT_EQ(Bytes(kWriteRoutineNewer),
            Hex("c2af759200906270e020e7fc900080e0906272f0900081e0906271f0900082e0f99062707402f090"
                "0083759200e0f520a3e0f521a3e0f522a3e0f523a3759201906273e520f0e521f0e522f0e523f090"
                "6270e020e6fcd9d27400f0a500"));
  EXPECT_EQ(Bytes(kClockCountRoutine),
            Hex("c2af75920090000000000000000000000000000000000000a380eda500"));
  EXPECT_EQ(Bytes(kBlockSumRoutineOlder),
            Hex("c2af75920090f080e0f5c7a3e0f585a3e0f584a3e0fea3e0ff7820759201e4f9fafb759201eefce4"
                "9329f9e43afae43bfba3e4932afae43bfba3dcebe9f608eaf608ebf608dfd7a500"));
  EXPECT_EQ(Bytes(kBlockSumRoutineNewer),
            Hex("c2af759200900080e0f5c7f59fa3e0f585a3e0f584a3e0fea3e0ff7820759201e4f9fafb759201ee"
                "fce49329f9e43afae43bfba3e4932afae43bfba3dcebe9f608eaf608ebf608dfd7a500"));
}

// A bus whose XDATA flash-controller registers record what the newer write
// routine feeds them.
class NewerFlashBus : public sim::core::Bus8051 {
 public:
  uint8_t ReadCode(uint16_t addr) override { return flat.code[addr]; }
  uint8_t ReadXdata(uint16_t addr) override {
    // The register reads back the last value written, so no busy time is simulated.
    if (addr == 0x6270) return fctl;
    return flat.xdata[addr];
  }
  void WriteXdata(uint16_t addr, uint8_t value) override {
    if (addr == 0x6270) {
      fctl = value;
      fctlWrites.push_back(value);
    } else if (addr == 0x6273) {
      // Every data byte goes to this one address, so they are appended in order; storing them in
      // xdata would keep only the last.
      fwdata.push_back(value);
    } else {
      // The address registers 0x6271 and 0x6272 land here as plain memory, where the test reads
      // them after the run.
      flat.xdata[addr] = value;
    }
  }
  FlatBus flat;
  uint8_t fctl = 0;
  std::vector<uint8_t> fctlWrites;
  std::vector<uint8_t> fwdata;
};

// SetPc comes after Reset, since a reset sends an 8051 to address 0. The cycle limit makes a
// routine that never halts return another stop reason instead of hanging the test.
Stop RunAt(Cpu8051& cpu, uint16_t pc) {
  cpu.Reset();
  cpu.SetPc(pc);
  return cpu.Run(1000000);
}

TEST(RamRoutines, OlderWriteRoutinesFeedEveryWordToTheController) {
  // w is the bytes in a flash word, and picks the routine to load.
  for (int w : {2, 4}) {
    SCOPED_TRACE(w);
    FlatBus bus;
    const std::vector<uint8_t> routine = w == 2 ? Bytes(kWriteRoutineW2) : Bytes(kWriteRoutineW4);
    std::copy(routine.begin(), routine.end(), bus.code.begin() + 0xF000);
    Cpu8051 cpu(bus);
    std::vector<uint8_t> fwdata;
    std::vector<uint8_t> fctl;
    // Reads always give 0, so a wait for a status bit to clear ends at once; only the writes are
    // recorded.
    cpu.SetSfrHook(0xAE, {[] { return uint8_t{0}; }, [&](uint8_t v) { fctl.push_back(v); }});
    cpu.SetSfrHook(0xAF, {nullptr, [&](uint8_t v) { fwdata.push_back(v); }});
    cpu.Reset();
    // The parameters go in after the reset, so it cannot disturb them: address high, address low,
    // word count, then the data from 0x23.
    cpu.Idata(0x20) = 0x12;
    cpu.Idata(0x21) = 0x34;
    cpu.Idata(0x22) = 3;  // words
    // With w = 4 this fills 0x23 to 0x2E with 0xA0 to 0xAB.
    for (int i = 0; i < 3 * w; ++i) cpu.Idata(0x23 + i) = static_cast<uint8_t>(0xA0 + i);
    cpu.SetPc(0xF000);
    ASSERT_EQ(cpu.Run(100000), Stop::kTrap);
    EXPECT_EQ(cpu.ReadSfr(0xAD), 0x12);
    EXPECT_EQ(cpu.ReadSfr(0xAC), 0x34);
    EXPECT_EQ(fctl, (std::vector<uint8_t>{0x02, 0x00}));
    // An assertion, because the loop below indexes fwdata up to this size.
    ASSERT_EQ(fwdata.size(), static_cast<size_t>(3 * w));
    for (int i = 0; i < 3 * w; ++i) EXPECT_EQ(fwdata[i], 0xA0 + i);
  }
}

TEST(RamRoutines, NewerWriteRoutineFeedsWordsFromXdata) {
  NewerFlashBus bus;
  std::copy(std::begin(kWriteRoutineNewer), std::end(kWriteRoutineNewer),
            bus.flat.code.begin() + 0x8000);
  // The same order as the older routines' parameters, but in XDATA from 0x80: address 0x0FE0, the
  // count, then the data from 0x83.
  bus.flat.xdata[0x80] = 0x0F;
  bus.flat.xdata[0x81] = 0xE0;
  bus.flat.xdata[0x82] = 2;  // words of 4 bytes
  for (int i = 0; i < 8; ++i) bus.flat.xdata[0x83 + i] = static_cast<uint8_t>(0x10 * i + 1);
  Cpu8051 cpu(bus);
  ASSERT_EQ(RunAt(cpu, 0x8000), Stop::kTrap);
  EXPECT_EQ(bus.flat.xdata[0x6272], 0x0F);  // FADDRH
  EXPECT_EQ(bus.flat.xdata[0x6271], 0xE0);  // FADDRL
  EXPECT_EQ(bus.fctlWrites, (std::vector<uint8_t>{0x02, 0x00}));
  ASSERT_EQ(bus.fwdata.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bus.fwdata[i], 0x10 * i + 1);
}

TEST(RamRoutines, BlockSumsAreWordSumsOfCode) {
  for (bool newer : {false, true}) {
    SCOPED_TRACE(newer);
    FlatBus bus;
    // The newer routine runs at 0x8000 but finds its parameters from XDATA 0x0000 up; the older
    // one uses 0xF000 for both. Either way they sit 0x80 above the load address.
    const uint16_t load = newer ? 0x0000 : 0xF000;
    const uint16_t run = newer ? 0x8000 : 0xF000;
    const std::vector<uint8_t> routine =
        newer ? Bytes(kBlockSumRoutineNewer) : Bytes(kBlockSumRoutineOlder);
    std::copy(routine.begin(), routine.end(), bus.code.begin() + run);
    for (int i = 0; i < 3 * 256; ++i) bus.code[0x1000 + i] = static_cast<uint8_t>(i * 7 + 3);
    // After the pattern fill, so that block 1 has the largest possible sum and carries into the
    // third byte.
    std::fill(bus.code.begin() + 0x1100, bus.code.begin() + 0x1200, 0xFF);
    // In order: the value expected in SFR 0xC7, the start address 0x1000 high byte first, the
    // words in a block and the number of blocks.
    const uint8_t params[5] = {0x49, 0x10, 0x00, 128, 3};  // 3 blocks of 256 bytes
    std::memcpy(bus.xdata.data() + load + 0x80, params, 5);
    Cpu8051 cpu(bus);
    ASSERT_EQ(RunAt(cpu, run), Stop::kTrap);
    EXPECT_EQ(cpu.ReadSfr(0xC7), 0x49);
    if (newer) {
      EXPECT_EQ(cpu.ReadSfr(0x9F), 0x49);
    }
    for (int b = 0; b < 3; ++b) {
      uint32_t expected = 0;
      // Words are little-endian: block 0 starts 0x03, 0x0A, which adds 0x0A03.
      for (int i = 0; i < 256; i += 2)
        expected += bus.code[0x1000 + 256 * b + i] | (bus.code[0x1000 + 256 * b + i + 1] << 8);
      // Each sum takes three bytes of internal RAM, low byte first, so block 2 is at 0x26 to 0x28.
      const uint32_t got = cpu.Idata(0x20 + 3 * b) | (cpu.Idata(0x21 + 3 * b) << 8) |
                           (cpu.Idata(0x22 + 3 * b) << 16);
      EXPECT_EQ(got, expected) << "block " << b;
    }
    EXPECT_EQ(cpu.Idata(0x23), 0x80);  // all 0xFF: 128 * 0xFFFF = 0x7FFF80
    EXPECT_EQ(cpu.Idata(0x24), 0xFF);
    EXPECT_EQ(cpu.Idata(0x25), 0x7F);
  }
}

TEST(RamRoutines, ClockCountAdvancesOnceEveryTwentyCycles) {
  FlatBus bus;
  std::copy(std::begin(kClockCountRoutine), std::end(kClockCountRoutine),
            bus.code.begin() + 0xF000);
  Cpu8051 cpu(bus);
  cpu.Reset();
  cpu.SetPc(0xF000);
  // This routine is still counting when the cycle budget ends, hence kCycles and not kTrap. The 10
  // extra cycles are half a count.
  ASSERT_EQ(cpu.Run(20 * 1000 + 10), Stop::kCycles);
  // The count is in DPTR, low byte at 0x82. It would wrap after 65536 counts, far beyond this run.
  const uint16_t count = cpu.ReadSfr(0x82) | (cpu.ReadSfr(0x83) << 8);
  EXPECT_NEAR(count, 1000, 1);
}

}  // namespace
