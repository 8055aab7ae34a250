// The lamp group rule, the over-all result of a run per target, the supply
// test and the end banner.
#include "gang/app/gang_lamps.h"

#include <gtest/gtest.h>

#include "engine/setup/setup_keys.h"
#include "gang/app/gang_edition.h"
#include "gang/engine/gang_state.h"

namespace gang {
namespace {

// Follows results from the run state to what the operator sees: per-target results give the
// over-all result and a count, the count picks the end banner, and lamp calls fill an array of
// wanted pictures. Each test starts with six targets enabled, active and present and with the lock
// step off, then spoils single entries. Enable flags and active lines are separate state, and the
// lamp rules consult one or the other, so tests change them together or apart on purpose.
class GangRun : public ::testing::Test {
 protected:
  // The enable mask is stored before Gang_State_Take_Enable_Mask, which takes no argument. Present
  // is set after Gang_State_Start_Run, so that it holds the test's value whatever the start leaves
  // there.
  GangRun() {
    Gang_Edition_Install();
    g_setup.TargetsEnableMask = kAllTargets;
    Gang_State_Take_Enable_Mask();
    Gang_State_Start_Run();
    g_targetLineBits.activeMask = Gang_Lines_Of_Targets(kAllTargets);
    for (uint8_t& p : g_gangState.present) p = 1;
    g_setup.LockSecurityBitsEnable = 0;
  }
  // Changes the enable flags and the active lines together. A test that needs them to disagree
  // writes activeMask itself.
  void Enable(TargetMask mask) {
    g_setup.TargetsEnableMask = mask;
    Gang_State_Take_Enable_Mask();
    g_targetLineBits.activeMask = Gang_Lines_Of_Targets(mask);
  }
};

TEST_F(GangRun, DisabledTargetsGiveTheLineMaskAndTwo) {
  Enable(0x3F & ~0x02 & ~0x10);  // targets 2 and 5 off
  // Target bits and line bits are in different order: with targets 2 and 5 off the target mask is
  // 0x2D, while the line mask is 0x2E.
  EXPECT_EQ(g_targetLineBits.activeMask, 0x2E);
  // The answer counts the targets that passed; a disabled target is marked 2 and left out of the
  // count.
  EXPECT_EQ(Gang_Overall_Results(0), 4);
  const uint8_t expected[kGangTargets] = {1, 2, 1, 1, 2, 1};
  for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(g_gangState.overall[t], expected[t]) << t;

  GangLamps lamps;
  lamps.SetGroup(6, ids::kRowOverAll, kNoFilter, ids::kPicPassed);
  EXPECT_EQ(lamps.wanted[ids::kRowOverAll + 1], ids::kPicOff);
  EXPECT_EQ(lamps.wanted[ids::kRowOverAll + 4], ids::kPicOff);
  EXPECT_EQ(lamps.wanted[ids::kRowOverAll + 0], ids::kPicPassed);
}

TEST_F(GangRun, EachResultRowFailsItsTargetAlone) {
  // Pointers to the result arrays let one loop zero the fourth target in each array in turn.
  uint8_t(GangTargetState::*rows[])[kGangTargets] = {
      &GangTargetState::serial,  &GangTargetState::retain, &GangTargetState::verify,
      &GangTargetState::program, &GangTargetState::blank,  &GangTargetState::erase,
      &GangTargetState::present};
  for (auto row : rows) {
    // Starting the run again removes the zero that the previous row left; otherwise failures could
    // come from the wrong array.
    Gang_State_Start_Run();
    for (uint8_t& p : g_gangState.present) p = 1;
    (g_gangState.*row)[3] = 0;
    EXPECT_EQ(Gang_Overall_Results(0), 5);
    EXPECT_EQ(g_gangState.overall[3], 0);
  }
  // Blank 3 (blank where the code goes) counts by its bit 0.
  Gang_State_Start_Run();
  for (uint8_t& p : g_gangState.present) p = 1;
  // Bit 0 decides: 3 has it set and passes, 2 has it clear and fails, which leaves five of six.
  g_gangState.blank[2] = 3;
  g_gangState.blank[4] = 2;
  EXPECT_EQ(Gang_Overall_Results(0), 5);
  EXPECT_EQ(g_gangState.overall[2], 1);
  EXPECT_EQ(g_gangState.overall[4], 0);
}

TEST_F(GangRun, LockStepFailureAddsSixteen) {
  g_setup.LockSecurityBitsEnable = 1;
  g_gangState.lock[0] = 0;
  // Target 0 fails its lock, so five targets pass and 16 is added, giving 21. The banner then
  // shows the mixed Pass / Fail picture.
  EXPECT_EQ(Gang_Overall_Results(1), 16 | 5);
  EXPECT_EQ(Gang_End_Banner(1, 16 | 5), ids::kBannerPassFail);
  // Without the lock step the lock result does not count.
  EXPECT_EQ(Gang_Overall_Results(0), 6);
  // The same failed lock is still stored, but with argument 0 all six pass and the banner is a
  // plain pass.
  EXPECT_EQ(Gang_End_Banner(1, 6), ids::kBannerPass);
  for (uint8_t& p : g_gangState.present) p = 0;
  EXPECT_EQ(Gang_Overall_Results(0), 0);
  EXPECT_EQ(Gang_End_Banner(1, 0), ids::kBannerFail);
  // Results 15 and 31 give the idle banner although no target passed, while 1 and 600 with the
  // same zero count give a failure.
  EXPECT_EQ(Gang_End_Banner(15, 0), ids::kBannerIdle);
  EXPECT_EQ(Gang_End_Banner(31, 0), ids::kBannerIdle);
  EXPECT_EQ(Gang_End_Banner(600, 0), ids::kBannerFail);
}

TEST_F(GangRun, GroupRuleClampsKeepsLockedAndFilters) {
  GangLamps lamps;
  // Count above 6 is 6; a first lamp past the grid moves back.
  lamps.SetGroup(9, 40, kNoFilter, ids::kPicPending);
  // The count 9 becomes 6 and the first lamp 40 becomes 32 - 6 = 26, so lamps 26 to 31 are set and
  // lamp 25 keeps its picture.
  for (int l = 26; l < 32; ++l) EXPECT_EQ(lamps.wanted[l], ids::kPicPending) << l;
  EXPECT_EQ(lamps.wanted[25], ids::kPicOff);
  // 115 stays.
  lamps.wanted[ids::kRowConnect + 2] = ids::kPicLocked;
  lamps.SetGroup(6, ids::kRowConnect, kNoFilter, ids::kPicPassed);
  EXPECT_EQ(lamps.wanted[ids::kRowConnect + 2], ids::kPicLocked);
  EXPECT_FALSE(lamps.failureShown);
  // A filter changes only the lamps that show it.
  lamps.wanted[ids::kRowProgramVerify] = ids::kPicPending;
  // The third argument names the picture a lamp must show to be changed: the pending lamp turns,
  // its neighbour that is off does not.
  lamps.SetGroup(6, ids::kRowProgramVerify, ids::kPicPending, ids::kPicLocked);
  EXPECT_EQ(lamps.wanted[ids::kRowProgramVerify], ids::kPicLocked);
  EXPECT_EQ(lamps.wanted[ids::kRowProgramVerify + 1], ids::kPicOff);
  // Failure pictures raise the flag.
  lamps.SetGroup(1, ids::kRowEraseBlank + 1, kNoFilter, ids::kPicPartly);
  EXPECT_TRUE(lamps.failureShown);
}

// The line mask is written directly, so target 2 keeps its enable flag while its line is inactive.
// That is the one state in which the two rules give different pictures.
TEST_F(GangRun, SingleLampFromRowFourteenFollowsTheActiveLine) {
  // Target 2 enabled but its line not active: a single Erase/Blank lamp
  // shows 113, a single Connect lamp follows the enable flag.
  g_targetLineBits.activeMask = Gang_Lines_Of_Targets(0x3F & ~0x02);
  GangLamps lamps;
  lamps.SetGroup(1, ids::kRowEraseBlank + 1, kNoFilter, ids::kPicPassed);
  EXPECT_EQ(lamps.wanted[ids::kRowEraseBlank + 1], ids::kPicOff);
  lamps.SetGroup(1, ids::kRowConnect + 1, kNoFilter, ids::kPicPassed);
  EXPECT_EQ(lamps.wanted[ids::kRowConnect + 1], ids::kPicPassed);
  lamps.SetGroup(1, ids::kRowEraseBlank + 2, kNoFilter, ids::kPicFailed);
  EXPECT_EQ(lamps.wanted[ids::kRowEraseBlank + 2], ids::kPicFailed);
}

// A lamp by role lands in the window's row of that step with the state's
// picture: six targets set the row by the group rule, fewer each its own
// lamp; a role the window has no row for changes nothing.
TEST_F(GangRun, LampsByRoleFindTheirRowsAndPictures) {
  using job::LampRole;
  using job::LampState;
  struct Case {
    LampRole role;
    LampState state;
    int row, picture;
  } cases[] = {
      {LampRole::kOverAll, LampState::kPassed, ids::kRowOverAll, ids::kPicPassed},
      {LampRole::kConnect, LampState::kNotDone, ids::kRowConnect, ids::kPicLocked},
      {LampRole::kErase, LampState::kRunning, ids::kRowEraseBlank, ids::kPicRunning},
      {LampRole::kBlank, LampState::kPartly, ids::kRowEraseBlank, ids::kPicPartly},
      {LampRole::kWrite, LampState::kWritten, ids::kRowProgramVerify, ids::kPicWritten},
      {LampRole::kVerify, LampState::kFailed, ids::kRowProgramVerify, ids::kPicFailed},
      {LampRole::kLock, LampState::kPending, ids::kRowLock, ids::kPicPending},
  };
  for (const Case& c : cases) {
    GangLamps lamps;
    // Erase and blank share a row, as do write and verify, so a fresh GangLamps for each case
    // keeps one role's picture from being taken for the other's.
    lamps.Set(c.role, 0x3F, c.state);
    for (int t = 0; t < kGangTargets; ++t) EXPECT_EQ(lamps.wanted[c.row + t], c.picture) << t;
    GangLamps one;
    // Mask 0x08 has bit 3 set, so the lamp at index 3 changes and the other five stay off.
    one.Set(c.role, 0x08, c.state);
    for (int t = 0; t < kGangTargets; ++t) {
      EXPECT_EQ(one.wanted[c.row + t], t == 3 ? c.picture : ids::kPicOff) << t;
    }
  }
  GangLamps lamps;
  const auto before = lamps.wanted;
  // A failure is used on purpose: a role without a row must neither change a lamp nor raise the
  // failure flag.
  lamps.Set(LampRole::kRead, 0x3F, LampState::kFailed);
  lamps.Set(LampRole::kClock, 0x01, LampState::kPassed);
  EXPECT_EQ(lamps.wanted, before);
  EXPECT_FALSE(lamps.failureShown);
}

TEST_F(GangRun, LampsByRoleFilterPutAndBanner) {
  using job::LampRole;
  using job::LampState;
  GangLamps lamps;
  lamps.wanted[ids::kRowEraseBlank + 1] = ids::kPicPending;
  lamps.wanted[ids::kRowEraseBlank + 4] = ids::kPicPassed;
  // Just the pending lamp changes, to the picture for not done; the passed lamp and the one that
  // is off keep theirs.
  lamps.SetWhere(LampRole::kBlank, LampState::kPending, LampState::kNotDone);
  EXPECT_EQ(lamps.wanted[ids::kRowEraseBlank + 1], ids::kPicLocked);
  EXPECT_EQ(lamps.wanted[ids::kRowEraseBlank + 4], ids::kPicPassed);
  EXPECT_EQ(lamps.wanted[ids::kRowEraseBlank], ids::kPicOff);
  // Put passes the group rule: a locked lamp and an inactive line take it.
  g_targetLineBits.activeMask = Gang_Lines_Of_Targets(0x3F & ~0x04);
  lamps.wanted[ids::kRowConnect + 2] = ids::kPicLocked;
  // Index 2 is the target whose line was just made inactive, and its lamp is locked; SetGroup
  // would leave a locked lamp alone. The not-done picture raises no failure flag, the failed one
  // that follows does.
  lamps.Put(LampRole::kConnect, 2, LampState::kNotDone);
  EXPECT_FALSE(lamps.failureShown);
  lamps.Put(LampRole::kConnect, 2, LampState::kFailed);
  EXPECT_EQ(lamps.wanted[ids::kRowConnect + 2], ids::kPicFailed);
  EXPECT_TRUE(lamps.failureShown);
  struct Banner {
    job::BannerState state;
    int picture;
  } banners[] = {{job::BannerState::kIdle, ids::kBannerIdle},
                 {job::BannerState::kBusy, ids::kBannerActive},
                 {job::BannerState::kPassed, ids::kBannerPass},
                 {job::BannerState::kFailed, ids::kBannerFail},
                 {job::BannerState::kPassedSomeNotLocked, ids::kBannerPassFail}};
  for (const Banner& b : banners) {
    // The banner is lamp 0 of the same array, so it is checked through wanted like the others.
    lamps.SetBanner(b.state);
    EXPECT_EQ(lamps.wanted[0], b.picture);
  }
}

// Two conditions must both hold. For a 3300 setting 3000 is still down and 3001 is up, a margin of
// 300; for 2200 that margin would allow 1901, but the floor of 2000 decides, so 2001 is the first
// value up. A setting of 1800 stays down at 1900 for the same reason.
TEST_F(GangRun, SupplyUpAboveTwoVoltsAndNearTheSetting) {
  struct Case {
    int32_t setting, measured;
    bool up;
  } cases[] = {{3300, 2500, false}, {3300, 3001, true}, {3300, 3000, false},
               {2200, 2000, false}, {2200, 2001, true}, {1800, 1900, false}};
  for (const Case& c : cases) {
    g_setup.Vcc_in_mV = c.setting;
    EXPECT_EQ(Gang_Supply_Up(c.measured), c.up) << c.setting << " " << c.measured;
  }
}

}  // namespace
}  // namespace gang
