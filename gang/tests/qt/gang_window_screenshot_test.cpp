// The gang window rendered by the Qt backend offscreen after AUTO PROGRAM
// on the gang bench, where target 4 has a stuck flash bit and fails its
// verification; and the gang forms of the speed, reset and flash view
// dialogs. The pictures are kept under the build folder (screenshots/) for
// a person to look at.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/adapter/adapter.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"
#include "gang/app/gang_dialogs.h"
#include "gang/app/gang_edition.h"
#include "gang/app/gang_ids.h"
#include "gang/app/gang_run.h"
#include "gang/app/gang_setup.h"
#include "gang/app/gang_views.h"
#include "gang/app/gang_window.h"
#include "gang/engine/tests/gang_bench.h"
#include "platform/ui/picture.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/tests/qt/screenshot_helpers.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/command_line.h"
#include "programmer/single/main_dialog.h"
#include "programmer/dialogs/serial_dialogs.h"
#include "programmer/files/setup_file.h"
#include "programmer/tests/report_lines.h"
#include "programmer/window/views.h"

namespace gang {
namespace {

using platform::ui::Picture;
using platform::ui::Rect;

using yqdtest::CountColour;

class GangWindowScreenshot : public gangtest::GangBench {
 protected:
  static void SetUpTestSuite() { yqdtest::UseOffscreenQt(); }

  // Saves the picture of `d` as `name`.png; every control where its
  // table puts it.
  Picture Shoot(platform::ui::Dialog& d, const std::string& name) {
    return yqdtest::ShootAndCheck(ui_, d, name + ".png");
  }

