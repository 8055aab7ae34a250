// A whole debugging session as the host drives it: the debug library's
// test program (compiled by sdcc) downloaded through the plug-in, run to
// breakpoints, stepped, run to a label, passed by pass counts and by a
// conditional breakpoint, and closed.
#include <cstring>

#include "debuglib/tests/program/program_fixture.h"
#include "platform/os/thread.h"
#include "uvdriver/tests/uv_fixture.h"

namespace {

using programtest::Expected;

std::string ProgramFile(const char* file) {
  return std::string(YQD_BINARY_DIR) + "/tests/program/CC2530F256/" + file;
}

class UvSession : public UvBench {
 protected:
  int Passes() { return ReadByte(Xdata(static_cast<uint32_t>(sym_.at("_passes")))); }
  std::map<std::string, int> sym_;
};

TEST_F(UvSession, DownloadsBreaksStepsRunsToAndCloses) {
  sym_ = programtest::ReadMap(ProgramFile("session.map"));
  if (sym_.empty()) GTEST_SKIP() << "no test program (sdcc missing)";
  const uint32_t checkpoint = static_cast<uint32_t>(sym_.at("_checkpoint"));
  const Expected expected;
  sim::cc::CcChip& chip = AddChip();
  uvharness::UvHost& host = Host();

  // Connect with the defaults: the host command and the register view.
  ASSERT_EQ(Start(""), 0) << host.AllOutput();
  EXPECT_EQ(host.Commands(), std::vector<std::string>{"U $\n"});
  ASSERT_NE(host.RegisterView(), nullptr);
  EXPECT_EQ(host.RegisterView()->itemCount, 34);
  EXPECT_EQ(host.Init(UV_INIT_FEATURE | 1, nullptr), 0);

  // Download: erase, program, a verify that reads the flash back.
  ASSERT_TRUE(host.LoadCodeFile(ProgramFile("session.ihx")));
  ASSERT_EQ(host.Download(), 0) << host.AllOutput();
  const std::string out = host.AllOutput();
  EXPECT_NE(out.find("Flash Erase Done.\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" bytes programmed.\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" bytes verified.\n"), std::string::npos) << out;
  for (const uvharness::Note& n : host.Notes()) EXPECT_EQ(n.value, UV_NOTE_FLASH_OUTPUT);
  const auto progress = host.Progress();
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front().operation, UV_PROGRESS_START);
  EXPECT_EQ(progress.front().title, "Loading...");
  EXPECT_EQ(progress.back().operation, UV_PROGRESS_END);
  int last = -1;
  for (const auto& p : progress) {
    if (p.operation != UV_PROGRESS_SET) continue;
    if (p.title == "Verifying..." && last == 100) last = -1;
    EXPECT_GE(p.position, last);
    last = p.position;
  }
  EXPECT_EQ(last, 100);
  host.ClearRecords();

  // Go to the breakpoint at checkpoint(): the go returns once halted.
  host.Init(UV_INIT_RESET, nullptr);
  ASSERT_NE(host.AddBreakpoint(checkpoint), nullptr);
  EXPECT_EQ(host.BpInfo(UV_BPINFO_QUERY, checkpoint), UV_ATT_BREAKPOINT);
  EXPECT_EQ(host.Go(), 0);
  EXPECT_TRUE(chip.Halted());
  EXPECT_EQ(host.PcCell(), Code(checkpoint));
  EXPECT_EQ(chip.Cpu().Pc(), checkpoint);
  uint8_t crc[2] = {};
  ASSERT_EQ(host.Read(Xdata(static_cast<uint32_t>(sym_.at("_crc_result"))), crc, 2), 0);
  EXPECT_EQ(crc[0] | crc[1] << 8, expected.crc);
  uint8_t array[SESSION_ARRAY_SIZE] = {};
  ASSERT_EQ(host.Read(Idata(SESSION_ARRAY_ADDRESS), array, SESSION_ARRAY_SIZE), 0);
  EXPECT_EQ(std::memcmp(array, expected.array, SESSION_ARRAY_SIZE), 0);
  EXPECT_EQ(ReadByte(Data(SESSION_SFR)), expected.sfr);
  EXPECT_EQ(Passes(), 0);
  UvRegisters regs{};
  ASSERT_EQ(host.AllRegisters(&regs), 0);
  EXPECT_EQ(regs.pc, Code(checkpoint));
  EXPECT_EQ(regs.sp, chip.Cpu().ReadDirect(0x81));
  EXPECT_EQ(regs.psw, chip.Cpu().Psw());
  EXPECT_EQ(regs.acc, chip.Cpu().A());
  for (int n = 0; n < 8; ++n) EXPECT_EQ(regs.r[n], chip.Cpu().Reg(n)) << n;

