// One faulty target among six on the bench: the faulty one fails in the
// row that its fault touches, the five others pass, and a target dropped
// at connect never sees another byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "engine/ccdebug/debug.h"
#include "engine/target/loops.h"
#include "gang/engine/tests/gang_bench.h"

namespace {

using gangtest::Targets;

// Each test builds a bench of six targets with Start, where a text per port can give that target a
// fault, then connects and runs gang steps. The outcome is read from the per-target rows of
// g_gangState, the active mask and the simulated flash. Ports count from 1 and rows from 0, so
// port 3 is index 2. One parameterized test takes every fault through the same erase, write and
// two verifications; the others cover locked targets, a clock out of range, and absent or disabled
// targets.
constexpr int kFaulty = 3;  // port
constexpr int kIndex = kFaulty - 1;

// A small image: the first 4 KB.
void LoadSmallImage(uint32_t seed) {
  LoadRandomCodeImage(1.0, seed, 300);
  // From 0x1000 through g_flashEnd itself, bytes become undefined and hold 0xFF, the erased value,
  // so no code is left above the first 4 KB.
  for (int32_t a = 0x1000; a <= g_flashEnd; ++a) {
    g_code.image.data[a] = 0xFF;
    g_code.image.defined[a] = 0;
  }
}

// The member pointer picks the per-target array in which the fault must show, so one test body can
// check any row. Rows that give only three values run with procedure 0 and are not dropped.
struct FaultRow {
  const char* name;
  const char* keys;  // on port 3's line
  uint8_t (GangTargetState::*row)[kGangTargets];
  int32_t runningProcedure = 0;
  bool dropped = false;  // left out at connect: its flash never changes
};

class GangBenchCases : public gangtest::GangBench {};

class OneFaulty : public gangtest::GangBench, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(OneFaulty, FailsOnlyItsOwnRow) {
  const FaultRow& f = GetParam();
  std::vector<std::string> extra(6);
  extra[kIndex] = f.keys;
  Start(Targets(6, "CC2530F256", extra), "CC2530F256");
  g_gangRun.runningProcedure = f.runningProcedure;
  std::vector<uint8_t> before;
  // A port may have no chip at all; its flash must not be touched then, and the copy stays empty.
  if (Chip(kFaulty)) {
    std::fill(Flash(kFaulty).begin(), Flash(kFaulty).begin() + 0x2000, 0x3C);
    before = Flash(kFaulty);
  }
  const uint64_t bytesBefore = Gang().Debug(kFaulty).debugBytesOut();
  ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
  const uint64_t bytesAtConnect = Gang().Debug(kFaulty).debugBytesOut();
  g_setup.FlashEraseModeIndex = 1;
  LoadSmallImage(5);
  // A bit stuck at 0 where the image wants a 1.
  Code_Image_Put(g_code.image, 0x100, 0xFF);
  ASSERT_EQ(Code_Build_Masks(1, 0), 1);
  // The step as a whole returns 1 even with the slow eraser, whose failure shows only in its erase
  // entry.
  const int32_t erased = Tgt_Erase_All(kGangAccess);
  EXPECT_EQ(erased, 1);
  // The results of the write and of both verifications are not asserted, since they may depend on
  // the fault; the rows below decide.
  Tgt_Write_Range(0, g_flashEnd + 1, kGangAccess);
  Tgt_Verify_Checksum(kGangAccess);
  const uint8_t afterSums = g_gangState.verify[kIndex];
  // Set back to 1, so that a 0 after the read-back comes from the read-back and not from the sums
  // before it.
  g_gangState.verify[kIndex] = 1;
  Tgt_Verify_Read_Back(0, g_flashEnd + 1, kGangAccess);
  for (int t = 0; t < kGangTargets; ++t) {
    SCOPED_TRACE(t + 1);
    if (t == kIndex) {
      EXPECT_NE((g_gangState.*f.row)[t], 1);
    } else {
      EXPECT_EQ((g_gangState.*f.row)[t], 1);
      EXPECT_EQ(g_gangState.present[t], 1);
      EXPECT_EQ(g_gangState.verify[t], 1);
      EXPECT_EQ(g_gangState.program[t], 1);
      ExpectFlashIsWriteImage(Flash(t + 1));
    }
  }
  if (f.row == &GangTargetState::verify) {
    EXPECT_EQ(afterSums, 0) << "by sums too";
  }
  if (f.dropped) {
    EXPECT_FALSE(Target_Line_Active(kIndex));
    // Erase, write and both verifications have run since this count was taken, and none of them
    // may have reached the port.
    EXPECT_EQ(Gang().Debug(kFaulty).debugBytesOut(), bytesAtConnect) << "no byte after connect";
    EXPECT_GE(bytesAtConnect, bytesBefore);
    if (Chip(kFaulty)) {
      // The copy dates from before the connect, so this also shows that the connect erased
      // nothing.
      EXPECT_EQ(Flash(kFaulty), before);
    }
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Gang, OneFaulty, ::testing::Values(
    FaultRow{"absent", "faults=absent", &GangTargetState::present, 0, true},
    FaultRow{"badram", "faults=badram", &GangTargetState::present, 0, true},
    FaultRow{"anotherchip", "chipid=0x85", &GangTargetState::present, 0, true},
    FaultRow{"locked", "faults=locked", &GangTargetState::present, 0, true},
    FaultRow{"stuckbit", "stuck=0x100:0x01:0x00", &GangTargetState::verify},
    FaultRow{"slowerase", "slowerase=100", &GangTargetState::erase},
    FaultRow{"clock9000", "clock=9000", &GangTargetState::program}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(GangBenchCases, ALockedTargetIsErasedOnlyWhenTheProcedureAllows) {
  struct Case {
    int32_t running;
    int32_t unblock;
    bool erased;
  };
  // Erase all clears a locked target with the setting off; auto program does so only with the
  // setting on; with no procedure running the setting alone does nothing.
  const Case cases[] = {{kRunningEraseAll, 0, true},
                        {kRunningAutoProgram, 1, true},
                        {kRunningAutoProgram, 0, false},
                        {0, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.running * 10 + c.unblock);
    std::vector<std::string> extra(6);
    extra[kIndex] = "faults=locked";
    Start(Targets(6, "CC2530F256", extra), "CC2530F256");
    std::fill(Flash(kFaulty).begin(), Flash(kFaulty).begin() + 0x100, 0x3C);
    g_gangRun.runningProcedure = c.running;
    g_setup.UnblockDebugEn = c.unblock;
    // The connect passes in all four cases, as five good targets remain; only the entries of
    // target 3 tell them apart.
    ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
    EXPECT_EQ(g_gangState.present[kIndex], c.erased ? 1 : 0);
    EXPECT_EQ(g_gangState.connect[kIndex], c.erased ? 1 : 2);
    // Target 3 is bit 0x08 of the mask: 0x3F without it is 0x37.
    EXPECT_EQ(g_targetLineBits.activeMask, c.erased ? 0x3F : 0x37);
    EXPECT_EQ(Flash(kFaulty)[0x10], c.erased ? 0xFF : 0x3C);
    Stop();
  }
}

TEST_F(GangBenchCases, ClockOutOfRangeIsReplacedAndTheMinimumKept) {
  std::vector<std::string> extra(6);
  extra[3] = "clock=9000";
  Start(Targets(6, "CC2530F256", extra), "CC2530F256");
  ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
  EXPECT_EQ(g_gangDebug.clockKhz[3], 16000);
  EXPECT_EQ(g_gangRun.clockValid[3], 0);
  // The minimum keeps the measured clock of about 9000, not the 16000 put in its place for target
  // 4.
  EXPECT_NEAR(g_gangDebug.clockMin, 9000, 100);
  for (int t : {0, 1, 2, 4, 5}) EXPECT_EQ(g_gangRun.clockValid[t], 1) << t;
}

TEST_F(GangBenchCases, AnAbsentTargetLeavesTheMask) {
  std::vector<std::string> extra(6);
  extra[1] = "faults=absent";
  Start(Targets(6, "CC2530F256", extra), "CC2530F256", 0x07);  // targets 1 to 3
  // The enable argument has target 1 at bit 0, but the mask has it at the top: 0x07 becomes 0x38.
  // Losing target 2, bit 0x10, leaves 0x28.
  EXPECT_EQ(g_targetLineBits.activeMask, 0x38);
  ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
  EXPECT_EQ(g_targetLineBits.activeMask, 0x28);
  EXPECT_EQ(g_gangState.present[1], 0);
  EXPECT_EQ(g_gangState.present[0], 1);
  EXPECT_EQ(g_gangState.present[2], 1);
}

TEST_F(GangBenchCases, DisabledTargetsGetNoDebugByteAndKeepTheirFlash) {
  Start(Targets(6, "CC2530F256"), "CC2530F256", 0x2D);  // targets 2 and 5 off
  // The missing bits are 0x10 for target 2 and 0x01 for target 5.
  EXPECT_EQ(g_targetLineBits.activeMask, 0x2E);
  for (int p : {2, 5}) std::fill(Flash(p).begin(), Flash(p).begin() + 0x3000, 0x42);
  const std::vector<uint8_t> two = Flash(2), five = Flash(5);
  ASSERT_EQ(Tgt_Connect(kGangAccess), 1);
  g_setup.FlashEraseModeIndex = 1;
  LoadSmallImage(9);
  ASSERT_EQ(Program(), 1);
  EXPECT_EQ(Tgt_Verify_Checksum(kGangAccess), 1);
  // The count runs from the start of the bench, so even the connect must leave disabled ports
  // alone.
  for (int p : {2, 5}) EXPECT_EQ(Gang().Debug(p).debugBytesOut(), 0u) << p;
  EXPECT_EQ(Flash(2), two);
  EXPECT_EQ(Flash(5), five);
  for (int p : {1, 3, 4, 6}) {
    SCOPED_TRACE(p);
    ExpectFlashIsWriteImage(Flash(p));
    EXPECT_EQ(g_gangState.verify[p - 1], 1);
  }
}

}  // namespace
