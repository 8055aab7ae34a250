// The communication speed dialog: the speed choice, the exact reading of
// the typed frequency, OK and Cancel, and the interface clock that the
// bench's target port runs at after the choice.
#include "programmer/dialogs/speed_dialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "engine/adapter/adapter.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "platform/ui/headless.h"
#include "platform/usb/bench.h"
#include "programmer/edition/app_state.h"
#include "sim/bench/bench.h"
#include "sim/ports/target_port.h"

namespace programmer {
namespace {

// Drives the communication speed dialog on a headless backend and checks what ends up in the
// global g_setup. Run registers the user's steps and then opens the dialog, so a test looks at the
// controls inside its steps and at the stored settings after Run returns. The setup defaults are
// restored before and after each fixture test because the tests write to g_setup directly. The
// text conversion tests need none of this and call Mhz_Text_To_Khz alone.
class SpeedDialogTest : public ::testing::Test {
 protected:
  SpeedDialogTest() : useUi_(ui_) {
    App_State_Reset();
    Setup_Reset_Defaults();
  }
  ~SpeedDialogTest() override { Setup_Reset_Defaults(); }

  // Runs the dialog from the menu's function with `steps` as the user.
  void Run(const std::function<void(platform::ui::Dialog&)>& steps) {
    ui_.OnModal(CommSpeedDlg::kDialogId, steps);
    Speed_Dialog();
  }

