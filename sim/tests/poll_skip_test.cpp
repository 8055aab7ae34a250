// Skipping the idle turns of polling loops changes nothing that can be
// seen: the same programs, and whole programming runs through the engine,
// end with the same cycles, registers, RAM, flash, simulated time and
// breaches whether Run() skips or steps through every turn.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/link/link.h"
#include "engine/target/dispatch.h"
#include "engine/tests/write_image_helpers.h"
#include "platform/os/clock.h"
#include "platform/usb/bench.h"
#include "sim/bench/bench.h"
#include "sim/cc/chip.h"
#include "sim/cc/figures.h"
#include "sim/core/cpu8051.h"
#include "sim/ports/target_port.h"

namespace sim::core {
namespace {

// Flat memories with one status register at XDATA 6270h whose bit 7 reads
// 1 until the CPU's cycle counter reaches `busyUntil`, and a second one at
// 6271h that never changes. Every XDATA write is counted.
class StatusBus final : public Bus8051 {
 public:
  uint8_t ReadCode(uint16_t addr) override { return flat.code[addr]; }
  uint8_t ReadXdata(uint16_t addr) override {
    if (addr == 0x6270) return cpu->State().cycles < busyUntil ? 0x80 : 0x00;
    return flat.xdata[addr];
  }
  void WriteXdata(uint16_t addr, uint8_t value) override {
    ++writes;
    flat.xdata[addr] = value;
  }
  uint64_t QuietUntil(uint64_t cycle) override {
    return cycle < busyUntil ? busyUntil : UINT64_MAX;
  }
  FlatBus flat;
  Cpu8051* cpu = nullptr;
  uint64_t busyUntil = 0;
  int writes = 0;
};

struct Machine {
  explicit Machine(const std::vector<uint8_t>& code, uint64_t busyUntil, bool skip) {
    std::copy(code.begin(), code.end(), bus.flat.code.begin());
    bus.cpu = &cpu;
    bus.busyUntil = busyUntil;
    cpu.skipPolls = skip;
  }
  StatusBus bus;
  Cpu8051 cpu{bus};
};

// What a run leaves behind, for comparison.
struct Outcome {
  std::vector<Stop> stops;
  uint64_t cycles, instructions;
  uint16_t pc;
  std::array<uint8_t, 128> sfr;
  std::array<uint8_t, 256> idata;
  int writes;
  bool operator==(const Outcome&) const = default;
};

Outcome Finish(Machine& m, std::vector<Stop> stops) {
  Outcome o{std::move(stops), m.cpu.State().cycles, m.cpu.State().instructions, m.cpu.Pc(),
            m.cpu.State().sfr, {}, m.bus.writes};
  for (int i = 0; i < 256; ++i) o.idata[i] = m.cpu.Idata(static_cast<uint8_t>(i));
  return o;
}

// Runs `code` in slices of `slice` cycles (as a chip runs between debug
// bytes) until `total` cycles have passed or it stops.
Outcome RunSlices(const std::vector<uint8_t>& code, uint64_t busyUntil, uint64_t total,
                  uint64_t slice, bool skip, int breakpointAt, uint64_t* skipped) {
  Machine m(code, busyUntil, skip);
  if (breakpointAt >= 0) m.cpu.Breakpoints()[2] = {true, static_cast<uint16_t>(breakpointAt)};
  std::vector<Stop> stops;
  while (m.cpu.State().cycles < total) {
    stops.push_back(m.cpu.Run(std::min(slice, total - m.cpu.State().cycles)));
    if (stops.back() != Stop::kCycles) break;
  }
  *skipped = m.cpu.skippedTurns;
  return Finish(m, std::move(stops));
}

// MOV DPTR,#6270h; MOV SP,#40h; then the case's loop at 0006h.
std::vector<uint8_t> Program(std::vector<uint8_t> loop) {
  std::vector<uint8_t> code{0x90, 0x62, 0x70, 0x75, 0x81, 0x40};
  code.insert(code.end(), loop.begin(), loop.end());
  return code;
}

struct LoopCase {
  const char* name;
  std::vector<uint8_t> code;
  bool skips;             // whether any turn may be skipped
  int breakpointAt = -1;  // a hardware breakpoint, if any
};

TEST(PollSkip, LoopsEndAsAStepByStepRunLeavesThem) {
  const std::vector<LoopCase> cases = {
      {"MOVX poll, then a count and a trap",
       Program({0xE0, 0x20, 0xE7, 0xFC,  // 06: MOVX A,@DPTR; JB ACC.7,06
                0x7A, 0x03,              // MOV R2,#3
                0x05, 0x30,              // 0C: INC 30h
                0xDA, 0xFC,              // DJNZ R2,0C
                0xA5}),
       true},
      {"poll through a subroutine (the stack is written each turn)",
       Program({0x12, 0x00, 0x0E,  // 06: LCALL 0E
                0x20, 0xE7, 0xFA,  // JB ACC.7,06
                0x0B,              // INC R3
                0xA5,              // 0D
                0xE0, 0x22}),      // 0E: MOVX A,@DPTR; RET
       true},
      {"poll that keeps a count of its turns",
       Program({0x0C,                    // 06: INC R4
                0xE0, 0x20, 0xE7, 0xFB,  // MOVX A,@DPTR; JB ACC.7,06
                0xA5}),
       false},
      {"poll that writes XDATA each turn",
       Program({0x90, 0x00, 0x10, 0xF0,  // 06: MOV DPTR,#0010h; MOVX @DPTR,A
                0x90, 0x62, 0x70,        // MOV DPTR,#6270h
                0xE0, 0x20, 0xE7, 0xF5,  // MOVX A,@DPTR; JB ACC.7,06
                0xA5}),
       false},
      {"poll on a register that never changes, then an idle loop",
       Program({0x90, 0x62, 0x71, 0xE0, 0x60, 0xFD}),  // MOV DPTR,#6271h; 09: MOVX; JZ 09
       true},
      {"breakpoint after the poll",
       Program({0xE0, 0x20, 0xE7, 0xFC, 0x0D, 0xA5}),  // 06: poll; 0A: INC R5; TRAP
       true, 0x0A},
  };
  // When the status changes, the total run length and the slice length,
  // chosen to end runs inside turns, at turn ends and past the change.
  struct Timing {
    uint64_t busyUntil, total, slice;
  };
  const std::vector<Timing> timings = {
      {640, 2000, 2000}, {641, 2000, 208}, {643, 700, 13}, {5000, 4999, 321}, {7, 300, 5},
  };
  for (const LoopCase& c : cases) {
    for (const Timing& t : timings) {
      SCOPED_TRACE(std::string(c.name) + ", busy until " + std::to_string(t.busyUntil) +
                   ", slices of " + std::to_string(t.slice));
      uint64_t skippedOn = 0, skippedOff = 0;
      const Outcome on =
          RunSlices(c.code, t.busyUntil, t.total, t.slice, true, c.breakpointAt, &skippedOn);
      const Outcome off =
          RunSlices(c.code, t.busyUntil, t.total, t.slice, false, c.breakpointAt, &skippedOff);
      EXPECT_TRUE(on == off) << "cycles " << on.cycles << " / " << off.cycles << ", pc "
                             << on.pc << " / " << off.pc << ", instructions "
                             << on.instructions << " / " << off.instructions;
      EXPECT_EQ(skippedOff, 0u);
      if (!c.skips) {
        EXPECT_EQ(skippedOn, 0u);
      }
    }
    // A long busy time: a loop that may be skipped is.
    uint64_t skipped = 0;
    RunSlices(c.code, 100000, 100000, 100000, true, c.breakpointAt, &skipped);
    EXPECT_EQ(skipped > 1000, c.skips) << c.name;
  }
}

TEST(PollSkip, HooksThatWatchEveryInstructionTurnSkippingOff) {
  Machine m(Program({0xE0, 0x20, 0xE7, 0xFC, 0xA5}), 10000, true);
  uint64_t seen = 0;
  m.cpu.onCycles = [&](int n) { seen += static_cast<uint64_t>(n); };
  EXPECT_EQ(m.cpu.Run(20000), Stop::kTrap);
  EXPECT_EQ(seen, m.cpu.State().cycles);
  EXPECT_EQ(m.cpu.skippedTurns, 0u);
}

// --- whole programming runs through the engine ------------------------------

struct RunRecord {
  uint64_t simUs = 0;
  uint64_t chipUs = 0;
  std::vector<uint8_t> flash, info;
  Outcome cpu{};
  std::vector<std::string> breaches;
  int transfers = 0, commands = 0;
  uint64_t words = 0, skippedTurns = 0;
};

// Connects, erases, writes a random image over the whole flash and
// verifies it by checksum, on a fresh bench.
RunRecord ProgramWholeChip(const char* part, int32_t record, bool skip) {
  RunRecord r;
  auto bench = std::make_shared<Bench>();
  AdapterConfig config;
  config.type = 8;
  config.serial = 20041234;
  Adapter& adapter = bench->AddAdapter(config);
  TargetPort& port = adapter.Part<TargetPort>();
  port.ownSupplyMv = 3300;
  port.Attach(std::make_unique<cc::CcChip>(*cc::FindChip(part)));
  cc::CcChip& chip = *port.chip();
  chip.Cpu().skipPolls = skip;
  platform::usb::ScopedBench scoped(bench);
  OpenAdapterAndSelect(adapter.hwVersion(), record);
  const uint64_t start = platform::os::CurrentClock().NowUs();
  EXPECT_EQ(Tgt_Connect(), 1);
  g_setup.FlashEraseModeIndex = 1;
  LoadRandomCodeImage(1.0, 5);
  EXPECT_EQ(ProgramWriteImage(), 1);
  EXPECT_EQ(Code_Word_Sum_Verify_Mask(), 1);
  EXPECT_EQ(Tgt_Verify_Checksum(), 1);
  r.simUs = platform::os::CurrentClock().NowUs() - start;
  Link_Close();
  Setup_Reset_Defaults();
  r.chipUs = chip.NowUs();
  r.flash = chip.Flash().main;
  r.info = chip.Flash().info;
  Cpu8051& core = chip.Cpu();
  r.cpu = Outcome{{}, core.State().cycles, core.State().instructions, core.Pc(),
                  core.State().sfr, {}, 0};
  for (int i = 0; i < 256; ++i) r.cpu.idata[i] = core.Idata(static_cast<uint8_t>(i));
  for (const auto& b : bench->Breaches()) r.breaches.push_back(b.rule + ": " + b.detail);
  r.transfers = adapter.counters().transfersOut;
  r.commands = adapter.counters().commands;
  r.words = chip.FlashCtl().wordsWritten;
  r.skippedTurns = core.skippedTurns;
  return r;
}

TEST(PollSkip, AWholeChipProgrammedThroughTheEngineComesOutTheSame) {
  struct Part {
    const char* chip;
    int32_t record;
  };
  for (const Part& part : {Part{"CC2530F256", 26}, Part{"CC2430F128", 6}}) {
    SCOPED_TRACE(part.chip);
    const RunRecord on = ProgramWholeChip(part.chip, part.record, true);
    const RunRecord off = ProgramWholeChip(part.chip, part.record, false);
    EXPECT_GT(on.skippedTurns, on.words);  // the word polls were skipped
    EXPECT_EQ(off.skippedTurns, 0u);
    EXPECT_EQ(on.simUs, off.simUs);
    EXPECT_EQ(on.chipUs, off.chipUs);
    EXPECT_TRUE(on.flash == off.flash);
    EXPECT_TRUE(on.info == off.info);
    EXPECT_TRUE(on.cpu == off.cpu) << "cycles " << on.cpu.cycles << " / " << off.cpu.cycles;
    EXPECT_EQ(on.breaches, off.breaches);
    EXPECT_TRUE(on.breaches.empty());
    EXPECT_EQ(on.transfers, off.transfers);
    EXPECT_EQ(on.commands, off.commands);
    EXPECT_EQ(on.words, off.words);
  }
}

}  // namespace
}  // namespace sim::core
