// The gang adapter from the far side of the wire: six target ports behind
// one adapter running the gang firmware, driven with raw packets. Same-data
// commands act on every active port at once, per-target data and answers
// travel bit-parallel, ports outside the mask never move, and six chips
// take the time of one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ccdebug/ram_routines.h"
#include "protocol/gang_firmware.h"
#include "protocol/gang_opcodes.h"
#include "sim/adapter_hardware.h"
#include "sim/cc/chip.h"
#include "sim/commands.h"
#include "sim/gang_port.h"
#include "sim/tests/gang_wire.h"

namespace sim {
namespace {

using testing::Bytes;
using testing::GangRig;
using testing::Six;
using testing::SplitLines;
using testing::SpreadLines;

std::string SixTargets(const char* part, const std::string& extra = "") {
  std::string lines;
  for (int p = 1; p <= 6; ++p) {
    lines += "target port=" + std::to_string(p) + " chip=" + part;
    if (!extra.empty() && extra[0] == char('0' + p)) lines += " " + extra.substr(2);
    lines += "\n";
  }
  return lines;
}

constexpr Six kTestRecord = {0x81, 0x42, 0x24, 0x18, 0x99, 0x66};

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

TEST(GangBench, DebugEntryAnswersEveryTargetBitParallel) {
  GangRig g(SixTargets("CC2530F256", "3 chipid=0x8D"));
  const Bytes r = g.Probe();
  ASSERT_GE(r.size(), 33u);
  const Six status = SplitLines(r, 1), ids = SplitLines(r, 9), revs = SplitLines(r, 17);
  for (int t = 0; t < 6; ++t) {
    SCOPED_TRACE(t + 1);
    EXPECT_EQ(status[t] & cc::status::kCpuHalted, cc::status::kCpuHalted);
    EXPECT_EQ(ids[t], t == 2 ? 0x8D : 0xA5);
    EXPECT_EQ(revs[t], g.chip(t + 1)->Figures().revision);
  }
  EXPECT_TRUE(g.adapter->Breaches().empty());
}

TEST(GangBench, PortsOutsideTheMaskNeverMove) {
  // 0x2E: targets 1, 3, 4 and 6; targets 2 and 5 (lines 0x10 and 0x01) are
  // left out.
  GangRig g(SixTargets("CC2530F256"));
  for (int p = 1; p <= 6; ++p) g.chip(p)->Flash().main[0x100] = 0x12;
  g.Mask(0x2E);
  const Bytes r = g.Probe();
  const Six ids = SplitLines(r, 9);
  EXPECT_EQ(ids, (Six{0xA5, 0xFF, 0xA5, 0xA5, 0xFF, 0xA5}));
  // Chip erase, a same-data and a per-target write.
  g.Send({96, 0x14, 136, 0x4E, 0x20});
  g.Send({148, 0x70, 2, 0x11, 0x22});
  Bytes perTarget = {protocol::GANG_DATA_WRITE_PER_TARGET, 0x72, 1};
  const Bytes clock = SpreadLines(kTestRecord, 0x2E);
  perTarget.insert(perTarget.end(), clock.begin(), clock.end());
  g.Send(perTarget);
  for (int p : {2, 5}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(g.port(p).debugBytesOut(), 0u);
    EXPECT_FALSE(g.chip(p)->InDebug());
    EXPECT_EQ(g.chip(p)->Flash().main[0x100], 0x12);
  }
  for (int p : {1, 3, 4, 6}) {
    SCOPED_TRACE(p);
    EXPECT_GT(g.port(p).debugBytesOut(), 0u);
    EXPECT_EQ(g.chip(p)->Flash().main[0x100], 0xFF);
    EXPECT_EQ(g.chip(p)->Cpu().Idata(0x72), kTestRecord[p - 1]);
  }
  EXPECT_TRUE(g.adapter->Breaches().empty());
}

TEST(GangBench, PerTargetRamTestFindsTheBadCell) {
  GangRig g(SixTargets("CC2530F256", "4 faults=badram"));
  g.Probe();
  Bytes cmd = {protocol::GANG_DATA_WRITE_PER_TARGET, 0x70, 1};
  const Bytes clock = SpreadLines(kTestRecord, 0x3F);
  cmd.insert(cmd.end(), clock.begin(), clock.end());
  g.Send(cmd);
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
  Bytes cmd = {protocol::GANG_XDATA_WRITE_PER_TARGET, 1};
  const Bytes clock = SpreadLines(kTestRecord, 0x3F);
  cmd.insert(cmd.end(), clock.begin(), clock.end());
  g.Send(cmd);
  Bytes back = g.Fetch({108, 0x57, 0x90, 0xF0, 0x00, 124, protocol::GANG_XDATA_READ, 2}, 16);
  EXPECT_EQ(SplitLines(back, 0), (Six{0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A}));
  EXPECT_EQ(SplitLines(back, 8), kTestRecord);
  // 64 code bytes of every target in one request: 512 reply bytes.
  for (int p = 1; p <= 6; ++p) {
    for (int i = 0; i < 64; ++i) g.chip(p)->Flash().main[0x1000 + i] = uint8_t(p * 16 + i);
  }
  back = g.Fetch({108, 0x57, 0x90, 0x10, 0x00, 124, protocol::GANG_CODE_READ, 64}, 512);
  ASSERT_EQ(back.size(), 512u);
  for (int i = 0; i < 64; i += 21) {
    const Six bytes = SplitLines(back, size_t(i) * 8);
    for (int t = 0; t < 6; ++t) EXPECT_EQ(bytes[t], uint8_t((t + 1) * 16 + i)) << i << " " << t;
  }
  EXPECT_TRUE(g.adapter->Breaches().empty());
}

TEST(GangBench, UndrivenLinesReadOne) {
  GangRig g(SixTargets("CC2530F256", "2 faults=absent") + "");
  // Port 5 without supply: an own target line with a broken supply.
  g.port(5).unpowered = true;
  const Six ids = SplitLines(g.Probe(), 9);
  EXPECT_EQ(ids, (Six{0xA5, 0xFF, 0xA5, 0xA5, 0xFF, 0xA5}));
}

TEST(GangBench, BreachesOfTheGangProtocol) {
  const Bytes badClock = {protocol::GANG_DATA_WRITE_PER_TARGET, 0x70, 1, 0x40, 0, 0, 0, 0, 0, 0, 0};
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
    GangRig g(SixTargets("CC2530F256"));
    g.Probe();
    g.Mask(0x2E);
    ASSERT_TRUE(g.adapter->Breaches().empty());
    g.Send(c.commands);
    EXPECT_TRUE(g.Rules().count(c.rule));
  }
}

// A routine at F000h that spins about 50300 cycles and halts (see
// cc_adapter_test.cpp).
const Bytes kSpin = {0x7E, 0x64, 0x7F, 0xFA, 0xDF, 0xFE, 0xDE, 0xFA, 0xA5};

void StartSpin(GangRig& g) {
  Bytes load = {108, 0x57, 0x90, 0xF0, 0x00, protocol::ADP_XDATA_WRITE, uint8_t(kSpin.size())};
  load.insert(load.end(), kSpin.begin(), kSpin.end());
  g.Send(load);
  g.Send({108, 0x57, 0x75, 0xC7, 0x41, 108, 0x57, 0x02, 0xF0, 0x00, 96, 0x4C});
}

TEST(GangBench, WaitLineWaitsForEveryActiveTarget) {
  // Target 3 runs at half speed; target 6 is absent (its line reads 1).
  GangRig g(SixTargets("CC2430F64", "3 clock=8000") + "");
  g.port(6).Attach(nullptr);
  g.Probe(false);
  StartSpin(g);
  uint64_t before = g.now();
  g.Send({protocol::GANG_WAIT_LINE, protocol::kGangWaitHalted, 0x03, 0xE8}, true);
  const uint64_t took = g.now() - before;
  for (int p = 1; p <= 5; ++p) EXPECT_TRUE(g.chip(p)->Halted()) << p;
  EXPECT_GT(took, 6200u);  // 50300 cycles at 8 MHz
  EXPECT_LT(took, 8500u);

  // A count too short gives up after count x 22 us.
  g.Probe(false);
  StartSpin(g);
  before = g.now();
  g.Send({protocol::GANG_WAIT_LINE, protocol::kGangWaitHalted, 0x00, 0x32}, true);
  EXPECT_FALSE(g.chip(1)->Halted());
  EXPECT_GE(g.now() - before, 50u * protocol::kGangWaitCountUs);
  EXPECT_LT(g.now() - before, 4000u);
  EXPECT_TRUE(g.adapter->Breaches().empty());
}

// The count routine measures each target's clock: count over 5050 us less
// the count over 50 us, four kHz a count.
TEST(GangBench, EachTargetRunsAtItsOwnClock) {
  GangRig g(SixTargets("CC2530F256", "4 clock=9000"));
  g.Probe();
  Bytes load = {108, 0x57, 0x90, 0x00, 0x00, protocol::ADP_XDATA_WRITE, 29};
  load.insert(load.end(), kClockCountRoutine,
              kClockCountRoutine + 29);
  g.Send(load);
  auto count = [&](uint16_t us) {
    g.Send({96, 0x44, 148, 0x9F, 1, 0x00, 148, 0xC7, 1, 0x08, 108, 0x57, 0x02, 0x80, 0x00, 96,
            0x4C, 136, uint8_t(us >> 8), uint8_t(us), 96, 0x44});
    const Bytes r = g.Fetch({124, protocol::ADP_DATA_READ, 0x82, 2}, 16);
    const Six lo = SplitLines(r, 0), hi = SplitLines(r, 8);
    std::array<int, 6> out{};
    for (int t = 0; t < 6; ++t) out[t] = hi[t] << 8 | lo[t];
    return out;
  };
  const auto longRun = count(5050);
  const auto shortRun = count(50);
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
  const uint64_t before = g.now();
  Bytes same = {148, 0x20, 50};
  for (int i = 0; i < 50; ++i) same.push_back(uint8_t(i));
  g.Send(same);
  Bytes perTarget = {protocol::GANG_DATA_WRITE_PER_TARGET, 0x20, 6};
  for (int i = 0; i < 6; ++i) {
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

TEST(GangBench, SixTargetsTakeTheTimeOfOne) {
  const uint64_t one = MixTime(0x20);
  const uint64_t six = MixTime(0x3F);
  EXPECT_GT(one, 0u);
  EXPECT_EQ(six, one);
}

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

}  // namespace
}  // namespace sim