  // Declared before useUi_, which is built from it and, being destroyed first, never outlives it.
  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend useUi_;
};

// Decimals past the third are cut, not rounded: "14.7456" gives 14745 and "16.0009999" gives
// 16000. Reading ends at the first character that doesn't fit, so "12.5MHz" gives 12500, and text
// without a leading number gives 0.
TEST(MhzTextToKhz, ReadsTheDecimalTextExactly) {
  struct Case {
    const char* text;
    int32_t khz;
  } cases[] = {
      {"3", 3000},
      {"14.7456", 14745},
      {"4.35", 4350},
      {" 24.000", 24000},
      {"8.192", 8192},
      {"30", 30000},
      {"0.001", 1},
      {"", 0},
      {"abc", 0},
      {"12.5MHz", 12500},
      {"-3.5", -3500},
      {".5", 500},
      {"16.0009999", 16000},
      {"  000000003.5", 3000},  // the 13th character is not read
  };
  for (const Case& c : cases) EXPECT_EQ(Mhz_Text_To_Khz(c.text), c.khz) << c.text;
}

TEST(MhzTextToKhz, EveryThreeDecimalValueOfTheRangeComesBackWhole) {
  // Multiplying the typed value by 1000 in floating point loses a kHz on
  // many of these ("4.35" * 1000 is 4349.999...).
  for (int32_t khz = 3000; khz <= 24000; ++khz) {
    char text[16];
    // The %03d keeps leading zeros of the fraction: 3005 must be typed as "3.005", since "3.5"
    // would mean 3500.
    std::snprintf(text, sizeof text, "%d.%03d", khz / 1000, khz % 1000);
    ASSERT_EQ(Mhz_Text_To_Khz(text), khz) << text;
  }
}

TEST_F(SpeedDialogTest, ShowsTheSetupAndStoresOnlyThroughOk) {
  g_setup.SoCSpeedIndex = 1;
  g_setup.XTAL_freq_kHz = 14740;
  Run([](platform::ui::Dialog& d) {
    EXPECT_EQ(d.Caption(), "Communication Interface with Target Device");
    EXPECT_FALSE(d.IsChecked(CommSpeedDlg::kSpeed8M));
    EXPECT_TRUE(d.IsChecked(CommSpeedDlg::kSpeed3M));
    EXPECT_FALSE(d.IsChecked(CommSpeedDlg::kSpeed1M));
    EXPECT_EQ(d.Text(CommSpeedDlg::kFrequency), "14.7400");
    d.UserClick(CommSpeedDlg::kSpeed1M);
    d.UserEdit(CommSpeedDlg::kFrequency, "3");
    d.UserKey({platform::ui::VK_RETURN, '\r'});  // Enter stores nothing
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(g_setup.SoCSpeedIndex, 1);
    d.UserClick(CommSpeedDlg::kOk);
  });
  // Index 1 showed the 3M button as checked, and choosing 1M stores 2.
  EXPECT_EQ(g_setup.SoCSpeedIndex, 2);
  EXPECT_EQ(g_setup.XTAL_freq_kHz, 3000);
}

// Both controls are changed first, so a value stored by mistake would show: 3M would give index 1
// and "8.5" would give 8500.
TEST_F(SpeedDialogTest, CancelKeepsBothSettings) {
  g_setup.SoCSpeedIndex = 0;
  g_setup.XTAL_freq_kHz = 14740;
  Run([](platform::ui::Dialog& d) {
    d.UserClick(CommSpeedDlg::kSpeed3M);
    d.UserEdit(CommSpeedDlg::kFrequency, "8.5");
    d.UserClick(platform::ui::IDCANCEL);
  });
  EXPECT_EQ(g_setup.SoCSpeedIndex, 0);
  EXPECT_EQ(g_setup.XTAL_freq_kHz, 14740);
}

TEST_F(SpeedDialogTest, AnUnknownSpeedChecksNothingAndIsKept) {
  g_setup.SoCSpeedIndex = 5;
  Run([](platform::ui::Dialog& d) {
    for (int id : {CommSpeedDlg::kSpeed8M, CommSpeedDlg::kSpeed3M, CommSpeedDlg::kSpeed1M}) {
      EXPECT_FALSE(d.IsChecked(id)) << id;
    }
    d.UserEdit(CommSpeedDlg::kFrequency, "30");  // no limit here
    d.UserClick(CommSpeedDlg::kOk);
  });
  // With no button checked, OK has no speed to store and leaves 5 alone, but it still stores the
  // frequency.
  EXPECT_EQ(g_setup.SoCSpeedIndex, 5);
  EXPECT_EQ(g_setup.XTAL_freq_kHz, 30000);
}

TEST_F(SpeedDialogTest, TheChosenSpeedIsTheClockTheTargetPortRunsAt) {
  std::string error;
  auto bench = sim::Bench::Parse("adapter serial=20041234 type=8\n", &error);
  ASSERT_TRUE(bench) << error;
  // The bench has to be in place before the link is constructed and adapters are enumerated, or
  // the calls below would not find the simulated one.
  platform::usb::ScopedBench scoped(bench);
  Link_Construct();
  Adapter_Reset_State();
  ASSERT_GE(Adapter_Enumerate(), 1);
  ASSERT_EQ(Adapter_Open_Index(0), 1);
  std::memcpy(g_link.rememberedSerialText, g_link.serialText, sizeof g_link.serialText);
  sim::TargetPort& port = bench->FindAdapter(20041234)->Part<sim::TargetPort>();

  struct Choice {
    int button;
    uint32_t khz;
  } choices[] = {{CommSpeedDlg::kSpeed1M, 1000},
                 {CommSpeedDlg::kSpeed8M, 8000},
                 {CommSpeedDlg::kSpeed3M, 3000}};
  // Each choice expects a clock different from the one before it, so a port still running at the
  // previous speed fails. The clock is read after Adapter_Check_Firmware, not straight after OK.
  for (const Choice& c : choices) {
    Run([&](platform::ui::Dialog& d) {
      d.UserClick(c.button);
      d.UserClick(CommSpeedDlg::kOk);
    });
    ASSERT_EQ(Adapter_Check_Firmware(), 1);
    EXPECT_EQ(port.clockKhz(), c.khz) << c.button;
  }
  Link_Close();
  for (const auto& b : bench->Breaches()) ADD_FAILURE() << b.rule << ": " << b.detail;
}

}  // namespace
}  // namespace programmer
