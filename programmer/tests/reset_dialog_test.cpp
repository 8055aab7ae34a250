// The reset options dialog: the clamps of its four edits, the radio groups
// with their out-of-range values, the edits each final action enables, OK
// and Cancel.
#include "programmer/dialogs/reset_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/setup/setup_keys.h"
#include "platform/ui/headless.h"
#include "programmer/edition/app_state.h"

namespace programmer {
namespace {

using platform::ui::Dialog;
using D = ResetOptionDlg;

// The dialog works on the global g_setup, so the defaults are restored after each test as well as
// before. useUi_ refers to ui_ and must stay declared after it.
class ResetDialogTest : public ::testing::Test {
 protected:
  ResetDialogTest() : useUi_(ui_) {
    App_State_Reset();
    Setup_Reset_Defaults();
  }
  ~ResetDialogTest() override { Setup_Reset_Defaults(); }
  // The dialog is modal, so the steps are registered before it opens and run while it is up. They
  // have to close it, with OK or Escape; what follows Run then sees the final setup.
  void Run(const std::function<void(Dialog&)>& steps) {
    ui_.OnModal(D::kDialogId, steps);
    Device_Reset_Dialog();
    EXPECT_TRUE(ui_.ScriptProblems().empty());
  }
  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend useUi_;
};

// Both pulse edits are held to 1..2000, the Vcc off time to 50..5000 and the run time to 0..120.
// Text that is no number ends at the lower limit, as "abc" gives 1, and a 0x prefix is read as
// hexadecimal, so "0x20" gives 32.
TEST_F(ResetDialogTest, TypedTimesAreHeldWithinTheirLimits) {
  struct Case {
    int edit;
    const char* typed;
    int32_t* setting;
    int32_t kept;
  } cases[] = {
      {D::kPulseTime, "0", &g_setup.ResetPulseTime, 1},
      {D::kPulseTime, "1500", &g_setup.ResetPulseTime, 1500},
      {D::kPulseTime, "3000", &g_setup.ResetPulseTime, 2000},
      {D::kPulseTime, "abc", &g_setup.ResetPulseTime, 1},
      {D::kPulseTime, "0x20", &g_setup.ResetPulseTime, 32},
      {D::kIdleTime, "0", &g_setup.ResetIdleTime, 1},
      {D::kIdleTime, "2500", &g_setup.ResetIdleTime, 2000},
      {D::kVccOffTime, "20", &g_setup.VccAsResetOffTime, 50},
      {D::kVccOffTime, "9000", &g_setup.VccAsResetOffTime, 5000},
      {D::kRunTime, "200", &g_setup.ApplProgramRunTime, 120},
      {D::kRunTime, "-5", &g_setup.ApplProgramRunTime, 0},
      {D::kRunTime, "0", &g_setup.ApplProgramRunTime, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " into " + std::to_string(c.edit));
    // Each row starts from the defaults, so a value kept by the row before cannot make this one
    // pass. The setting pointers stay good because g_setup is one global object.
    Setup_Reset_Defaults();
    g_setup.ResetTimeIndex = 4;          // the custom pulse edits enabled
    g_setup.ApplicationStartEnable = 2;  // the Vcc off and run time edits enabled
    Run([&](Dialog& d) {
      ASSERT_TRUE(d.UserEdit(c.edit, c.typed));
      EXPECT_EQ(d.Text(c.edit), c.typed);  // not shown back until the next refresh
      d.UserClick(D::kOk);
    });
    EXPECT_EQ(*c.setting, c.kept);
  }
}

// ReleaseIOstate belongs to the kLines buttons and Reset3stEn to the kReleased ones, despite their
// names. An unknown pulse index is shown as the first choice and stored as 0 on OK, while the odd
// ReleaseIOstate of 3 is shown as tristated but kept as 3.
TEST_F(ResetDialogTest, ShowsTheSetupAndItsOddValues) {
  g_setup.ResetTimeIndex = 7;
  g_setup.ReleaseIOstate = 3;
  g_setup.Reset3stEn = 1;
  g_setup.ApplicationStartEnable = 0;
  g_setup.ResetPulseTime = 25;
  Run([](Dialog& d) {
    EXPECT_EQ(d.Caption(), "Target's Reset Options");
    EXPECT_TRUE(d.IsChecked(D::kPulse10));
    EXPECT_TRUE(d.IsChecked(D::kLinesTristated));
    EXPECT_TRUE(d.IsChecked(D::kReleasedTristate));
    EXPECT_FALSE(d.IsChecked(D::kReleasedHigh));
    EXPECT_TRUE(d.IsChecked(D::kKeepReset));
    // The number is padded on the left to four characters.
    EXPECT_EQ(d.Text(D::kPulseTime), "  25");
    // All four edits are off: the pulse index is not the custom one, 4, and the final action is 0,
    // keeping the reset.
    for (int id : {D::kPulseTime, D::kIdleTime, D::kVccOffTime, D::kRunTime}) {
      EXPECT_FALSE(d.IsEnabled(id)) << id;
    }
    d.UserKey({platform::ui::VK_RETURN, '\r'});  // Enter stores nothing
    EXPECT_EQ(g_setup.ResetTimeIndex, 7);
    // This click works only because Enter left the dialog open.
    d.UserClick(D::kOk);
  });
  EXPECT_EQ(g_setup.ResetTimeIndex, 0);
  EXPECT_EQ(g_setup.ReleaseIOstate, 3);
  EXPECT_EQ(g_setup.Reset3stEn, 1);
}

TEST_F(ResetDialogTest, EachChoiceEnablesItsEdits) {
  Run([](Dialog& d) {
    d.UserClick(D::kPulseCustom);
    EXPECT_TRUE(d.IsEnabled(D::kPulseTime));
    EXPECT_TRUE(d.IsEnabled(D::kIdleTime));
    d.UserClick(D::kPulse200);
    EXPECT_FALSE(d.IsEnabled(D::kPulseTime));
    d.UserClick(D::kHardwareReset);
    EXPECT_TRUE(d.IsEnabled(D::kRunTime));
    EXPECT_FALSE(d.IsEnabled(D::kVccOffTime));
    // Has to come before the edit of the Vcc off time: the hardware reset chosen above leaves that
    // edit disabled.
    d.UserClick(D::kVccCycle);
    EXPECT_TRUE(d.IsEnabled(D::kRunTime));
    EXPECT_TRUE(d.IsEnabled(D::kVccOffTime));
    d.UserEdit(D::kVccOffTime, "9000");
    // Any radio choice refreshes the edits, so the typed 9000 now appears as the limit that was
    // kept. The choice itself is stored as ReleaseIOstate 2.
    d.UserClick(D::kLinesLow);
    EXPECT_EQ(d.Text(D::kVccOffTime), "5000");  // shown at the refresh
    d.UserClick(D::kReleasedTristate);
    d.UserClick(D::kOk);
  });
  // The last pulse choice wins: kPulse200 is index 2, although the custom one was clicked first.
  EXPECT_EQ(g_setup.ResetTimeIndex, 2);
  EXPECT_EQ(g_setup.ApplicationStartEnable, 2);
  EXPECT_EQ(g_setup.VccAsResetOffTime, 5000);
  EXPECT_EQ(g_setup.ReleaseIOstate, 2);
  EXPECT_EQ(g_setup.Reset3stEn, 1);
}

TEST_F(ResetDialogTest, CancelKeepsEverything) {
  Setup_Reset_Defaults();
  // Taken from the defaults and not written out as numbers, so the test still holds if a default
  // changes.
  const int32_t pulse = g_setup.ResetPulseTime, choice = g_setup.ResetTimeIndex,
                action = g_setup.ApplicationStartEnable;
  Run([](Dialog& d) {
    d.UserClick(D::kPulseCustom);
    // 700 lies within the limits, so OK would have stored it as typed; only the Escape below keeps
    // it out of the setup.
    d.UserEdit(D::kPulseTime, "700");
    d.UserClick(D::kVccCycle);
    d.UserKey({platform::ui::VK_ESCAPE, 0});
  });
  EXPECT_EQ(g_setup.ResetPulseTime, pulse);
  EXPECT_EQ(g_setup.ResetTimeIndex, choice);
  EXPECT_EQ(g_setup.ApplicationStartEnable, action);
}

}  // namespace
}  // namespace programmer