  // Steps: one instruction each, the PC cell follows.
  for (int i = 0; i < 3; ++i) {
    const uint32_t before = host.PcCell();
    EXPECT_EQ(host.Step(), 0);
    EXPECT_NE(host.PcCell(), before);
    EXPECT_EQ(host.PcCell(), Code(chip.Cpu().Pc()));
  }

  // Run to checkpoint() with no breakpoint there: the next pass.
  host.ClearBreakpoints();
  EXPECT_EQ(host.RunTo(Code(checkpoint)), 0);
  EXPECT_EQ(host.PcCell(), Code(checkpoint));
  EXPECT_EQ(Passes(), 1);
  for (const auto& row : chip.Cpu().Breakpoints()) EXPECT_FALSE(row.enabled);

  // A conditional breakpoint: the warning, single steps, a stop at it.
  UvBreakpoint* conditional = host.AddBreakpoint(checkpoint, UV_BP_CONDITIONAL);
  ASSERT_NE(conditional, nullptr);
  const uint64_t steppedFrom = chip.Cpu().State().instructions;
  EXPECT_EQ(host.Go(), 0);
  EXPECT_NE(host.AllOutput().find("Application does not run in real time because of "
                                  "conditional breakpoint(s) !\n"),
            std::string::npos);
  EXPECT_EQ(host.PcCell(), Code(checkpoint));
  EXPECT_EQ(Passes(), 2);
  EXPECT_GT(chip.Cpu().State().instructions, steppedFrom + 10);
  host.ClearBreakpoints();

  // From the start again; pass counter 3 stops at the third hit.
  ASSERT_EQ(host.SetRegister(UV_REG_PC, Code(0)), 0);
  UvBreakpoint* counted = host.AddBreakpoint(checkpoint, UV_BP_EXECUTION, 3);
  ASSERT_NE(counted, nullptr);
  EXPECT_EQ(host.Go(), 0);
  EXPECT_EQ(host.PcCell(), Code(checkpoint));
  EXPECT_EQ(Passes(), 2);
  EXPECT_EQ(counted->passCount, 1);

  // A go from a breakpoint steps off it first: the next pass.
  EXPECT_EQ(host.Go(), 0);
  EXPECT_EQ(host.PcCell(), Code(checkpoint));
  EXPECT_EQ(Passes(), 3);

  // Five breakpoints on a four-breakpoint chip: the target does not run.
  for (uint32_t extra : {2u, 4u, 6u, 8u}) {
    ASSERT_NE(host.AddBreakpoint(static_cast<uint32_t>(sym_.at("_main")) + extra), nullptr);
  }
  EXPECT_EQ(host.Go(), 0);
  EXPECT_EQ(host.PcCell(), Code(checkpoint));
  EXPECT_EQ(Passes(), 3);
  for (const auto& row : chip.Cpu().Breakpoints()) EXPECT_FALSE(row.enabled);
  host.ClearBreakpoints();

  // Close: the option text, the posted notification, neutral answers after.
  std::snprintf(host.Record().optionText, sizeof host.Record().optionText, "stale");
  host.ClearRecords();
  EXPECT_EQ(host.Close(), 0);
  EXPECT_STREQ(host.Record().optionText, "-V5 -C0 -A1 -S20080000 -O1792");
  EXPECT_EQ(host.PostedClosed(), 1);
  uint8_t b = 0;
  EXPECT_EQ(host.Read(Xdata(0x1000), &b, 1), 1);
  EXPECT_EQ(host.Go(), 0);
  EXPECT_EQ(host.AllRegisters(&regs), 1);
  EXPECT_EQ(host.BpInfo(UV_BPINFO_QUERY, 0), 0u);
  EXPECT_EQ(host.Init(UV_INIT_CONNECT, nullptr), 0);
  EXPECT_EQ(host.PostedClosed(), 2);
  EXPECT_TRUE(host.Notes().back().posted);
}

// A stop from a second host thread ends a go on a program that never
// halts.
TEST_F(UvBench, StopFromSecondThreadEndsGo) {
  sim::cc::CcChip& chip = AddChip();
  ASSERT_EQ(Start(""), 0);
  // 0000: INC A; SJMP 0000
  DownloadBytes({{0x0000, {0x04, 0x80, 0xFD}}});
  Host().Init(UV_INIT_RESET, nullptr);
  int goResult = -1;
  const uint64_t start = Clock().NowUs();
  platform::os::WorkerThread go([&] { goResult = Host().Go(); });
  // 400 ms of the go's own time: a wait looks at a moment only once the
  // running go has passed it.
  Clock().WaitFor([] { return false; }, 400000, 50000);
  EXPECT_EQ(Host().Stop(), 1);
  go.Join();
  EXPECT_EQ(goResult, 0);
  EXPECT_TRUE(chip.Halted());
  EXPECT_GE(Clock().NowUs() - start, 400000u);
  EXPECT_LT(Host().PcCell(), Code(3));
  EXPECT_GE(Host().PcCell(), Code(0));
  // Afterwards the target answers as usual.
  UvRegisters regs{};
  EXPECT_EQ(Host().AllRegisters(&regs), 0);
  EXPECT_EQ(regs.acc, chip.Cpu().A());
  EXPECT_NE(regs.acc, 0);
}

