// The main window rendered by the Qt backend offscreen, with an adapter on
// the bench and the lamps of a passed run; the picture is kept under the
// build folder (screenshots/main_dialog.png) for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/adapter/adapter.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "platform/ui/picture.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/tests/qt/screenshot_helpers.h"
#include "platform/usb/bench.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/command_line.h"
#include "programmer/edition/edition.h"
#include "programmer/single/main_dialog.h"
#include "programmer/single/main_dialog_ids.h"
#include "programmer/edition/report.h"
#include "programmer/files/setup_file.h"
#include "programmer/tests/report_lines.h"
#include "sim/bench/bench.h"

namespace programmer {
namespace {

using platform::ui::Picture;
using platform::ui::Rect;

using yqdtest::CountColour;

TEST(MainDialogScreenshot, RendersTheWindowWhereTheTablePutsIt) {
  yqdtest::UseOffscreenQt();
  App_State_Reset();
  Setup_Reset_Defaults();
  g_commandLine.clear();
  g_app.noDisplay = 1;  // offscreen: no splash holds the start up
  platform::ui::qt::QtBackend ui;
  platform::ui::ScopedBackend useUi(ui);
  std::string error;
  auto bench = sim::Bench::Parse("adapter serial=20041234 type=8\n", &error);
  ASSERT_TRUE(bench) << error;
  {
    platform::usb::ScopedBench scoped(bench);
    Link_Construct();
    Adapter_Reset_State();
    g_setup.Vcc_in_mV = 3300;
    g_setup.PowerFromPODEnable = 1;
    for (int32_t i = 0; const DeviceRecord* r = Devtable_Record(i); ++i) {
      if (std::string(r->name) == "CC2510F32") g_setup.SelectedProcessorIndex = i;
    }
    Set_Procedure_Seam([](int32_t) {}, [] { return false; });
    // The dialog starts from config.ini in the working folder: it holds
    // the setup made above.
    WriteSetupFile(Config_Ini_Path(), kSetupFlagsBase | kSetupConfigIni);

    CVELDRANDlg d(kQuelvaneEdition);
    d.Create();
    ASSERT_TRUE(d.IsOpen());
    ASSERT_EQ(g_link.openFlag, 1);
    g_app.codeFileName = "/home/line/firmware/app-2.1.hex";
    g_app.codeFileTitle = "app-2.1.hex";
    d.SetText(ids::kCodeFileName, g_app.codeFileTitle);
    d.SetText(ids::kCodeFolder, "/home/line/firmware/");
    d.SetText(ids::kSlaveCodeName, "slave-2.1.hex");
    d.SetText(ids::kAdapterSerialText, "YQD:SN 20041234");
    AppendReport(
        "Connect target\t OK\r\nErase flash\t done\r\nWrite flash\t done\r\n"
        "Verify flash\t done\r\n");
    Progress_Show(100);
    ui.ClickWidget(d, ids::kPowerOnOff);  // supply on: voltage, current, lamp
    for (int row = 1; row <= 6; ++row) d.SetLamp(row, ids::kPicPass);
    d.SetLamp(19, ids::kBannerPassed);
    d.RefreshStatusLamps();
    ui.ProcessEvents();

    const Picture shot = ui.Grab(d);
    ASSERT_FALSE(shot.Empty());
    const std::string dir = std::string(YQD_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(platform::ui::qt::QtBackend::SavePng(shot, dir + "/main_dialog.png"));

    std::map<uint32_t, int> colours;
    for (uint32_t px : shot.pixels) ++colours[px];
    EXPECT_GT(colours.size(), 40u) << "a blank window";

    // A report line stays on one line of the pane; every caption whole.
    const int room = ui.TextRoom(d, ids::kReportBox);
    for (const char* line : testing::kReportLines) {
      EXPECT_LE(ui.LineWidth(d, ids::kReportBox, line), room) << line;
    }
    yqdtest::ExpectCaptionsWhole(ui, d, "main_dialog.png");

    // Every control at its table place, below the menu bar.
    const Rect first = ui.PlaceInWindow(d, ids::kAutoProgram);
    const Rect table = d.Place(ids::kAutoProgram);
    const int dx = first.x - table.x;
    const int dy = first.y - table.y;
    EXPECT_GT(dy, 0);
    for (int id : d.ControlOrder()) {
      const Rect want = d.Place(id);
      EXPECT_EQ(ui.PlaceInWindow(d, id), (Rect{want.x + dx, want.y + dy, want.width, want.height}))
          << "control " << id;
      EXPECT_LE(want.x + want.width, d.Spec().width) << "control " << id;
      EXPECT_LE(want.y + want.height, d.Spec().height) << "control " << id;
    }

    // The lamps show their pictures where the table puts them: green for
    // the passed steps, the grey of an off lamp below them, the blue of a
    // powered target, and the green banner.
    const Picture pass = *platform::ui::FindPicture(ids::kPicPass);
    const uint32_t green = pass.At(pass.width / 2, pass.height / 2);
    const Picture off = *platform::ui::FindPicture(ids::kPicOff);
    const uint32_t grey = off.At(off.width / 2, off.height / 2);
    for (int row = 1; row <= 6; ++row) {
      EXPECT_GT(CountColour(shot, ui.PlaceInWindow(d, ids::kLampIds[row]), green), 60) << row;
    }
    for (int row = 7; row <= 18; ++row) {
      const Rect lamp = ui.PlaceInWindow(d, ids::kLampIds[row]);
      EXPECT_GT(CountColour(shot, lamp, grey), 60) << row;
      EXPECT_EQ(CountColour(shot, lamp, green), 0) << row;
    }
    const Picture on = *platform::ui::FindPicture(ids::kPicPending);
    EXPECT_GT(CountColour(shot, ui.PlaceInWindow(d, ids::kLampSupply), on.At(12, 12)), 60);
    EXPECT_GT(CountColour(shot, ui.PlaceInWindow(d, ids::kLampBanner), 0xFF20C020), 2000);

    d.DestroyWindow();
    Set_Procedure_Seam({}, {});
    Link_Close();
  }
  App_State_Reset();
}

}  // namespace
}  // namespace programmer
