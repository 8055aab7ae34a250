// Debug sessions on modelled CC chips: entry by pins, chip ID, halt, step,
// PC, hardware breakpoints, resume, status bits, erases, and what a locked
// chip refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/cc/chip.h"
#include "sim/cc/figures.h"
#include "sim/tests/cc_debug_host.h"

namespace sim::cc {
namespace {

using testing::DebugHost;

// A program in flash: a counter loop at 0000h that calls a routine at
// 0040h.
//   0000 MOV SP,#5Fh      75 81 5F
//   0003 INC 30h          05 30        <-+
//   0005 LCALL 0040h      12 00 40       |
//   0008 SJMP 0003h       80 F9        --+
//   0040 INC 31h          05 31
//   0042 RET              22
void LoadCounterProgram(CcChip& chip) {
  auto& f = chip.Flash().main;
  const uint8_t main[] = {0x75, 0x81, 0x5F, 0x05, 0x30, 0x12, 0x00, 0x40, 0x80, 0xF9};
  const uint8_t sub[] = {0x05, 0x31, 0x22};
  std::copy(std::begin(main), std::end(main), f.begin());
  std::copy(std::begin(sub), std::end(sub), f.begin() + 0x40);
}

struct Part {
  const char* name;
  uint8_t chipId;
  uint8_t eraseBitIdle;  // status bit 7 with no erase running
  uint8_t bpControl1;    // SET_HW_BRKPNT control byte: breakpoint 1, enabled, bank 0
  uint8_t bpDisable1;    // the same breakpoint disabled
};

const Part kParts[] = {
    {"CC2530F256", 0xA5, 0x00, 0x18, 0x10},
    {"CC2430F128", 0x85, 0x80, 0x0C, 0x08},
};

TEST(CcDebugSession, EntryIdHaltStepPcBreakpointResume) {
  for (const Part& part : kParts) {
    SCOPED_TRACE(part.name);
    CcChip chip(*FindChip(part.name));
    LoadCounterProgram(chip);
    DebugHost h(chip);

    // Without the clock edges the chip leaves reset running its program
    // and does not take debug commands.
    chip.SetSupply(3300, h.now);
    chip.SetReset(true, h.now);
    h.Wait(1000);
    chip.SetReset(false, h.now);
    h.Wait(1000);
    EXPECT_FALSE(chip.InDebug());
    EXPECT_EQ(h.Cmd({0x68}, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
    chip.ClearBreaches();

    h.Enter();
    ASSERT_TRUE(chip.InDebug());
    std::vector<uint8_t> id = h.Cmd({0x68}, 2);
    EXPECT_EQ(id[0], part.chipId);
    EXPECT_NE(id[1], 0x00);
    EXPECT_NE(id[1], 0xFF);
    uint8_t st = h.Status();
    EXPECT_EQ(st & status::kCpuHalted, status::kCpuHalted);
    EXPECT_EQ(st & status::kChipErase, part.eraseBitIdle);
    EXPECT_EQ(st & status::kDebugLocked, 0);
    EXPECT_EQ(st & status::kOscStable, status::kOscStable);

    // GET_PC and STEP_INSTR.
    EXPECT_EQ(h.Cmd({0x28}, 2), (std::vector<uint8_t>{0x00, 0x00}));
    h.Cmd({0x5C});  // MOV SP,#5Fh
    h.Cmd({0x5C});  // INC 30h
    EXPECT_EQ(h.Cmd({0x28}, 2), (std::vector<uint8_t>{0x00, 0x05}));
    h.Cmd({0x5C});  // LCALL 0040h
    EXPECT_EQ(h.Cmd({0x28}, 2), (std::vector<uint8_t>{0x00, 0x40}));
    EXPECT_EQ(h.Instr({0xE5, 0x30}), 1);  // MOV A,30h

    // A hardware breakpoint on the routine stops the running program. The
    // PC then reads one past the breakpoint; the debugger sets it back,
    // steps over the breakpoint and resumes.
    h.Cmd({0x3F, part.bpControl1, 0x00, 0x40});
    h.Cmd({0x4C});  // RESUME at the breakpoint itself stops there at once
    ASSERT_TRUE(h.WaitHalted(1000));
    EXPECT_EQ(h.Status() & status::kHaltStatus, status::kHaltStatus);
    EXPECT_EQ(h.Cmd({0x28}, 2), (std::vector<uint8_t>{0x00, 0x41}));
    h.Instr({0x02, 0x00, 0x40});  // LJMP 0040h: PC back on the breakpoint
    h.Cmd({0x5C});
    uint64_t before = chip.Cpu().State().instructions;
    h.Cmd({0x4C});
    ASSERT_TRUE(h.WaitHalted(1000));
    EXPECT_EQ(chip.Cpu().State().instructions - before, 4u);  // RET, SJMP, INC, LCALL
    st = h.Status();
    EXPECT_EQ(st & status::kHaltStatus, status::kHaltStatus);
    EXPECT_EQ(h.Cmd({0x28}, 2), (std::vector<uint8_t>{0x00, 0x41}));
    EXPECT_EQ(h.Instr({0xE5, 0x31}), 1);  // the routine ran once
    EXPECT_EQ(h.Instr({0xE5, 0x30}), 2);
    h.Instr({0x02, 0x00, 0x40});

    // Without the breakpoint the program runs in simulated time until
    // HALT.
    h.Cmd({0x3F, part.bpDisable1, 0x00, 0x40});
    before = chip.Cpu().State().instructions;
    h.Cmd({0x4C});
    EXPECT_EQ(h.Status() & status::kCpuHalted, 0);
    h.Wait(1000);
    h.Cmd({0x44});
    st = h.Status();
    EXPECT_EQ(st & (status::kCpuHalted | status::kHaltStatus), status::kCpuHalted);
    // 1000 us at 16 MHz: 16000 machine cycles, 5 instructions in 8 cycles.
    EXPECT_NEAR(double(chip.Cpu().State().instructions - before), 10000, 200);
    uint8_t count = h.Instr({0xE5, 0x30});
    uint8_t calls = h.Instr({0xE5, 0x31});
    EXPECT_TRUE(calls == uint8_t(count - 1) || calls == uint8_t(count - 2));

    // RD_CONFIG gives back what WR_CONFIG set.
    h.Cmd({0x1D, 0x22});
    EXPECT_EQ(h.Cmd({0x24})[0], 0x22);
    EXPECT_TRUE(chip.Breaches().empty());
  }
}

TEST(CcDebugSession, InstructionsNeedAHaltedCpu) {
  CcChip chip(*FindChip("CC2530F64"));
  LoadCounterProgram(chip);
  DebugHost h(chip);
  h.PowerAndEnter();
  h.Cmd({0x4C});
  h.Instr({0x74, 0x01});
  ASSERT_EQ(chip.Breaches().size(), 1u);
  EXPECT_EQ(chip.Breaches()[0].rule, "cpu-running");
}

TEST(CcDebugSession, PageEraseBySfrsAndByXdata) {
  // Older chip: MOV FADDRH/FADDRL/FCTL through DEBUG_INSTR.
  {
    CcChip chip(*FindChip("CC2430F64"));
    DebugHost h(chip);
    h.PowerAndEnter();
    auto& f = chip.Flash().main;
    std::fill(f.begin(), f.end(), 0x00);
    uint32_t word = 0x1800 / 4;  // page 3
    h.WriteSfr(0xAD, static_cast<uint8_t>(word >> 8));
    h.WriteSfr(0xAC, static_cast<uint8_t>(word));
    h.WriteSfr(0xAE, 0x01);
    EXPECT_EQ(h.Instr({0xE5, 0xAE}) & 0x80, 0x80);
    h.Wait(20000);
    EXPECT_EQ(h.Instr({0xE5, 0xAE}) & 0x80, 0);
    EXPECT_EQ(f[0x17FF], 0x00);
    EXPECT_EQ(f[0x1800], 0xFF);
    EXPECT_EQ(f[0x1FFF], 0xFF);
    EXPECT_EQ(f[0x2000], 0x00);
  }
  // Newer chip: FADDRH, FADDRL, FCTL in XDATA.
  {
    CcChip chip(*FindChip("CC2533F96"));
    DebugHost h(chip);
    h.PowerAndEnter();
    auto& f = chip.Flash().main;
    std::fill(f.begin(), f.end() - 16, 0x00);  // the lock bits at the end stay open
    uint32_t word = 0x17C00 / 4;               // the last 1 KB page
    h.WriteXdata(0x6272, {static_cast<uint8_t>(word >> 8)});
    h.WriteXdata(0x6271, {static_cast<uint8_t>(word)});
    h.WriteXdata(0x6270, {0x01});
    EXPECT_EQ(h.ReadXdata(0x6270, 1)[0] & 0x80, 0x80);
    h.Wait(20000);
    EXPECT_EQ(h.ReadXdata(0x6270, 1)[0] & 0x80, 0);
    EXPECT_EQ(f[0x17BFF], 0x00);
    EXPECT_EQ(f[0x17C00], 0xFF);
    EXPECT_EQ(f[0x17FFF], 0xFF);
    // A page whose lock bit is clear is not erased: FCTL shows ABORT.
    f[0x17FF0] = 0xFE;  // page 0
    h.WriteXdata(0x6272, {0x00});
    h.WriteXdata(0x6271, {0x00});
    h.WriteXdata(0x6270, {0x01});
    EXPECT_EQ(h.ReadXdata(0x6270, 1)[0] & 0xA0, 0x20);
    EXPECT_EQ(f[0x0000], 0x00);
  }
}

TEST(CcDebugSession, ChipEraseShowsInStatusBit7) {
  for (const Part& part : kParts) {
    SCOPED_TRACE(part.name);
    CcChip chip(*FindChip(part.name));
    DebugHost h(chip);
    h.PowerAndEnter();
    std::fill(chip.Flash().main.begin(), chip.Flash().main.end(), 0x12);
    h.Cmd({0x14});
    EXPECT_EQ(h.Status() & 0x80, part.eraseBitIdle ^ 0x80);  // erase running
    h.Wait(250000);
    EXPECT_EQ(h.Status() & 0x80, part.eraseBitIdle);
    for (uint8_t b : chip.Flash().main) ASSERT_EQ(b, 0xFF);
  }
}

TEST(CcDebugSession, LockedChipRefusesAllButEraseStatusAndId) {
  for (const Part& part : kParts) {
    SCOPED_TRACE(part.name);
    CcChip chip(*FindChip(part.name));
    LoadCounterProgram(chip);
    chip.LockDebug();
    DebugHost h(chip);
    h.PowerAndEnter();
    EXPECT_EQ(h.Status() & status::kDebugLocked, status::kDebugLocked);
    EXPECT_EQ(h.Cmd({0x68}, 2)[0], part.chipId);
    // Memory stays closed: instructions, PC and steps answer nothing.
    EXPECT_EQ(h.ReadCode(0x0000), 0x00);
    EXPECT_EQ(h.Cmd({0x28}, 2), (std::vector<uint8_t>{0x00, 0x00}));
    h.Cmd({0x5C});
    h.Cmd({0x1D, 0x01});
    EXPECT_EQ(chip.DebugConfig(), 0);
    EXPECT_GT(chip.RefusedCommands(), 4);
    EXPECT_EQ(chip.Cpu().Pc(), 0);
    // CHIP_ERASE is taken and opens the chip.
    h.Cmd({0x14});
    h.Wait(250000);
    EXPECT_EQ(h.Status() & status::kDebugLocked, 0);
    h.Enter();
    EXPECT_EQ(h.Status() & status::kDebugLocked, 0);
    EXPECT_EQ(h.ReadCode(0x0000), 0xFF);
  }
}

TEST(CcDebugSession, OlderLockBitWrittenThroughTheInfoPageTakesHoldAtOnce) {
  CcChip chip(*FindChip("CC2510F32"));
  DebugHost h(chip);
  h.PowerAndEnter();
  h.Cmd({0x1D, 0x01});  // WR_CONFIG: flash access goes to the information page
  // Program the lock byte 0xFE (debug lock) at word 0 through FWDATA.
  h.WriteSfr(0xAD, 0);
  h.WriteSfr(0xAC, 0);
  h.WriteSfr(0xAE, 0x02);
  h.WriteSfr(0xAF, 0xFE);
  h.WriteSfr(0xAF, 0xFF);
  EXPECT_EQ(chip.Flash().info[0], 0xFE);
  EXPECT_EQ(chip.Flash().main[0], 0xFF);
  EXPECT_EQ(h.Status() & status::kDebugLocked, status::kDebugLocked);
}

TEST(CcDebugSession, NewerLockBitTakesHoldAtTheNextReset) {
  CcChip chip(*FindChip("CC2541F128"));
  DebugHost h(chip);
  h.PowerAndEnter();
  chip.Flash().main[0x1FFFF] = 0x7F;
  EXPECT_EQ(h.Status() & status::kDebugLocked, 0);
  h.Enter();
  EXPECT_EQ(h.Status() & status::kDebugLocked, status::kDebugLocked);
}

TEST(CcDebugSession, RamAliasesOnSmallerParts) {
  // The four-byte RAM size probe: 88h, 44h, 22h, 11h at E000h, F800h,
  // F400h, F000h; what reads back tells the size.
  struct Case {
    const char* part;
    std::vector<uint8_t> readBack;  // E000h, F800h, F400h
  };
  const Case cases[] = {
      {"CC1110F8", {0x11, 0x11, 0x11}},
      {"CC1110F16", {0x11, 0x11, 0x22}},
      {"CC1110F32", {0x11, 0x44, 0x22}},
      {"CC2430F128", {0x88, 0x44, 0x22}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    CcChip chip(*FindChip(c.part));
    DebugHost h(chip);
    h.PowerAndEnter();
    h.WriteXdata(0xE000, {0x88});
    h.WriteXdata(0xF800, {0x44});
    h.WriteXdata(0xF400, {0x22});
    h.WriteXdata(0xF000, {0x11});
    std::vector<uint8_t> got = {h.ReadXdata(0xE000, 1)[0], h.ReadXdata(0xF800, 1)[0],
                                h.ReadXdata(0xF400, 1)[0]};
    EXPECT_EQ(got, c.readBack);
  }
}

TEST(CcDebugSession, NewerChipInformationAndInfoPage) {
  CcChip chip(*FindChip("CC2533F96"));
  chip.SetIeeeAddress(0x00124B0001020304ull);
  DebugHost h(chip);
  h.PowerAndEnter();
  std::vector<uint8_t> info = h.ReadXdata(0x6276, 2);
  EXPECT_EQ((info[0] >> 4) & 7, 3);
  EXPECT_EQ(((info[1] & 7) + 1) * 1024, 6144);
  EXPECT_EQ(h.ReadXdata(0x780C, 8),
            (std::vector<uint8_t>{0x04, 0x03, 0x02, 0x01, 0x00, 0x4B, 0x12, 0x00}));
  // RAM byte written at 0 is visible in CODE 8000h with MEMCTR.XMAP.
  h.WriteXdata(0x0000, {0x5A});
  h.WriteSfr(0xC7, 0x08);
  EXPECT_EQ(h.ReadCode(0x8000), 0x5A);
  h.WriteSfr(0xC7, 0x00);
  EXPECT_EQ(h.ReadCode(0x8000), 0xFF);
}

TEST(CcDebugSession, UnpoweredChipAnswersNothing) {
  CcChip chip(*FindChip("CC2530F256"));
  DebugHost h(chip);
  h.Enter();
  EXPECT_EQ(h.Cmd({0x68}, 2), (std::vector<uint8_t>{0x00, 0x00}));
  h.PowerAndEnter();
  EXPECT_EQ(h.Cmd({0x68}, 2)[0], 0xA5);
  chip.SetSupply(0, h.now);
  EXPECT_FALSE(chip.InDebug());
}

TEST(CcDebugSession, StuckBitsAndWrongChipId) {
  ChipFaults faults;
  faults.stuck.push_back({0x100, 0x01, 0x00});
  faults.chipIdOverride = 0x12;
  CcChip chip(*FindChip("CC2530F32"), faults);
  DebugHost h(chip);
  h.PowerAndEnter();
  EXPECT_EQ(h.Cmd({0x68}, 2)[0], 0x12);
  EXPECT_EQ(chip.Flash().main[0x100], 0xFE);
  h.Cmd({0x14});
  h.Wait(250000);
  EXPECT_EQ(chip.Flash().main[0x100], 0xFE);
  EXPECT_EQ(chip.Flash().main[0x101], 0xFF);
}

}  // namespace
}  // namespace sim::cc