// A stop with nothing running ends nothing and is gone at once: the next
// step and go run.
TEST_F(UvBench, StopWhileHaltedLeavesTheNextStepAndGoAlone) {
  sim::cc::CcChip& chip = AddChip();
  ASSERT_EQ(Start(""), 0);
  // 0000: INC A; 0001: INC A; 0002: SJMP 0000
  DownloadBytes({{0x0000, {0x04, 0x04, 0x80, 0xFC}}});
  Host().Init(UV_INIT_RESET, nullptr);
  EXPECT_EQ(Host().Stop(), 1);
  EXPECT_EQ(Host().Step(), 0);
  EXPECT_EQ(Host().PcCell(), Code(0x0001));
  EXPECT_EQ(chip.Cpu().A(), 1);
  EXPECT_EQ(Host().Stop(), 1);
  ASSERT_NE(Host().AddBreakpoint(0x0000), nullptr);
  EXPECT_EQ(Host().Go(), 0);
  EXPECT_EQ(Host().PcCell(), Code(0x0000));
  EXPECT_EQ(chip.Cpu().A(), 2);
}

// A breakpoint in flash bank 2 (linear 0x10100, CPU 0x8100 with FMAP 2)
// halts there and nowhere in bank 0.
TEST_F(UvBench, BreakpointInBankTwoHitsThere) {
  sim::cc::CcChip& chip = AddChip();
  ASSERT_EQ(Start(""), 0);
  // 0000: MOV FMAP,#2; LJMP 8100h. Bank 0 at 0100 and bank 2 at 0100 (CPU
  // 8100h) both count A up and loop.
  DownloadBytes({{0x0000, {0x75, 0x9F, 0x02, 0x02, 0x81, 0x00}},
                 {0x0100, {0x04, 0x04, 0x80, 0xFC}},
                 {0x10100, {0x04, 0x04, 0x80, 0xFC}}});
  Host().Init(UV_INIT_RESET, nullptr);
  ASSERT_NE(Host().AddBreakpoint(0x10101), nullptr);
  // A guard: should the breakpoint never hit, a stop ends the go.
  platform::os::WorkerThread guard([&] {
    Clock().WaitFor([] { return false; }, 2000000, 50000);
    Host().Stop();
  });
  EXPECT_EQ(Host().Go(), 0);
  guard.Join();
  EXPECT_EQ(Host().PcCell(), Code(0x10101));
  EXPECT_EQ(chip.Cpu().Pc(), 0x8101);
  EXPECT_EQ(chip.Cpu().A(), 1);
}

}  // namespace

namespace {

// A run to the address of a host breakpoint ends there, and the host
// breakpoint stays in force for the next go.
TEST_F(UvBench, RunToAHostBreakpointKeepsIt) {
  sim::cc::CcChip& chip = AddChip();
  ASSERT_EQ(Start(""), 0);
  // 0000: INC A; 0001: INC A; 0002: SJMP 0000
  DownloadBytes({{0x0000, {0x04, 0x04, 0x80, 0xFC}}});
  Host().Init(UV_INIT_RESET, nullptr);
  ASSERT_NE(Host().AddBreakpoint(0x0001), nullptr);
  EXPECT_EQ(Host().RunTo(Code(0x0001)), 0);
  EXPECT_EQ(Host().PcCell(), Code(0x0001));
  EXPECT_EQ(chip.Cpu().A(), 1);
  EXPECT_EQ(Host().Go(), 0);
  EXPECT_EQ(Host().PcCell(), Code(0x0001));
  EXPECT_EQ(chip.Cpu().A(), 3);
  // A run to another address passes the breakpoint only by its rule.
  EXPECT_EQ(Host().RunTo(Code(0x0002)), 0);
  EXPECT_EQ(Host().PcCell(), Code(0x0002));
  EXPECT_EQ(chip.Cpu().A(), 4);
  EXPECT_EQ(Host().RunTo(Code(0x0002)), 0);
  EXPECT_EQ(Host().PcCell(), Code(0x0001));
  EXPECT_EQ(chip.Cpu().A(), 5);
}

}  // namespace