  platform::ui::qt::QtBackend ui_;
  platform::ui::ScopedBackend useUi_{ui_};
};

TEST_F(GangWindowScreenshot, AfterAutoProgramWithOneFailedTarget) {
  Gang_Edition_Install();
  Start(gangtest::Targets(6, "CC2530F256", {"", "", "", "stuck=0x100:0x01:0x00"}), "CC2530F256");
  std::memcpy(g_link.rememberedSerialText, g_link.serialText, sizeof g_link.serialText);
  g_adapterType = 8;
  g_setup.PowerFromPODEnable = 1;
  g_setup.Vcc_in_mV = 3300;
  g_setup.FlashEraseModeIndex = 1;
  g_setup.VerifyModeIndex = 2;
  LoadRandomCodeImage(0.3, 11);
  // The stuck bit would fail target 4's blank check first: the blank check
  // is off, and the code sets the stuck bit.
  g_setup.EnableBlankCheck = 0;
  Code_Image_Put(g_code.image, 0x100, 0xFF);
  GangRun run;
  ASSERT_EQ(run.AutoProgram(), 1) << run.report;
  ASSERT_EQ(g_gangState.overall[3], 0);

  // The window as the program shows it after that run.
  programmer::g_commandLine.clear();
  programmer::g_app.noDisplay = 1;
  programmer::Set_Procedure_Seam([](int32_t) {}, [] { return false; });
  programmer::WriteSetupFile(programmer::Config_Ini_Path(),
                             programmer::kSetupFlagsBase | programmer::kSetupConfigIni);
  GangWindow w(kTervanxEdition);
  w.Create();
  ASSERT_TRUE(w.IsOpen());
  programmer::g_app.codeFileTitle = "sensor-1.4.hex";
  w.SetText(ids::kCodeFileName, programmer::g_app.codeFileTitle);
  w.SetText(ids::kReportBox, run.report);
  w.SetText(ids::kTargetName, "CC2530F256");
  w.SetText(ids::kChipId, "A5 / 24");
  w.SetProgress(ids::kProgressBar, 100);
  ASSERT_TRUE(ui_.ClickWidget(w, ids::kVccOnOff));  // supply on: voltage, current, lamp
  w.ShowLamps(run.lamps);
  Gang_Enable_Flags_From_Mask();
  w.UpdateControlState();
  const Picture shot = Shoot(w, "gang_window_after_run");
  const int room = ui_.TextRoom(w, ids::kReportBox);
  for (const char* line : programmer::testing::kReportLines) {
    EXPECT_LE(ui_.LineWidth(w, ids::kReportBox, line), room) << line;
  }
  yqdtest::ExpectCaptionsWhole(ui_, w, "gang_window_after_run.png");
  for (int id : {ids::kDeviceList, ids::kVccList, ids::kIeeeOptionList}) {
    EXPECT_GT(w.ItemCount(id), 0) << id;
  }

  const uint32_t green = 0xFF20C020, red = 0xFFE02020;
  for (int t = 0; t < 6; ++t) {
    const Rect overall = ui_.PlaceInWindow(w, ids::Lamp_Control(ids::kRowOverAll + t));
    EXPECT_GT(CountColour(shot, overall, t == 3 ? red : green), 40) << t;
    EXPECT_TRUE(w.IsChecked(ids::kEnableBox[t])) << t;
  }
  EXPECT_GT(CountColour(shot, ui_.PlaceInWindow(w, ids::Lamp_Control(0)), green), 2000);
  EXPECT_EQ(w.PictureOf(ids::Lamp_Control(ids::kRowProgramVerify + 3)), ids::kPicFailed);
  w.DestroyWindow();
  programmer::Set_Procedure_Seam({}, {});
}

TEST_F(GangWindowScreenshot, SpeedResetViewsAndSerialSetupForms) {
  Gang_Edition_Install();
  g_setup.SoCSpeedIndex = 1;
  {
    GangSpeedDlg d;
    d.Create();
    Shoot(d, "gang_speed_dialog");
    EXPECT_TRUE(d.IsChecked(GangSpeedDlg::kSpeed3M));
    d.DestroyWindow();
  }
  {
    g_setup.VccSettleTime = 250;
    GangResetOptionDlg d;
    d.Create();
    Shoot(d, "gang_reset_dialog");
    EXPECT_EQ(d.Text(GangResetOptionDlg::kSettleTime), " 250");
    d.DestroyWindow();
  }
  {
    // The views list up to the selected device's flash end.
    g_setup.SelectedProcessorIndex = Devtable_Find_By_Name("CC2530F256");
    Devtable_Apply_Target();
    std::memset(g_code.readMask, 0, kImageSize);
    for (int a = 0; a < 0x400; ++a) {
      g_code.readMask[a] = 1;
      for (int t = 0; t < kGangTargets; ++t) {
        g_gangReadBack[static_cast<size_t>(Gang_Index(a, t))] =
            static_cast<uint8_t>((a * 7 + t * 40) & 0xFF);
      }
    }
    g_targetLineBits.activeMask =
        static_cast<uint8_t>(g_targetLineBits.lineBit[1] | g_targetLineBits.lineBit[4]);
    Gang_Views_Mark_Read_Targets();
    g_targetLineBits.activeMask = 0x3F;
    programmer::TargetMemViewDlg d(false);
    d.Create();
    Shoot(d, "gang_flash_view");
    EXPECT_TRUE(d.IsChecked(kViewTargetButtons[1]));
    EXPECT_FALSE(d.IsEnabled(kViewTargetButtons[0]));
    d.DestroyWindow();
    // READ / COPY's form: "Copy" saves the target shown, here #5.
    Gang_View_Select(4);
    programmer::TargetMemViewDlg copy(true);
    copy.Create();
    Shoot(copy, "gang_flash_view_copy");
    EXPECT_TRUE(copy.IsChecked(kViewTargetButtons[4]));
    EXPECT_TRUE(copy.IsEnabled(programmer::TargetMemViewDlg::kCopy));
    copy.DestroyWindow();
    Gang_View_Select(1);
    programmer::CompareMemViewDlg compare;
    compare.Create();
    Shoot(compare, "gang_compare_view");
    EXPECT_TRUE(compare.IsEnabled(kViewTargetButtons[4]));
    compare.DestroyWindow();
    g_readTargetMarks = {};
  }
  {
    programmer::SerialDlg d;
    d.Create();
    Shoot(d, "gang_serial_setup");
    d.DestroyWindow();
  }
  g_setup.VccSettleTime = 0;
}

}  // namespace
}  // namespace gang
