// The gang adapter from the far side of the wire: six target ports behind
// one adapter running the gang firmware, driven with raw packets. Same-data
// commands act on every active port at once, per-target data and answers
// travel bit-parallel, ports outside the mask never move, and six chips
// take the time of one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/ccdebug/ram_routines.h"
#include "protocol/cc85xx.h"
#include "protocol/gang_firmware.h"
#include "protocol/gang_opcodes.h"
#include "sim/adapter/adapter_hardware.h"
#include "sim/cc/chip.h"
#include "sim/commands/commands.h"
#include "sim/ports/gang_port.h"
#include "sim/tests/gang_wire.h"
#include "testsupport/bench_session.h"

namespace sim {
namespace {

using testing::Bytes;
using testing::GangRig;
using testing::Six;
using testing::SplitLines;
using testing::SpreadLines;

// Six targets of `part`; `extra` ("<port> <keys>") adds keys to one port's
// line.
std::string SixTargets(const char* part, const std::string& extra = "") {
  // The first character of `extra` is the port digit, which must be 1 to 6, and the text from the
  // third character on becomes that port's keys. "3 chipid=0x8D" puts "chipid=0x8D" into keys[2],
  // and the other five ports keep an empty entry.
  std::vector<std::string> keys(6);
  if (!extra.empty()) keys[extra[0] - '1'] = extra.substr(2);
  return testsupport::Targets(6, part, keys);
}

// One byte per target, index 0 for target 1. All six differ, so an answer that lands on the wrong
// line or is copied from a neighbour shows up in a comparison.
constexpr Six kTestRecord = {0x81, 0x42, 0x24, 0x18, 0x99, 0x66};

// The table and the handlers are checked in both directions: a listed code needs a handler, and a
// code from 0 to 255 that the table lacks must have none. Adding a command to one side alone fails
// here.
TEST(GangBench, EveryGangCommandHasAHandler) {
  for (const auto& row : protocol::kGangOpcodeTable) {
    if (row.code == protocol::ADP_END) continue;  // ends the packet's parse
    EXPECT_NE(FindGangHandler(row.code), nullptr) << int(row.code);
  }
  for (int code = 0; code < 256; ++code) {
    if (!protocol::FindGangOpcode(uint8_t(code))) {
      EXPECT_EQ(FindGangHandler(uint8_t(code)), nullptr) << code;
    }
  }
}

// Each answer byte takes eight reply bytes, one per bit, with every target on its own line. After
// the byte at offset 0, the status therefore starts at 1, the chip id at 9 and the revision at 17.
TEST(GangBench, DebugEntryAnswersEveryTargetBitParallel) {
  struct Case {
    const char* adapter;
    const char* part;
    uint8_t id;
  };
  const Case cases[] = {
      {"adapter serial=20041234 type=8 firmware=gang vtarget=3300", "CC2530F256", 0xA5},
      {"adapter serial=20041234 type=7 firmware=gang vtarget=3300", "CC2530F256", 0xA5},
      {"adapter serial=20040017 type=5 firmware=gang vtarget=3300", "CC2430F128", 0x85},
      {"adapter serial=20040017 type=6 firmware=gang vtarget=3300", "CC2430F128", 0x85},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.adapter);
    // Target 3 gets a chip id of its own, so the test can tell six separate answers from one
    // answer repeated on all lines.
    GangRig g(SixTargets(c.part, "3 chipid=0x8D"), c.adapter);
    // The debug entry takes a flag for the chip generation. It is read from the chip model, so
    // both families run through the same loop.
    const bool newer = g.chip(1)->Newer();
    const Bytes r = g.Probe(newer);
    ASSERT_GE(r.size(), 33u);
    const Six status = SplitLines(r, 1), ids = SplitLines(r, 9), revs = SplitLines(r, 17);
    for (int t = 0; t < 6; ++t) {
      SCOPED_TRACE(t + 1);
      EXPECT_EQ(status[t] & cc::status::kCpuHalted, cc::status::kCpuHalted);
      EXPECT_EQ(ids[t], t == 2 ? 0x8D : c.id);
      EXPECT_EQ(revs[t], g.chip(t + 1)->Figures().revision);
    }
    EXPECT_TRUE(g.adapter->Breaches().empty());
  }
}

TEST(GangBench, PortsOutsideTheMaskNeverMove) {
  // 0x2E: targets 1, 3, 4 and 6; targets 2 and 5 (lines 0x10 and 0x01) are
  // left out.
  GangRig g(SixTargets("CC2530F256"));
  // A byte that is neither erased (0xFF) nor zero marks each flash, so the later check can tell an
  // erased chip from an untouched one.
  for (int p = 1; p <= 6; ++p) g.chip(p)->Flash().main[0x100] = 0x12;
  g.Mask(0x2E);
  const Bytes r = g.Probe();
  const Six ids = SplitLines(r, 9);
  // Targets 2 and 5 give 0xFF because nobody drives their lines and an undriven line reads as ones
  // in each of the eight bits.
  EXPECT_EQ(ids, (Six{0xA5, 0xFF, 0xA5, 0xA5, 0xFF, 0xA5}));
  // Chip erase, a same-data and a per-target write.
  g.Send({96, 0x14, 136, 0x4E, 0x20});
  // The two bytes land at 0x70 and 0x71. The per-target write below uses 0x72, so neither
  // overwrites the other.
  g.Send({148, 0x70, 2, 0x11, 0x22});
  Bytes perTarget = {protocol::GANG_DATA_WRITE_PER_TARGET, 0x72, 1};
  // SpreadLines turns the six target bytes into eight clock bytes. It gets the same mask as the
  // adapter, because a bit set on an inactive line counts as a breach.
  const Bytes clock = SpreadLines(kTestRecord, 0x2E);
  perTarget.insert(perTarget.end(), clock.begin(), clock.end());
  g.Send(perTarget);
  for (int p : {2, 5}) {
    SCOPED_TRACE(p);
    // Zero debug bytes out is the strict test: it covers the debug entry, the erase and both
    // writes, not just their effect on memory.
    EXPECT_EQ(g.port(p).debugBytesOut(), 0u);
    EXPECT_FALSE(g.chip(p)->InDebug());
    EXPECT_EQ(g.chip(p)->Flash().main[0x100], 0x12);
  }
  for (int p : {1, 3, 4, 6}) {
    SCOPED_TRACE(p);
    EXPECT_GT(g.port(p).debugBytesOut(), 0u);
    EXPECT_EQ(g.chip(p)->Flash().main[0x100], 0xFF);
    // The record is indexed by port and not by position among the active ones: target 6 receives
    // kTestRecord[5] even though it is only the fourth active target.
    EXPECT_EQ(g.chip(p)->Cpu().Idata(0x72), kTestRecord[p - 1]);
  }
  EXPECT_TRUE(g.adapter->Breaches().empty());
}

// The lock must show on target 2 alone, and the erase that lifts it must leave the flash of the
// other five as it was.
TEST(GangBench, ALockedTargetIsErasedAloneUnderItsMask) {
  GangRig g(SixTargets("CC2530F256", "2 faults=locked"));
  for (int p = 1; p <= 6; ++p) g.chip(p)->Flash().main[0x40] = 0x00;
  Six status = SplitLines(g.Probe(), 1);
  for (int t = 0; t < 6; ++t) {
    EXPECT_EQ(status[t] & cc::status::kDebugLocked, t == 1 ? cc::status::kDebugLocked : 0) << t + 1;
  }
  // Chip erase on target 2 alone, then the debug entry again.
  g.Mask(0x10);
  // The wait follows the erase in the same packet. Its count 0x0BB8 is 3000, which at 22 us a
  // count allows up to 66 ms before it gives up.
  g.Send({96, 0x14, protocol::GANG_WAIT_LINE, 0x07, 0x0B, 0xB8});
  // The mask stays in force until it is set again, so all six targets are selected before the
  // second debug entry. Otherwise only target 2 would answer.
  g.Mask(0x3F);
  status = SplitLines(g.Probe(), 1);
  EXPECT_EQ(status[1] & cc::status::kDebugLocked, 0);
  for (int p = 1; p <= 6; ++p) EXPECT_EQ(g.chip(p)->Flash().main[0x40], p == 2 ? 0xFF : 0x00) << p;
  EXPECT_TRUE(g.adapter->Breaches().empty());
}

// A different byte is written to address 0x70 of each target and read back. Target 4 should have
// returned 0x18, so the 0x00 from its bad cell stands out while the other five still match.
TEST(GangBench, PerTargetRamTestFindsTheBadCell) {
  GangRig g(SixTargets("CC2530F256", "4 faults=badram"));
  g.Probe();
  Bytes cmd = {protocol::GANG_DATA_WRITE_PER_TARGET, 0x70, 1};
  const Bytes clock = SpreadLines(kTestRecord, 0x3F);
  cmd.insert(cmd.end(), clock.begin(), clock.end());
  g.Send(cmd);
  // One data byte comes back as eight reply bytes, hence the length of 8 for a count of 1.
  const Bytes back = g.Fetch({124, protocol::ADP_DATA_READ, 0x70, 1}, 8);
  Six expect = kTestRecord;
  expect[3] = 0x00;  // the cell forgot
  EXPECT_EQ(SplitLines(back, 0), expect);
  EXPECT_TRUE(g.adapter->Breaches().empty());
}

TEST(GangBench, XdataAndCodeTravelPerTarget) {
  GangRig g(SixTargets("CC2430F128"));
  g.Probe(false);
  // Same data to all, then a second byte per target; read both back with
  // the one-byte count.
  g.Send({108, 0x57, 0x90, 0xF0, 0x00, protocol::ADP_XDATA_WRITE, 1, 0x5A});
  // No address is sent here: the bytes go to 0xF001, where the previous write left the pointer.
  // Another pointer instruction in between would break the read-back below.
  Bytes cmd = {protocol::GANG_XDATA_WRITE_PER_TARGET, 1};
  const Bytes clock = SpreadLines(kTestRecord, 0x3F);
  cmd.insert(cmd.end(), clock.begin(), clock.end());
  g.Send(cmd);
  // The pointer has to be set back to 0xF000 before reading. Two bytes make 16 reply bytes: the
  // shared byte in the first eight, the per-target byte in the second eight.
  Bytes back = g.Fetch({108, 0x57, 0x90, 0xF0, 0x00, 124, protocol::GANG_XDATA_READ, 2}, 16);
  EXPECT_EQ(SplitLines(back, 0), (Six{0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A}));
  EXPECT_EQ(SplitLines(back, 8), kTestRecord);
  // 64 code bytes of every target in one request: 512 reply bytes.
  for (int p = 1; p <= 6; ++p) {
    // At any one offset the six targets hold different values, 16 apart. The largest is 6 * 16 +
    // 63 = 159, so nothing wraps in the byte.
    for (int i = 0; i < 64; ++i) g.chip(p)->Flash().main[0x1000 + i] = uint8_t(p * 16 + i);
  }
  back = g.Fetch({108, 0x57, 0x90, 0x10, 0x00, 124, protocol::GANG_CODE_READ, 64}, 512);
  ASSERT_EQ(back.size(), 512u);
  // A step of 21 samples offsets 0, 21, 42 and 63, which includes the first and the last byte.
  // Offset 63 begins at reply byte 504, the last group of eight.
  for (int i = 0; i < 64; i += 21) {
    const Six bytes = SplitLines(back, size_t(i) * 8);
    for (int t = 0; t < 6; ++t) EXPECT_EQ(bytes[t], uint8_t((t + 1) * 16 + i)) << i << " " << t;
  }
  EXPECT_TRUE(g.adapter->Breaches().empty());
}

// Two different causes of silence, a target that is absent and a port without supply, must look
// the same to the host: 0xFF on that line, with the other four targets unaffected.
TEST(GangBench, UndrivenLinesReadOne) {
  GangRig g(SixTargets("CC2530F256", "2 faults=absent") + "");
  // Port 5 without supply: an own target line with a broken supply.
  g.port(5).unpowered = true;
  const Six ids = SplitLines(g.Probe(), 9);
  EXPECT_EQ(ids, (Six{0xA5, 0xFF, 0xA5, 0xA5, 0xFF, 0xA5}));
}

TEST(GangBench, BreachesOfTheGangProtocol) {
  // Clock bytes may use only the low six bits, so 0x40 is the first bit beyond the lines.
  const Bytes badClock = {protocol::GANG_DATA_WRITE_PER_TARGET, 0x70, 1, 0x40, 0, 0, 0, 0, 0, 0, 0};
  // 0x10 is a valid line, but the mask 0x2E set in the loop leaves it out, so this breaks a
  // different rule from the clock byte above.
  const Bytes offMask = {protocol::GANG_DATA_WRITE_PER_TARGET, 0x70, 1, 0x10, 0, 0, 0, 0, 0, 0, 0};
  struct Case {
    const char* what;
    Bytes commands;
    const char* rule;
  };
  const Case cases[] = {
      {"mask beyond the six lines", {protocol::GANG_TARGET_MASK, 0x7F}, "gang-mask"},
      {"raw debug bytes", {168, 1, 0x00}, "gang-command"},
      {"second boot channel", {193, 0, 0}, "gang-command"},
      {"boot status of MCU 1", {213}, "gang-command"},
      {"wait spec with stray bits", {protocol::GANG_WAIT_LINE, 0x45, 0, 1}, "gang-wait-spec"},
      {"clock byte beyond the six lines", badClock, "gang-line-bits"},
      {"clock byte on an inactive line", offMask, "gang-inactive-line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh rig, so a breach noted for an earlier case can't satisfy the check of
    // a later one.
    GangRig g(SixTargets("CC2530F256"));
    g.Probe();
    g.Mask(0x2E);
    // The entry and the mask must not breach anything themselves; only then does the rule found
    // below come from the command under test.
    ASSERT_TRUE(g.adapter->Breaches().empty());
    g.Send(c.commands);
    EXPECT_TRUE(g.Rules().count(c.rule));
  }
}

// A routine at F000h that spins about 50300 cycles and halts (see
// cc_adapter_test.cpp).
const Bytes kSpin = {0x7E, 0x64, 0x7F, 0xFA, 0xDF, 0xFE, 0xDE, 0xFA, 0xA5};

// Loads the routine into RAM at 0xF000 on all active targets, then jumps there and lets them run.
// The targets must already be in debug mode, so callers probe first. It returns with the cores
// still spinning and leaves the waiting to the caller.
void StartSpin(GangRig& g) {
  Bytes load = {108, 0x57, 0x90, 0xF0, 0x00, protocol::ADP_XDATA_WRITE, uint8_t(kSpin.size())};
  load.insert(load.end(), kSpin.begin(), kSpin.end());
  g.Send(load);
  g.Send({108, 0x57, 0x75, 0xC7, 0x41, 108, 0x57, 0x02, 0xF0, 0x00, 96, 0x4C});
}

TEST(GangBench, WaitLineWaitsForEveryActiveTarget) {
  // Target 3 runs at half speed; target 6 is absent (its line reads 1).
  GangRig g(SixTargets("CC2430F64", "3 clock=8000") + "");
  // With no chip attached, the line of port 6 reads 1, and that must not hold up the wait for the
  // other five.
  g.port(6).Attach(nullptr);
  g.Probe(false);
  StartSpin(g);
  uint64_t before = g.now();
  g.Send({protocol::GANG_WAIT_LINE, protocol::kGangWaitHalted, 0x03, 0xE8}, true);
  const uint64_t took = g.now() - before;
  for (int p = 1; p <= 5; ++p) EXPECT_TRUE(g.chip(p)->Halted()) << p;
  // The full-speed targets finish in about 3.1 ms and target 3 in about 6.3 ms. The lower bound
  // therefore fails if the wait ends with the first halted target instead of the slowest.
  EXPECT_GT(took, 6200u);  // 50300 cycles at 8 MHz
  EXPECT_LT(took, 8500u);

  // A count too short gives up after count x 22 us.
  g.Probe(false);
  StartSpin(g);
  before = g.now();
  // The count 0x32 is 50, so the wait ends after 50 * 22 = 1100 us. That is well before even a
  // full-speed target is through its 3.1 ms, so chip 1 must still be running.
  g.Send({protocol::GANG_WAIT_LINE, protocol::kGangWaitHalted, 0x00, 0x32}, true);
  EXPECT_FALSE(g.chip(1)->Halted());
  EXPECT_GE(g.now() - before, 50u * protocol::kGangWaitCountUs);
  // The upper bound leaves room for the transfer itself but would catch a wait that ignores its
  // count.
  EXPECT_LT(g.now() - before, 4000u);
  EXPECT_TRUE(g.adapter->Breaches().empty());
}

// The count routine measures each target's clock: count over 5050 us less
// the count over 50 us, four kHz a count.
TEST(GangBench, EachTargetRunsAtItsOwnClock) {
  GangRig g(SixTargets("CC2530F256", "4 clock=9000"));
  g.Probe();
  // The 29 bytes are written to XDATA address 0x0000, while the jump in `count` goes to code
  // address 0x8000. The write of 0x08 to register 0xC7 makes that RAM visible there, so it must
  // come before the jump.
  Bytes load = {108, 0x57, 0x90, 0x00, 0x00, protocol::ADP_XDATA_WRITE, 29};
  load.insert(load.end(), kClockCountRoutine, kClockCountRoutine + 29);
  g.Send(load);
  // Halts the targets, starts the routine, lets it run for `us` microseconds and halts them again.
  // It all goes out in one packet, so the adapter and not the host times the run. The result is
  // each target's 16-bit counter.
  auto count = [&](uint16_t us) {
    g.Send({96,
            0x44,
            148,
            0x9F,
            1,
            0x00,
            148,
            0xC7,
            1,
            0x08,
            108,
            0x57,
            0x02,
            0x80,
            0x00,
            96,
            0x4C,
            136,
            uint8_t(us >> 8),
            uint8_t(us),
            96,
            0x44});
    // The counter is left in the 8051 data pointer, at 0x82 and 0x83, low byte first.
    const Bytes r = g.Fetch({124, protocol::ADP_DATA_READ, 0x82, 2}, 16);
    const Six lo = SplitLines(r, 0), hi = SplitLines(r, 8);
    std::array<int, 6> out{};
    for (int t = 0; t < 6; ++t) out[t] = hi[t] << 8 | lo[t];
    return out;
  };
  const auto longRun = count(5050);
  const auto shortRun = count(50);
  // Start and stop overhead is the same in both runs and drops out of the difference. Over the
  // remaining 5000 us a 16 MHz target counts about 4000 and the 9 MHz one about 2250. The
  // tolerance of 40 kHz is ten counts.
  for (int t = 0; t < 6; ++t) {
    EXPECT_NEAR(4 * (longRun[t] - shortRun[t]), t == 3 ? 9000 : 16000, 40) << t + 1;
  }
  EXPECT_TRUE(g.adapter->Breaches().empty());
}

// The adapter's time for a mix of same-data writes, per-target writes,
// reads and a line wait with `mask` active.
uint64_t MixTime(uint8_t mask) {
  GangRig g(SixTargets("CC2530F256"));
  g.Mask(mask);
  g.Probe();
  // Time is taken after the debug entry, so only the mix itself is compared.
  const uint64_t before = g.now();
  Bytes same = {148, 0x20, 50};
  for (int i = 0; i < 50; ++i) same.push_back(uint8_t(i));
  g.Send(same);
  Bytes perTarget = {protocol::GANG_DATA_WRITE_PER_TARGET, 0x20, 6};
  for (int i = 0; i < 6; ++i) {
    // The spread is eight bytes per data byte whatever the mask, so packets are equally long for
    // one target and for six. Without that the two times couldn't be compared.
    const Bytes c = SpreadLines(kTestRecord, mask);
    perTarget.insert(perTarget.end(), c.begin(), c.end());
  }
  g.Send(perTarget);
  g.Fetch({124, protocol::ADP_DATA_READ, 0x20, 64}, 512);
  g.Send({108, 0x57, 0x90, 0x00, 0x00, protocol::GANG_CODE_READ, 64, 96, 0x14,
          protocol::GANG_WAIT_LINE, 0x07, 0x03, 0xE8},
         true);
  EXPECT_TRUE(g.adapter->Breaches().empty());
  return g.now() - before;
}

// Simulated time is repeatable, so the two are compared for exact equality, not within a
// tolerance. The check against zero keeps two empty measurements from passing as equal.
TEST(GangBench, SixTargetsTakeTheTimeOfOne) {
  const uint64_t one = MixTime(0x20);
  const uint64_t six = MixTime(0x3F);
  EXPECT_GT(one, 0u);
  EXPECT_EQ(six, one);
}

// With no firmware key in the adapter line the reply is no longer bit-parallel: status, id and
// revision sit at bytes 1, 2 and 3 instead of 1, 9 and 17. The other five ports must not see a
// single debug byte.
TEST(GangBench, TheSingleFirmwareDrivesPortOneOnly) {
  GangRig g(SixTargets("CC2530F256"), "adapter serial=20041234 type=8 vtarget=3300");
  EXPECT_FALSE(RunsGangFirmware(*g.adapter));
  const Bytes r = g.Probe();
  EXPECT_EQ(r[2], 0xA5);  // one byte a answer
  EXPECT_EQ(r[4], r[1]);
  for (int p = 2; p <= 6; ++p) EXPECT_EQ(g.port(p).debugBytesOut(), 0u) << p;
  // 81 is a line of the single firmware, not a mask.
  g.Send({protocol::GANG_TARGET_MASK});
  EXPECT_TRUE(g.adapter->Breaches().empty());
}

// The same adapter type appears with and without the gang firmware, so the answer has to follow
// the firmware that runs and can't be derived from the type.
TEST(GangBench, TheRunningFirmwarePicksTheCommandTable) {
  struct Case {
    const char* line;
    bool gang;
  };
  const Case cases[] = {
      {"adapter serial=20041234 type=8 firmware=gang", true},
      {"adapter serial=20041234 type=8", false},
      {"adapter serial=20041234 type=7 firmware=gang", true},
      {"adapter serial=20041234 type=7", false},
      {"adapter serial=20040017 type=5 firmware=gang", true},
      {"adapter serial=20040017 type=6 firmware=gang", true},
      {"adapter serial=20040017 type=6", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string error;
    auto bench = Bench::Parse(std::string(c.line) + "\n", &error);
    ASSERT_TRUE(bench) << error;
    EXPECT_EQ(RunsGangFirmware(bench->adapter(0)), c.gang);
  }
  // An older gang adapter that the host loads with the configuration-2
  // table runs the gang firmware under id 128.
  std::string error;
  auto bench = Bench::Parse("adapter serial=20040017 type=5\n", &error);
  ASSERT_TRUE(bench) << error;
  Adapter& a = bench->adapter(0);
  // The table is loaded straight into the adapter's memory, as a host download would leave it. The
  // adapter line itself never mentions the gang firmware, so the check has to look at what is
  // loaded.
  a.WithPart<AdapterHardware>(
      [](AdapterHardware& hw) { hw.memory.Load(protocol::OldGangFirmwareTable(5, 2)); });
  EXPECT_TRUE(RunsGangFirmware(a));
  EXPECT_EQ(a.WithPart<AdapterHardware>([](AdapterHardware& hw) { return hw.memory.FirmwareId(); }),
            128);
  // A type-8 gang firmware reports the gang ids.
  auto newer = Bench::Parse("adapter serial=20041234 type=8 firmware=gang\n", &error);
  ASSERT_TRUE(newer) << error;
  newer->adapter(0).WithPart<AdapterHardware>([](AdapterHardware& hw) {
    EXPECT_EQ(hw.boot->FirmwareIdWord(0), 0xC111);
    EXPECT_EQ(hw.boot->FirmwareIdWord(1), 0xA529);
    EXPECT_EQ(hw.boot->FirmwareIdWord(2), 0xA129);
  });
}

// The refused lines cover ports just outside the range (0 and 7), a port named twice, a port or
// firmware the adapter type doesn't offer, and chips or keys that don't go together. The parser
// signals refusal with a null bench.
TEST(GangBench, BenchFileLinesForPorts) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"adapter serial=20041234 type=8\ntarget port=6 chip=CC2530F256 clock=9000", true},
      {"adapter serial=20040017 type=4 hw=2\ntarget port=2 chip=CC2430F64", false},
      {"adapter serial=20041234 type=8\ntarget port=7 chip=CC2530F256", false},
      {"adapter serial=20041234 type=8\ntarget port=0 chip=CC2530F256", false},
      {"adapter serial=20041234 type=8\ntarget port=2 chip=CC2530F256\n"
       "target port=2 chip=CC2530F64",
       false},
      {"adapter serial=20041234 type=8\ntarget port=3 chip=CC8530 faults=badram", false},
      {"adapter serial=20041234 type=8\ntarget port=3 chip=CC8530 mcu=1", false},
      {"adapter serial=20041234 type=8\ntarget port=3 chip=CC1010", false},
      {"adapter serial=20041234 type=8\ntarget chip=CC2530F256 clock=500", false},
      {"adapter serial=20040017 type=4 hw=2 firmware=gang", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_EQ(Bench::Parse(c.text, &error) != nullptr, c.valid) << error;
  }
}

// Six CC8530 boot loaders, each on its port's boot channel 0: one command
// reaches every active loader, and their answers come back bit-parallel.
struct BootGang {
  GangRig g;
  // Sets up the SPI channel, pauses 3000 us and then sends the entry value to all loaders. The
  // tests' boot commands rely on this having happened, so it belongs in the constructor.
  explicit BootGang(const std::string& extra) : g(SixTargets("CC8530", extra)) {
    namespace c8 = protocol::cc85xx;
    g.Send({c8::kAdpSpiSetup, 2, 0xF0, 0x4E, 0x20, c8::kAdpMode0, 0x09, 0xC4, 136, 0x0B, 0xB8});
    Bytes entry = {c8::kAdpCommand, c8::kCmdEntry, 4};
    entry.insert(entry.end(), c8::kEntryValue, c8::kEntryValue + 4);
    g.Send(entry);
  }
  // The boot status word of every target.
  std::array<uint16_t, 6> Status() {
    // The status follows the byte at offset 0, high byte first, in two groups of eight. An absent
    // target gives 0xFFFF.
    const Bytes r = g.Send({protocol::cc85xx::kAdpStatus}, true);
    const Six hi = SplitLines(r, 1), lo = SplitLines(r, 9);
    std::array<uint16_t, 6> out{};
    for (int t = 0; t < 6; ++t) out[t] = uint16_t(hi[t] << 8 | lo[t]);
    return out;
  }
  void Wait(uint16_t us) { g.Send({136, uint8_t(us >> 8), uint8_t(us)}); }
  // A 1 KB page from the adapter's RAM buffer.
  void WritePage(uint16_t addr, const Bytes& page) {
    namespace c8 = protocol::cc85xx;
    // The page goes to the adapter once, however many targets are active, in pieces of at most 54
    // bytes. 1024 bytes make 18 full pieces and a last one of 52.
    for (size_t at = 0; at < page.size(); at += 54) {
      const size_t n = std::min<size_t>(54, page.size() - at);
      const uint16_t ram = uint16_t(c8::kProgramRamAddr + at);
      Bytes cmd = {c8::kAdpRamAddr, uint8_t(ram >> 8), uint8_t(ram), c8::kAdpRamWrite, uint8_t(n)};
      cmd.insert(cmd.end(), page.begin() + long(at), page.begin() + long(at + n));
      g.Send(cmd);
    }
    // Only after the buffer is full does this one command start programming on every loader in the
    // mask. The ten argument bytes end with the two guard words, high byte first. It doesn't wait
    // for completion; the caller does.
    g.Send({c8::kAdpCommand, c8::kCmdProgram, 10, 0x60, 0x00, uint8_t(addr >> 8), uint8_t(addr),
            0x01, 0x00, c8::kGuardFirst >> 8, c8::kGuardFirst & 0xFF, c8::kGuardSecond >> 8,
            c8::kGuardSecond & 0xFF});
  }
};

TEST(GangBench, SixBootLoadersProgramSideBySide) {
  namespace c8 = protocol::cc85xx;
  // Target 5 is absent; target 2 has a stuck bit inside the image.
  BootGang b("5 faults=absent");
  // Bit 0 at 0x8010 is stuck at 0. The image byte there is 16 * 13 + 1 = 0xD1, which needs that
  // bit set, so the fault really does alter the image of target 2.
  b.g.gang().Spi(2).mcu(0)->StickBits(0x8010, 0x01, 0x00);
  // The information block: 26 bytes of every target in the result buffer.
  const Bytes info =
      b.g.Fetch({c8::kAdpCommand, c8::kCmdInfo, 2, 0x00, c8::kInfoSelector, c8::kAdpRead, 26}, 208);
  ASSERT_EQ(info.size(), 208u);
  // Word k takes 16 reply bytes, high byte first, so it starts at 16 * k. Word 12 covers bytes 192
  // to 207, the last of the 208.
  auto word = [&](int k) {
    const Six hi = SplitLines(info, size_t(16 * k)), lo = SplitLines(info, size_t(16 * k + 8));
    std::array<uint16_t, 6> out{};
    for (int t = 0; t < 6; ++t) out[t] = uint16_t(hi[t] << 8 | lo[t]);
    return out;
  };
  for (int t = 0; t < 6; ++t) {
    EXPECT_EQ(word(0)[t], t == 4 ? 0xFFFF : c8::kGuardFirst) << t + 1;
    EXPECT_EQ(word(12)[t], t == 4 ? 0xFFFF : 0x8530) << t + 1;
  }
  // Erase all, then an image page: length 0x100 at 0x801C, its CRC after
  // it. Target 6 is left out of the write.
  b.g.Send({c8::kAdpCommand, c8::kCmdErase, 4, c8::kGuardFirst >> 8, c8::kGuardFirst & 0xFF,
            c8::kGuardSecond >> 8, c8::kGuardSecond & 0xFF});
  b.Wait(30000);
  for (uint16_t s : {b.Status()[0], b.Status()[1], b.Status()[5]})
    EXPECT_EQ(s, c8::kStatusEraseDone);
  Bytes page(1024, 0xFF);
  for (int i = 0; i < 0x100; ++i) page[i] = uint8_t(i * 13 + 1);
  // The length 0x00000100 is written high byte first at offset 0x1C. This must precede the CRC
  // calculation, because the CRC covers these bytes too.
  page[0x1C] = 0, page[0x1D] = 0, page[0x1E] = 0x01, page[0x1F] = 0x00;
  const uint32_t crc = c8::Crc32(page.data(), 0x100);
  for (int i = 0; i < 4; ++i) page[0x100 + i] = uint8_t(crc >> (24 - 8 * i));
  b.g.Mask(0x3D);
  const uint64_t before6 = b.g.gang().bootCommandsOut(6);
  b.WritePage(0x8000, page);
  // The command counter shows that target 6 was not addressed at all, and the flash check further
  // down shows that it kept its erased 0xFF.
  EXPECT_EQ(b.g.gang().bootCommandsOut(6), before6);
  EXPECT_GT(b.g.gang().bootCommandsOut(1), before6);
  b.Wait(10000);
  EXPECT_EQ(b.Status()[0], c8::kStatusPageDone);
  EXPECT_EQ(b.g.gang().Spi(6).mcu(0)->FlashAt(0x8001), 0xFF);
  for (int p : {1, 2, 3, 4}) EXPECT_EQ(b.g.gang().Spi(p).mcu(0)->FlashAt(0x8001), page[1]) << p;
  // The image check judges each target by its own CRC.
  b.g.Mask(0x3F);
  // Checks the 0x100 bytes from 0x8000 on all six targets at once. The mask had to be widened
  // again first, or target 6 would not report its missing image.
  b.g.Send({c8::kAdpCommand, c8::kCmdCrc, 8, 0, 0, 0x80, 0x00, 0, 0, 0x01, 0x00});
  b.Wait(5000);
  const auto status = b.Status();
  EXPECT_EQ(status[0], c8::kStatusCrcImageOk);
  EXPECT_EQ(status[1], c8::kStatusCrc);  // the stuck bit spoilt its image
  EXPECT_EQ(status[2], c8::kStatusCrcImageOk);
  EXPECT_EQ(status[3], c8::kStatusCrcImageOk);
  EXPECT_EQ(status[4], 0xFFFF);
  EXPECT_EQ(status[5], c8::kStatusCrc);  // never written
  const Bytes sum = b.g.Fetch({c8::kAdpRead, 4}, 32);
  // Only targets 1, 3 and 4 hold a good image. Their four CRC bytes arrive high byte first and
  // must equal the value computed here on the host side.
  for (int t : {0, 2, 3}) {
    uint32_t got = 0;
    for (int g = 0; g < 4; ++g) got = got << 8 | SplitLines(sum, size_t(8 * g))[t];
    EXPECT_EQ(got, crc) << t + 1;
  }
  EXPECT_TRUE(b.g.adapter->Breaches().empty());
}

TEST(GangBench, ATypeSevenReloadedWithTheGangImagesRunsTheGangFirmware) {
  std::string error;
  auto bench = Bench::Parse("adapter serial=20041234 type=7\n", &error);
  ASSERT_TRUE(bench) << error;
  Adapter& a = bench->adapter(0);
  EXPECT_FALSE(RunsGangFirmware(a));
  a.WithPart<AdapterHardware>([](AdapterHardware& hw) {
    BootLoader& loader = *hw.boot;
    std::string breach;
    uint64_t now = 0;
    // The guard steps come in a fixed sequence: enter, start, then the RAM load, after which words
    // are accepted.
    ASSERT_TRUE(loader.Guard(1, protocol::kBootGuardEnter, now, &breach)) << breach;
    loader.Guard(0, protocol::kBootGuardStart, now, &breach);
    loader.Guard(1, protocol::kBootGuardRamLoad, now, &breach);
    const auto ram = protocol::GangRamImageSet(17);
    for (int slot : {protocol::kRamImageSlotB, protocol::kRamImageSlotA}) {
      const auto& d = ram[slot];
      // An image goes over in chunks of 512 bytes, each filled into the loader's buffer by
      // LoadWords and then stored by Program. The word index starts again at 0 for each chunk.
      for (uint32_t chunk = 0; chunk < d.size; chunk += 512) {
        const uint32_t n = std::min<uint32_t>(512, d.size - chunk);
        for (uint32_t w = 0; w < n / 4; w += 13) {
          // A load carries at most 13 words, or 52 bytes. A full chunk of 128 words takes ten
          // loads, the last with 11 words. Only whole words are sent, so image sizes need to be
          // multiples of four.
          const uint32_t count = std::min<uint32_t>(13, n / 4 - w);
          uint8_t wire[52];
          for (uint32_t k = 0; k < count; ++k) {
            // The wire carries each word with its bytes reversed: image bytes 0, 1, 2, 3 go out as
            // 3, 2, 1, 0.
            for (int j = 0; j < 4; ++j) wire[4 * k + j] = d.data[chunk + 4 * (w + k) + 3 - j];
          }
          ASSERT_TRUE(loader.LoadWords(int(count), int(w), wire, &breach)) << breach;
        }
        ASSERT_TRUE(loader.Program(d.loadAddress + chunk, now, &breach)) << breach;
      }
    }
    // The loader is started again before the ids are read, so they describe the images just
    // stored.
    loader.Guard(0, protocol::kBootGuardStart, now, &breach);
    EXPECT_EQ(loader.FirmwareIdWord(0), 0xC011);
    EXPECT_EQ(loader.FirmwareIdWord(1), 0xA429);
    EXPECT_EQ(loader.FirmwareIdWord(2), 0xA029);
  });
  EXPECT_TRUE(RunsGangFirmware(a));
}

TEST(GangBench, EachPortLoadsAndSavesItsOwnFlash) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(YQD_BINARY_DIR) / "sim_gang_ports";
  // Files from an earlier run would let the reload find old contents, so the directory starts out
  // empty. This also means the first load has to cope with flash files that don't exist yet.
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string lines = "adapter serial=20041234 type=8 firmware=gang vtarget=3300\n";
  for (int p = 1; p <= 6; ++p) {
    const std::string file = "port" + std::to_string(p) + ".bin";
    lines += "target port=" + std::to_string(p) + " chip=CC2430F64 flash=" + file +
             " save=" + file + "\n";
  }
  { std::ofstream(dir / "bench.txt") << lines; }
  std::string error;
  {
    // This bench lives only inside the inner block. Its flash images are written when it is
    // destroyed, so the block must end before the files are checked.
    auto bench = Bench::Load((dir / "bench.txt").string(), &error);
    ASSERT_NE(bench, nullptr) << error;
    bench->adapter(0).WithPart<GangPort>([](GangPort& gang) {
      // A different value per port, 0x10 to 0x60, reveals a port that saves to or loads from
      // another port's file.
      for (int p = 1; p <= 6; ++p) gang.Debug(p).chip()->Flash().main[0x200] = uint8_t(0x10 * p);
    });
  }
  for (int p = 1; p <= 6; ++p) {
    // Each file holds the whole 64 KB flash of the chip, not just the changed byte.
    EXPECT_EQ(fs::file_size(dir / ("port" + std::to_string(p) + ".bin")), 0x10000u) << p;
  }
  auto bench = Bench::Load((dir / "bench.txt").string(), &error);
  ASSERT_NE(bench, nullptr) << error;
  bench->adapter(0).WithPart<GangPort>([](GangPort& gang) {
    for (int p = 1; p <= 6; ++p) EXPECT_EQ(gang.Debug(p).chip()->Flash().main[0x200], 0x10 * p);
  });
}

}  // namespace
}  // namespace sim
