// A CC chip behind a simulated adapter: the adapter commands for the
// lines, the debug port, debug commands, memory access and status waits,
// sent as packets the way the host sends them.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "protocol/link.h"
#include "protocol/opcodes.h"
#include "sim/bench/bench.h"
#include "sim/cc/chip.h"
#include "sim/cc/figures.h"
#include "sim/ports/target_port.h"
#include "sim/tests/cc_wire.h"

namespace sim {
namespace {

using testing::Bytes;

// A bench with one adapter and a chip wired to it (own supply 3300 mV).
struct Rig {
  Bench bench;
  Adapter& adapter;
  cc::CcChip* chip = nullptr;
  testing::Wire wire;

  Rig(const char* part, int type, int ownSupplyMv = 3300)
      : adapter(bench.AddAdapter(Config(type))), wire{adapter, bench.clock()} {
    TargetPort& port = adapter.Part<TargetPort>();
    port.ownSupplyMv = ownSupplyMv;
    port.Attach(std::make_unique<cc::CcChip>(*cc::FindChip(part)));
    chip = port.chip();
  }
  static AdapterConfig Config(int type) {
    AdapterConfig c;
    c.type = type;
    c.serial = 20041234;
    return c;
  }
  Bytes Send(const Bytes& commands, bool reply = false) { return wire.Send(commands, reply); }
  Bytes Fetch(const Bytes& commands, size_t bytes) { return wire.Fetch(commands, bytes); }
  Bytes Probe(bool newer) { return wire.Probe(newer); }
  std::set<std::string> Rules() { return wire.Rules(); }
};

TEST(CcOnAdapter, ProbeReadsStatusChipIdAndRevision) {
  struct Case {
    const char* part;
    int type;
    uint8_t id;
  };
  for (const Case& c :
       {Case{"CC2530F256", 8, 0xA5}, Case{"CC2430F128", 4, 0x85}, Case{"CC1110F32", 6, 0x01}}) {
    SCOPED_TRACE(c.part);
    Rig w(c.part, c.type);
    Bytes r = w.Probe(w.chip->Newer());
    EXPECT_EQ(r[1] & cc::status::kCpuHalted, cc::status::kCpuHalted);
    EXPECT_EQ(r[2], c.id);
    EXPECT_EQ(r[3], w.chip->Figures().revision);
    EXPECT_EQ(r[4], r[1]);
    EXPECT_TRUE(w.adapter.Breaches().empty());
  }
}

TEST(CcOnAdapter, AbsentAndUnpoweredTargetsAnswerNoChip) {
  Rig absent("CC2530F64", 8);
  absent.adapter.Part<TargetPort>().Attach(nullptr);
  Bytes r = absent.Probe(true);
  EXPECT_EQ(r[2], 0xFF);
  Rig unpowered("CC2530F64", 8);
  unpowered.adapter.Part<TargetPort>().ownSupplyMv = 0;
  r = unpowered.Probe(true);
  EXPECT_EQ(r[2], 0x00);
}

TEST(CcOnAdapter, MemoryAccessThroughTheResultBuffer) {
  Rig w("CC2530F128", 8);
  w.Probe(true);
  // XDATA write at DPTR, then read back with the word fetch.
  w.Send({108, 0x57, 0x90, 0x01, 0x00, 112, 4, 0xDE, 0xAD, 0xBE, 0xEF});
  EXPECT_EQ(w.Fetch({108, 0x57, 0x90, 0x01, 0x00, 124, 120, 0x00, 0x04}, 4),
            (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
  // Internal RAM through 148 and 144.
  w.Send({148, 0x40, 3, 1, 2, 3});
  EXPECT_EQ(w.Fetch({124, 144, 0x40, 3}, 3), (Bytes{1, 2, 3}));
  // CODE in bank 3 through FMAP and the CODE read.
  for (int i = 0; i < 6; ++i) w.chip->Flash().main[3 * 0x8000 + 0x10 + i] = uint8_t(0x60 + i);
  EXPECT_EQ(
      w.Fetch({108, 0x57, 0x75, 0x9F, 0x03, 108, 0x57, 0x90, 0x80, 0x10, 124, 122, 0x00, 0x06}, 6),
      (Bytes{0x60, 0x61, 0x62, 0x63, 0x64, 0x65}));
  // A kept instruction answer comes in the reply.
  Bytes r = w.Send({124, 105, 0x56, 0xE5, 0x41}, true);
  EXPECT_EQ(r[1], 2);
  EXPECT_TRUE(w.adapter.Breaches().empty());
}

TEST(CcOnAdapter, OpeningAndClosingCommandsKeepTheProgramsRegisters) {
  Rig w("CC2530F64", 8);
  w.Probe(true);
  w.chip->Cpu().SetA(0x77);
  w.chip->Cpu().SetDptr(0x1234);
  w.chip->Cpu().SetReg(0, 0x55);
  w.chip->Cpu().Idata(0x90) = 0x9A;
  Bytes r = w.Send({161, 108, 0x57, 0x90, 0x00, 0x20, 124, 101, 0x55, 0xE0, 160}, true);
  (void)r;
  EXPECT_EQ(w.Fetch({157, 124, 146, 0x90, 1, 156}, 1), (Bytes{0x9A}));
  EXPECT_EQ(w.chip->Cpu().A(), 0x77);
  EXPECT_EQ(w.chip->Cpu().Dptr(), 0x1234);
  EXPECT_EQ(w.chip->Cpu().Reg(0), 0x55);
}

TEST(CcOnAdapter, WaitLineReturnsWhenTheRoutineHalts) {
  Rig w("CC2430F64", 4);
  w.Probe(false);
  // A routine in RAM at F000h that spins about 50000 cycles, then halts:
  //   F000 MOV R6,#100    7E 64
  //   F002 MOV R7,#250    7F FA     <-+
  //   F004 DJNZ R7,F004   DF FE       |
  //   F006 DJNZ R6,F002   DE FA     --+
  //   F008 TRAP           A5
  w.Send(
      {108, 0x57, 0x90, 0xF0, 0x00, 112, 9, 0x7E, 0x64, 0x7F, 0xFA, 0xDF, 0xFE, 0xDE, 0xFA, 0xA5});
  w.Send({108, 0x57, 0x75, 0xC7, 0x41, 108, 0x57, 0x02, 0xF0, 0x00, 96, 0x4C});
  EXPECT_FALSE(w.chip->Halted());
  // Wait for status bit 5 high, at most 1000 polls of 13 us.
  uint64_t before = w.bench.clock().NowUs();
  w.Send({140, 0x20, 0xFF, 0x03, 0xE8}, true);
  EXPECT_TRUE(w.chip->Halted());
  EXPECT_EQ(w.chip->Cpu().Pc(), 0xF009);
  uint64_t took = w.bench.clock().NowUs() - before;
  EXPECT_GT(took, 3000u);  // 50300 cycles at 16 MHz
  EXPECT_LT(took, 4500u);  // with the two transfers
  EXPECT_TRUE(w.adapter.Breaches().empty());
}

TEST(CcOnAdapter, BurstWriteThroughRawBytesFillsRamByDma) {
  Rig w("CC2530F256", 8);
  w.Probe(true);
  // Descriptor at 0070h, DMA armed, WR_CONFIG 22h, then the burst: header
  // and the first bytes raw (168), the last byte as a one-byte command.
  w.Send({108, 0x57, 0x90, 0x00, 0x70, 112, 8, 0x62, 0x60, 0x00, 0x80, 0x02, 0xA0, 0x1F, 0x12});
  w.Send({148, 0xD4, 3, 0x70, 0x00, 0x01, 100, 0x1D, 0x22});
  w.Send({168, 7, 0x80, 6, 1, 2, 3, 4, 5, 96, 6, 100, 0x1D, 0x26, 148, 0xD6, 1, 0x81});
  EXPECT_EQ(w.Fetch({108, 0x57, 0x90, 0x00, 0x80, 124, 120, 0x00, 0x06}, 6),
            (Bytes{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(w.adapter.Breaches().empty());
}

TEST(CcOnAdapter, TheChipFollowsTheAdaptersSupplyUpAndDown) {
  Rig w("CC2530F256", 8, 0);
  EXPECT_EQ(w.Probe(true)[2], 0x00);  // no supply yet
  // 3300 mV and the supply switched on; 5 ms for it to rise.
  w.Send({19, 0x0C, 0xE4, 0x00, 0xD2, 0x00, 0x05, 77, 136, 0x13, 0x88});
  EXPECT_EQ(w.Probe(true)[2], 0xA5);
  EXPECT_TRUE(w.chip->InDebug());
  // Off: the supply falls through the brown-out level and the chip loses
  // debug mode and its RAM.
  w.chip->Sram()[0x100] = 0x5A;
  w.Send({76});
  for (int i = 0; i < 5; ++i) w.Send({136, 0xEA, 0x60});  // 5 x 60 ms
  w.Send({97, 0x34});
  EXPECT_FALSE(w.chip->Powered());
  EXPECT_FALSE(w.chip->InDebug());
  EXPECT_EQ(w.chip->Sram()[0x100], 0x00);
  // Back on, the chip comes up running until it is entered again.
  w.Send({77, 136, 0x13, 0x88});
  w.Send({97, 0x34});
  EXPECT_TRUE(w.chip->Powered());
  EXPECT_FALSE(w.chip->InDebug());
  EXPECT_EQ(w.Probe(true)[2], 0xA5);
}

TEST(CcOnAdapter, DebugTrafficWithTheDebugPortDetachedIsABreach) {
  Rig w("CC2530F256", 8);
  w.Send({53});
  w.Send({97, 0x34});
  EXPECT_TRUE(w.Rules().count("debug-port-detached"));
}

TEST(CcOnAdapter, DebugBytesCostTimeAtTheInterfaceClock) {
  Rig w("CC2530F256", 8);
  w.Probe(true);
  uint64_t before = w.bench.clock().NowUs();
  Bytes cmds;
  for (int i = 0; i < 10; ++i) cmds.insert(cmds.end(), {108, 0x57, 0x90, 0x00, 0x00});
  w.Send(cmds);
  w.Send({}, true);
  // 50 bytes out and 10 in at 4 MHz cost more than 100 us.
  EXPECT_GT(w.bench.clock().NowUs() - before, 100u);
}

}  // namespace
}  // namespace sim
