// Mass erase and flash programming through the target's RAM routine, the
// clock measurement and the flash timing.
#include <cstring>
#include <random>
#include <vector>

#include "debuglib/tests/hil_fixture.h"

namespace {

class HilFlash : public HilBench {
 protected:
  // Puts the chip on a model 4 adapter, loads the library and identifies. The adapter has to exist
  // before the library looks for one, so this comes first in a test; an empty name lets the chip's
  // own record apply.
  void Open(const char* chip, const sim::cc::ChipFaults& faults = {}, const char* name = "") {
    AddTarget({.chip = chip, .model = 4}, faults);
    LoadLibrary();
    OpenAndIdentify(name);
  }
  // The simulated chip's own flash array, so a test can fill or check it without going through the
  // library.
  std::vector<uint8_t>& Flash() { return Chip()->Flash().main; }
  int Transfers() { return bench_->adapter(0).counters().transfersOut; }
  std::vector<char> ReadCode(int addr, int n) {
    std::vector<char> b(static_cast<size_t>(n));
    EXPECT_EQ(hil_.F_read_flash_memory(addr, b.data(), n), 1);
    return b;
  }
};

struct EraseCase {
  const char* chip;
  double slowdown;
  int result;
};

class Erase : public HilFlash, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(Erase, WaitsForTheChipToReportTheEnd) {
  sim::cc::ChipFaults faults;
  faults.eraseSlowdown = GetParam().slowdown;
  Open(GetParam().chip, faults);
  // Filled with zeros first, so the 0xFF found afterwards can only come from the erase.
  std::fill(Flash().begin(), Flash().end(), 0x00);
  EXPECT_EQ(hil_.F_erase_mass_memory(), GetParam().result);
  // When the end was not seen within the polls, nothing is promised about the contents.
  if (GetParam().result != 1) return;
  for (int addr : {0, 0x1000, static_cast<int>(Flash().size()) - 64}) {
    for (char c : ReadCode(addr, 64)) EXPECT_EQ(static_cast<uint8_t>(c), 0xFF) << addr;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Erase,
    ::testing::Values(EraseCase{"CC2530F256", 1.0, 1}, EraseCase{"CC2530F256", 8.0, 1},
                      EraseCase{"CC2430F128", 1.0, 1}, EraseCase{"CC2510F32", 1.0, 1},
                      // 30 polls of 12 ms, each with its status read, watch
                      // for over 400 ms: twice the slowest erase of the
                      // table (CC2430/CC2431, 200 ms), as the bench's
                      // slow-erase fault of 2 makes it, still ends within
                      // them; 2.5 times does not.
                      EraseCase{"CC2431F128", 1.0, 1}, EraseCase{"CC2430F128", 2.0, 1},
                      EraseCase{"CC2530F256", 20.0, 1}, EraseCase{"CC2430F128", 2.5, 0},
                      EraseCase{"CC2530F256", 25.0, 0},
                      EraseCase{"CC2530F256", 1000.0, 0}, EraseCase{"CC2430F128", 1000.0, 0}));

struct WriteCase {
  const char* chip;
  int addr;
  int n;
};

class Write : public HilFlash, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(Write, ProgramsExactlyTheBytesGiven) {
  const WriteCase& c = GetParam();
  Open(c.chip);
  ASSERT_EQ(hil_.F_erase_mass_memory(), 1);
  // The seed depends only on the case, so a failing run repeats with the same data.
  std::mt19937 random(static_cast<uint32_t>(c.addr + c.n));
  std::vector<char> data(static_cast<size_t>(c.n));
  for (char& b : data) b = static_cast<char>(random());
  ASSERT_EQ(hil_.F_write_flash_memory(c.addr, data.data(), c.n), 1);
  EXPECT_EQ(ReadCode(c.addr, c.n), data);
  // Walks the whole flash, not just the range: bytes that pad a partial word or chunk must leave
  // their neighbours at 0xFF. Stops at the first difference to keep the output short.
  for (int a = 0; a < static_cast<int>(Flash().size()); ++a) {
    const bool inside = a >= c.addr && a < c.addr + c.n;
    const uint8_t want = inside ? static_cast<uint8_t>(data[a - c.addr]) : 0xFF;
    if (Flash()[a] != want) {
      ADD_FAILURE() << "flash " << a << " holds " << int{Flash()[a]};
      break;
    }
  }
}

// The ranges sit on awkward edges. 0x1001 is one odd byte within a 2-byte word; 0x17FFE plus 9
// crosses 0x18000 and 0x7FF5 plus 40 crosses 0x8000, both 32 KB bank limits; 0x3FF01 plus 255 ends
// exactly on the last byte, 0x3FFFF.
INSTANTIATE_TEST_SUITE_P(
    Table, Write,
    ::testing::Values(WriteCase{"CC2510F32", 0x1001, 1}, WriteCase{"CC2510F32", 0x0003, 301},
                      WriteCase{"CC2430F128", 0x0000, 300}, WriteCase{"CC2430F128", 0x17FFE, 9},
                      WriteCase{"CC2530F256", 0x0000, 300}, WriteCase{"CC2530F256", 0x7FF5, 40},
                      WriteCase{"CC2530F256", 0x3FF01, 255}));

TEST_F(HilFlash, AllFfDataSendsNothingAndARangePastTheEndIsRefused) {
  Open("CC2530F256");
  // -1 is 0xFF as a byte, the value erased flash already holds, so there is nothing to program.
  const char blank[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  ASSERT_EQ(hil_.F_write_flash_memory(0x100, blank, 8), 1);  // loads the routine
  int before = Transfers();
  EXPECT_EQ(hil_.F_write_flash_memory(0x200, blank, 8), 1);
  EXPECT_EQ(Transfers(), before);
  char data[16] = {};
  // The last byte would be 0x40007, past 0x3FFFF. The whole range is refused, including the 8
  // bytes that would fit.
  EXPECT_EQ(hil_.F_write_flash_memory(0x3FFF8, data, 16), 16);
  EXPECT_EQ(Transfers(), before);
}

TEST_F(HilFlash, AnXdataWriteMakesTheNextFlashWriteLoadTheRoutineAgain) {
  Open("CC2430F128");
  ASSERT_EQ(hil_.F_erase_mass_memory(), 1);
  const char first[4] = {1, 2, 3, 4};
  ASSERT_EQ(hil_.F_write_flash_memory(0x100, first, 4), 1);
  // The debugger overwrites the routine's RAM.
  std::vector<char> junk(64, 0x00);
  // 0xF000 is the load address that Hil_Apply_Map sets for a map without banks, so this write
  // destroys the routine loaded by the first flash write.
  ASSERT_EQ(hil_.F_write_xdata_memory(0xF000, junk.data(), 64), 1);
  const char second[4] = {5, 6, 7, 8};
  ASSERT_EQ(hil_.F_write_flash_memory(0x200, second, 4), 1);
  // A result of 1 says only that the data was sent and the CPU halted again; reading back shows
  // that the routine really ran.
  EXPECT_EQ(ReadCode(0x200, 4), std::vector<char>(second, second + 4));
}

// The expected timing scales as 21 per 16000 kHz: 32000 gives 42, and 13000 gives 17.06, kept as
// 17.
struct TimingCase {
  uint32_t clockKhz;
  int fwt;
};

class FlashTiming : public HilFlash, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(FlashTiming, FollowsTheMeasuredClockOnOlderChips) {
  sim::cc::ChipFaults faults;
  faults.clockKhz = GetParam().clockKhz;
  Open("CC2430F128", faults);
  ASSERT_EQ(hil_.F_erase_mass_memory(), 1);
  const char data[4] = {1, 2, 3, 4};
  ASSERT_EQ(hil_.F_write_flash_memory(0x100, data, 4), 1);
  // Taken from the simulated flash controller, because no export reports the timing.
  EXPECT_EQ(Chip()->FlashCtl().fwt, GetParam().fwt);
}

INSTANTIATE_TEST_SUITE_P(Table, FlashTiming,
                         ::testing::Values(TimingCase{32000, 42}, TimingCase{16000, 21},
                                           TimingCase{13000, 17},
                                           // Out of range: taken as 16 MHz.
                                           TimingCase{9000, 21}, TimingCase{40000, 21}));

TEST_F(HilFlash, AWriteToAnUnpoweredTargetFails) {
  Open("CC2530F256");
  ASSERT_EQ(hil_.F_erase_mass_memory(), 1);
  // The supply is lost only after the erase has succeeded, so the failure belongs to the write
  // alone.
  bench_->adapter(0).Part<sim::TargetPort>().unpowered = true;
  checkBreaches_ = false;
  const char data[4] = {1, 2, 3, 4};
  EXPECT_EQ(hil_.F_write_flash_memory(0x100, data, 4), 0);
}

// A name that is not the chip's: the chip's own record is applied, so the
// download and the breakpoints use the chip's memory map.
TEST_F(HilFlash, ANamedRecordOfAnotherChipStillProgramsTheChipFound) {
  AddTarget({.chip = "CC2530F256", .model = 6});
  LoadLibrary();
  const TargetDeviceInfo info = OpenAndIdentify("CC2510F32");
  // Without the 0x10 bit: a chip was identified, but not the one named.
  EXPECT_EQ(info.status, 0x01);
  EXPECT_EQ(info.flashEnd, 0x3FFFFu);
  ASSERT_EQ(hil_.F_erase_mass_memory(), 1);
  std::vector<char> data(600);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13 + 1);
  // Starts on an odd address in bank 5 (0x28001 / 0x8000 = 5), far beyond the 32 KB of the named
  // CC2510F32, so it works only with the found chip's map.
  ASSERT_EQ(hil_.F_write_flash_memory(0x28001, data.data(), 600), 1);
  EXPECT_EQ(ReadCode(0x28001, 600), data);
  HwBreakpointSlot bps[4] = {};
  // Bank 5 at code address 0x8123 is flash byte 0x28123, inside the range just programmed. The
  // other rows stay zero and so disabled, and row 1 must land in hardware breakpoint 1.
  bps[1] = {1, 5, {}, 0x8123};
  ASSERT_EQ(hil_.F_SetHwBreakpoint(bps), 1);
  EXPECT_EQ(Chip()->Cpu().Breakpoints()[1].bank, 5);
  EXPECT_TRUE(Chip()->Cpu().Breakpoints()[1].enabled);
}

// Debug-mode entry keeps the map of the last identification; before any,
// it takes the defaults (2-byte words, 8 KB, not banked), which fit a
// CC2510 and never apply the SPI record.
TEST_F(HilFlash, DebugEntryKeepsTheIdentifiedMapAndUsesTheDefaultsBeforeAny) {
  Open("CC2530F256");
  ASSERT_EQ(hil_.F_CPU_debug_init(), 1);
  ASSERT_EQ(hil_.F_erase_mass_memory(), 1);
  const char data[5] = {9, 8, 7, 6, 5};
  // The default map ends at 0x1FFF and would refuse 0x30003 with 16, so success shows that entry
  // kept the identified map.
  ASSERT_EQ(hil_.F_write_flash_memory(0x30003, data, 5), 1);
  EXPECT_EQ(ReadCode(0x30003, 5), std::vector<char>(data, data + 5));
}

TEST_F(HilFlash, WithoutAnIdentifiedChipTheDefaultMapIsUsed) {
  // A chip answering an ID the table does not hold is not identified.
  sim::cc::ChipFaults faults;
  faults.chipIdOverride = 0x42;
  AddTarget({.chip = "CC2510F32", .model = 4}, faults);
  LoadLibrary();
  OpenAndIdentify("", 0);
  ASSERT_EQ(hil_.F_CPU_debug_init(), 1);
  ASSERT_EQ(hil_.F_erase_mass_memory(), 1);
  const char data[3] = {1, 2, 3};
  // The last byte is 0x1FFF, exactly the default flashEnd of 8191; one address further on, the
  // same three bytes would reach 0x2000.
  ASSERT_EQ(hil_.F_write_flash_memory(0x1FFD, data, 3), 1);
  EXPECT_EQ(hil_.F_write_flash_memory(0x1FFE, data, 3), 16);  // past 8 KB
  EXPECT_EQ(ReadCode(0x1FFD, 3), std::vector<char>(data, data + 3));
}

}  // namespace
