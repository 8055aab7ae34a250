// Debug commands and memory access by zone: what reaches the chip, what the
// cache answers, and what a failed reply gives.
#include <cstring>
#include <functional>
#include <vector>

#include "debuglib/tests/hil_fixture.h"

namespace {

// Base of the memory tests: one adapter with one chip, brought to debug mode through the library,
// plus access to what the simulated side counted and recorded. Tests compare that record with the
// results the library returned.
class HilMemory : public HilBench {
 protected:
  // The order matters: the target must be on the bench before the library opens it, and the debug
  // init comes after supply and identification.
  void Open(const char* chip, int model = 5) {
    AddTarget({.chip = chip, .model = model});
    LoadLibrary();
    OpenAndIdentify("");
    ASSERT_EQ(hil_.F_CPU_debug_init(), 1);
  }
  // A running total, so tests take it before and after a call; an equal count means that the call
  // sent nothing to the adapter.
  int Transfers() { return bench_->adapter(0).counters().transfersOut; }
  sim::cc::RegisterReads& Reads() { return Chip()->RegisterReadsSeen(); }
  void Lose(const sim::AdapterFaults& faults) { bench_->adapter(0).SetFaults(faults); }
};

// The record is cleared after Open so that it holds this read alone. Comparing the whole list also
// catches a read that fetched a wider block and returned just two bytes of it.
TEST_F(HilMemory, ATwoByteSfrReadMakesTheChipReadOnlyThoseTwo) {
  Open("CC2530F256");
  char b[2] = {};
  Reads().Clear();
  ASSERT_EQ(hil_.F_read_direct_bytes(0x82, b, 2), 1);
  EXPECT_EQ(Reads().sfr, (std::vector<uint8_t>{0x82, 0x83}));
  EXPECT_TRUE(Reads().xdata.empty());
  // Never from a cache: the second read reaches the chip again.
  Reads().Clear();
  ASSERT_EQ(hil_.F_read_direct_bytes(0x82, b, 2), 1);
  EXPECT_EQ(Reads().sfr, (std::vector<uint8_t>{0x82, 0x83}));
}

struct WindowCase {
  const char* chip;
  int addr;
  int n;
};

class RegisterWindow : public HilMemory, public ::testing::WithParamInterface<WindowCase> {};

// Builds the list of registers that the request covers and compares it with the reads the chip
// recorded, so an extra, repeated, missing or reordered register access fails.
TEST_P(RegisterWindow, IsReadExactlyAsAskedEveryTime) {
  const WindowCase& c = GetParam();
  Open(c.chip);
  // Each register of the range once, in order; the memory beside a window
  // is not a register.
  const bool newer = sim::cc::FindChip(c.chip)->generation == sim::cc::Generation::kNewer;
  // For 16 bytes at 0xDEF8 on an older chip, 0xDEF8 to 0xDEFF lie below the window and are left
  // out, so the list holds the eight addresses 0xDF00 to 0xDF07.
  std::vector<uint16_t> expected;
  for (int a = c.addr; a < c.addr + c.n; ++a) {
    const bool reg = newer ? (a >= 0x6000 && a < 0x6400) || (a >= 0x7080 && a < 0x7100)
                           : a >= 0xDF00 && a < 0xE000;
    if (reg) expected.push_back(static_cast<uint16_t>(a));
  }
  std::vector<char> b(static_cast<size_t>(c.n));
  // The second round catches a cached answer: the chip would then record no reads, and the list
  // would be empty instead of as expected.
  for (int round = 0; round < 2; ++round) {
    Reads().Clear();
    ASSERT_EQ(hil_.F_read_xdata_memory(c.addr, b.data(), c.n), 1);
    std::vector<uint16_t> seen = Reads().xdata;
    EXPECT_EQ(seen, expected) << "round " << round;
  }
}

// The ranges touch the window edges: 8 bytes at 0x63F8 end on 0x63FF, the last address before
// 0x6400, and the 0xDEF8 case starts outside its window and runs into it.
INSTANTIATE_TEST_SUITE_P(Table, RegisterWindow,
                         ::testing::Values(WindowCase{"CC2530F256", 0x6270, 4},
                                           WindowCase{"CC2530F256", 0x63F8, 8},
                                           WindowCase{"CC2530F256", 0x70C0, 16},
                                           WindowCase{"CC2430F128", 0xDF00, 16},
                                           WindowCase{"CC2430F128", 0xDEF8, 16}));

struct CacheCase {
  const char* name;
  std::function<int(HilApi&, char*)> read;
  bool cached;  // the second read is answered without traffic
};

class ReadCache : public HilMemory, public ::testing::WithParamInterface<CacheCase> {};

// Runs the same read twice and counts transfers around the second one only. Cached or not, both
// must give the same bytes; the buffers start zeroed and are compared whole, so a write past the
// requested length that differs between the two reads shows as well.
TEST_P(ReadCache, AnswersRepeatedSmallReadsOfMemoryOnly) {
  Open("CC2530F256");
  char first[128] = {};
  char second[128] = {};
  ASSERT_EQ(GetParam().read(hil_, first), 1);
  const int before = Transfers();
  ASSERT_EQ(GetParam().read(hil_, second), 1);
  EXPECT_EQ(Transfers() == before, GetParam().cached);
  EXPECT_EQ(std::memcmp(first, second, sizeof first), 0);
}

// Several cases sit on either side of a limit. 16 bytes at 0x7F70 end at 0x7F7F and are cached,
// while the same length at 0x7F80 is not; 64 code bytes are cached, 65 are not. Direct addresses
// from 0x80 up are SFRs, which must be read afresh.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadCache,
    ::testing::Values(
        CacheCase{"xdata16",
                  [](HilApi& h, char* b) { return h.F_read_xdata_memory(0x0100, b, 16); }, true},
        CacheCase{"xdataBankEnd",
                  [](HilApi& h, char* b) { return h.F_read_xdata_memory(0x7F70, b, 16); }, true},
        CacheCase{"xdataPastCache",
                  [](HilApi& h, char* b) { return h.F_read_xdata_memory(0x7F80, b, 16); }, false},
        CacheCase{"xdataOneByte",
                  [](HilApi& h, char* b) { return h.F_read_xdata_memory(0x0100, b, 1); }, false},
        CacheCase{"idataTop", [](HilApi& h, char* b) { return h.F_read_idirect_bytes(0xFC, b, 4); },
                  true},
        CacheCase{"directLow", [](HilApi& h, char* b) { return h.F_read_direct_bytes(0x10, b, 8); },
                  true},
        CacheCase{"sfr", [](HilApi& h, char* b) { return h.F_read_direct_bytes(0x90, b, 8); },
                  false},
        CacheCase{"code", [](HilApi& h, char* b) { return h.F_read_flash_memory(0x12345, b, 64); },
                  true},
        CacheCase{"codeLarge",
                  [](HilApi& h, char* b) { return h.F_read_flash_memory(0x100, b, 65); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each call breaks one limit and must be refused before anything is sent. 10 bytes from 250 would
// end past 255, 9 from 0xF8 past 0xFF, and 9 from 0xFFF8 past 0xFFFF. The others give a negative
// address, a zero length, or an instruction of 4 or 0 bytes, where an 8051 instruction has 1 to 3.
TEST_F(HilMemory, RangeChecksFailWithoutTraffic) {
  Open("CC2530F256");
  char b[16] = {};
  const int before = Transfers();
  EXPECT_EQ(hil_.F_read_idirect_bytes(250, b, 10), 0);
  EXPECT_EQ(hil_.F_read_direct_bytes(0xF8, b, 9), 0);
  EXPECT_EQ(hil_.F_read_xdata_memory(0xFFF8, b, 9), 0);
  EXPECT_EQ(hil_.F_read_xdata_memory(-1, b, 2), 0);
  EXPECT_EQ(hil_.F_read_flash_memory(0x100, b, 0), 0);
  EXPECT_EQ(hil_.F_write_idirect_bytes(250, b, 10), 0);
  EXPECT_EQ(hil_.F_CPU_debug_instr(4, b, 0, 0, 0), 0);
  EXPECT_EQ(hil_.F_StepReplace(0, 0, 0, 0), 0);
  EXPECT_EQ(Transfers(), before);
}

struct ChangeCase {
  const char* name;
  std::function<int(HilApi&)> change;
};

class StateChange : public HilMemory, public ::testing::WithParamInterface<ChangeCase> {};

// Fills the cache, makes one call that may alter the target, then repeats the read, which must
// cause traffic again.
TEST_P(StateChange, TheNextReadReachesTheTarget) {
  Open("CC2430F128");
  char b[16] = {};
  ASSERT_EQ(hil_.F_read_xdata_memory(0xE100, b, 16), 1);
  ASSERT_EQ(hil_.F_read_xdata_memory(0xE100, b, 16), 1);  // from the cache
  ASSERT_EQ(GetParam().change(hil_), 1);
  // Taken after the change, so that the traffic of the change itself does not count as the read's.
  const int before = Transfers();
  ASSERT_EQ(hil_.F_read_xdata_memory(0xE100, b, 16), 1);
  EXPECT_GT(Transfers(), before);
}

// At namespace scope, so the lambdas below can use it without a capture.
const char kByte[1] = {0x12};

// The writes miss the cached range on purpose: the test reads 0xE100 to 0xE10F, while writeXdata
// goes to 0xE000 and two others go to different zones. So a write must drop the cache even when it
// does not overlap it.
INSTANTIATE_TEST_SUITE_P(
    Table, StateChange,
    ::testing::Values(
        ChangeCase{"debugInit", [](HilApi& h) { return h.F_CPU_debug_init(); }},
        ChangeCase{"debugInstr",
                   [](HilApi& h) {
                     char a;
                     return h.F_CPU_debug_instr(1, &a, 0x00, 0, 0);
                   }},
        ChangeCase{"wrConfig", [](HilApi& h) { return h.F_Wr_MCU_Config(0x00); }},
        ChangeCase{"halt", [](HilApi& h) { return h.F_HaltCPU(); }},
        ChangeCase{"step", [](HilApi& h) { return h.F_SingleStep(); }},
        ChangeCase{"setPc", [](HilApi& h) { return h.F_SetPC(0x0000); }},
        ChangeCase{"stepReplace", [](HilApi& h) { return h.F_StepReplace(1, 0x00, 0, 0); }},
        ChangeCase{"getChipId",
                   [](HilApi& h) {
                     char i, r;
                     return h.F_GetChipID(&i, &r);
                   }},
        ChangeCase{"writeDirect", [](HilApi& h) { return h.F_write_direct_bytes(0x30, kByte, 1); }},
        ChangeCase{"writeIdata", [](HilApi& h) { return h.F_write_idirect_bytes(0x90, kByte, 1); }},
        ChangeCase{"writeXdata",
                   [](HilApi& h) { return h.F_write_xdata_memory(0xE000, kByte, 1); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HilMemory, AnInstructionRunByTheDebuggerIsSeenByTheNextRead) {
  Open("CC2510F32");
  char b[16] = {};
  // Puts the old bytes into the cache first; without this, a stale answer after the MOVX could not
  // show up.
  ASSERT_EQ(hil_.F_read_xdata_memory(0xF100, b, 16), 1);
  char acc = 0;
  // The arguments are the instruction length, the place for the accumulator, and up to three
  // instruction bytes. Together the three instructions store 0x5A at 0xF104, which is index 4 of a
  // read from 0xF100.
  ASSERT_EQ(hil_.F_CPU_debug_instr(3, &acc, 0x90, 0xF1, 0x04), 1);  // MOV DPTR,#0xF104
  ASSERT_EQ(hil_.F_CPU_debug_instr(2, &acc, 0x74, 0x5A, 0), 1);     // MOV A,#0x5A
  EXPECT_EQ(static_cast<uint8_t>(acc), 0x5A);
  ASSERT_EQ(hil_.F_CPU_debug_instr(1, &acc, 0xF0, 0, 0), 1);  // MOVX @DPTR,A
  ASSERT_EQ(hil_.F_read_xdata_memory(0xF100, b, 16), 1);
  EXPECT_EQ(static_cast<uint8_t>(b[4]), 0x5A);
}

// ACC is at direct address 0xE0, so a read of 32 bytes from 0xD0 has it at index 0x10. It must
// show the 0x3C loaded here, not a value left by fetching the bytes before it.
TEST_F(HilMemory, ADirectReadOverAccTakesAccFromItsOwnRead) {
  Open("CC2530F256");
  char acc = 0;
  ASSERT_EQ(hil_.F_CPU_debug_instr(2, &acc, 0x74, 0x3C, 0), 1);  // MOV A,#0x3C
  char b[32] = {};
  ASSERT_EQ(hil_.F_read_direct_bytes(0xD0, b, 32), 1);
  EXPECT_EQ(static_cast<uint8_t>(b[0x10]), 0x3C);
  char again = 0;
  // Read alone afterwards, ACC must still be 0x3C, so the longer read has to leave it as it was.
  ASSERT_EQ(hil_.F_read_direct_bytes(0xE0, &again, 1), 1);
  EXPECT_EQ(static_cast<uint8_t>(again), 0x3C);
}

TEST_F(HilMemory, WritesReachEveryZone) {
  Open("CC2530F256");
  // No value occurs twice, so a dropped, repeated or shifted byte shows in the comparison.
  const char data[70] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                         19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36,
                         37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54,
                         55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70};
  char b[70] = {};
  ASSERT_EQ(hil_.F_write_xdata_memory(0x0200, data, 70), 1);
  ASSERT_EQ(hil_.F_read_xdata_memory(0x0200, b, 70), 1);
  EXPECT_EQ(std::memcmp(b, data, 70), 0);
  // Covers 0x90 to 0xCB, in the upper half of IDATA that only indirect addressing reaches; the
  // next write covers 0x30 to 0x3F in the lower half.
  ASSERT_EQ(hil_.F_write_idirect_bytes(0x90, data, 60), 1);
  ASSERT_EQ(hil_.F_read_idirect_bytes(0x90, b, 60), 1);
  EXPECT_EQ(std::memcmp(b, data, 60), 0);
  ASSERT_EQ(hil_.F_write_idirect_bytes(0x30, data, 16), 1);
  ASSERT_EQ(hil_.F_read_idirect_bytes(0x30, b, 16), 1);
  EXPECT_EQ(std::memcmp(b, data, 16), 0);
  // The block write above left data[48], which is 49, at 0xC0. Reading 10 there proves that the
  // single-byte write took effect.
  ASSERT_EQ(hil_.F_write_idirect_bytes(0xC0, data + 9, 1), 1);
  ASSERT_EQ(hil_.F_read_idirect_bytes(0xC0, b, 1), 1);
  EXPECT_EQ(b[0], 10);
}

struct BreakpointCase {
  const char* chip;
  int slot;
  uint8_t bank;
  uint32_t address;
};

class Breakpoint : public HilMemory, public ::testing::WithParamInterface<BreakpointCase> {};

// Sets one slot of the table and checks all four on the chip, so a breakpoint that lands in a
// wrong slot or enables a second one fails.
TEST_P(Breakpoint, ReachesTheChipWithItsSlotAndBank) {
  const BreakpointCase& c = GetParam();
  Open(c.chip);
  HwBreakpointSlot table[4] = {};
  table[c.slot] = {1, c.bank, {}, c.address};
  ASSERT_EQ(hil_.F_SetHwBreakpoint(table), 1);
  // A reference into the simulated CPU, so the last check sees the state after the second call
  // without fetching it again.
  const auto& bps = Chip()->Cpu().Breakpoints();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bps[i].enabled, i == c.slot) << i;
  EXPECT_EQ(bps[c.slot].addr, c.address & 0xFFFF);
  EXPECT_EQ(bps[c.slot].bank, c.bank);
  table[c.slot].enabled = 0;
  ASSERT_EQ(hil_.F_SetHwBreakpoint(table), 1);
  EXPECT_FALSE(bps[c.slot].enabled);
}

// Each of the four slots is used once, with differing banks.
INSTANTIATE_TEST_SUITE_P(Table, Breakpoint,
                         ::testing::Values(BreakpointCase{"CC2530F256", 2, 3, 0x9ABC},
                                           BreakpointCase{"CC2530F256", 0, 7, 0xFFFF},
                                           BreakpointCase{"CC2430F128", 1, 1, 0x1234},
                                           BreakpointCase{"CC2430F128", 3, 3, 0x8001}));

struct LostCase {
  const char* name;
  std::function<int(HilApi&, char*)> read;
  bool garble;  // spoil check words rather than lose replies
};

class FailedReply : public HilMemory, public ::testing::WithParamInterface<LostCase> {};

// With the adapter's replies spoiled, a read must return 0 and also clear the first byte of the
// result, so a caller that ignores the return value does not take old buffer contents for data.
TEST_P(FailedReply, GivesZeroAndAFailure) {
  Open("CC2530F256");
  // The faults are deliberate here, so the breach check in TearDown is turned off.
  checkBreaches_ = false;
  sim::AdapterFaults faults;
  (GetParam().garble ? faults.garbledChecks : faults.lostReplies) = 1000;
  Lose(faults);
  char b[200];
  // A nonzero fill, so that a zero in b[0] must come from the call.
  std::memset(b, 0x77, sizeof b);
  EXPECT_EQ(GetParam().read(hil_, b), 0);
  EXPECT_EQ(b[0], 0);
  // Clears the faults before TearDown unloads the library.
  Lose({});
}

// Single-byte reads, the status and the PC lose their replies; the 200-byte reads and the cache
// refill get bad check words instead. 200 is also the size of the test's buffer, so a longer case
// needs a larger one.
INSTANTIATE_TEST_SUITE_P(
    Table, FailedReply,
    ::testing::Values(
        LostCase{"xdataByte",
                 [](HilApi& h, char* b) { return h.F_read_xdata_memory(0x0100, b, 1); }, false},
        LostCase{"codeByte", [](HilApi& h, char* b) { return h.F_read_flash_memory(0x100, b, 1); },
                 false},
        LostCase{"idataByte", [](HilApi& h, char* b) { return h.F_read_idirect_bytes(0x90, b, 1); },
                 false},
        LostCase{"sfrByte", [](HilApi& h, char* b) { return h.F_read_direct_bytes(0x90, b, 1); },
                 false},
        LostCase{"codeBulk",
                 [](HilApi& h, char* b) { return h.F_read_flash_memory(0x100, b, 200); }, true},
        LostCase{"xdataBulk",
                 [](HilApi& h, char* b) { return h.F_read_xdata_memory(0x100, b, 200); }, true},
        LostCase{"cachedRefill",
                 [](HilApi& h, char* b) { return h.F_read_xdata_memory(0x100, b, 8); }, true},
        LostCase{"status", [](HilApi& h, char* b) { return h.F_Rd_MCU_Status(b); }, false},
        LostCase{"pc",
                 [](HilApi& h, char* b) {
                   // Starts nonzero for the same reason as the buffer fill: b[0] becomes 0 only if
                   // F_GetPC cleared pc on failure.
                   int pc = 7;
                   int r = h.F_GetPC(&pc);
                   b[0] = static_cast<char>(pc);
                   return r;
                 },
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
