// Dialog 107 rendered by the Qt backend offscreen after a run in which
// target 4 failed its verification: every control where the table puts
// it, the lamps in their grid, and the picture kept under the build folder
// (screenshots/gang_dialog.png) for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/device/device_table.h"
#include "gang/app/gang_dialog_spec.h"
#include "gang/app/gang_edition.h"
#include "gang/app/gang_ids.h"
#include "platform/ui/dialog.h"
#include "platform/ui/picture.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/tests/qt/screenshot_helpers.h"
#include "programmer/tests/report_lines.h"

namespace gang {
namespace {

using platform::ui::Picture;
using platform::ui::Rect;

using yqdtest::CountColour;

// No GangWindow and no run are involved: the dialog is built from its table and filled by hand
// with what a run would leave. That makes the picture repeatable, and limits the test to layout
// and drawing.
TEST(GangDialogScreenshot, AfterARunWithOneFailedTarget) {
  // Has to come before the backend is created, as Qt picks its display platform once, at
  // application start.
  yqdtest::UseOffscreenQt();
  Gang_Edition_Install();
  platform::ui::qt::QtBackend ui;
  platform::ui::ScopedBackend useUi(ui);
  // The lamps and banners are looked up by id, so they are registered before any control is given
  // one.
  Gang_Register_Pictures();
  platform::ui::Dialog d(Gang_Dialog_Spec());
  d.Create();
  ASSERT_TRUE(d.IsOpen());

  constexpr int kFailed = 3;  // target 4
  // The option lists as the window fills them.
  std::vector<std::string> devices;
  // The device table has no count here; the walk ends at the first index without a record.
  for (int32_t i = 0; const DeviceRecord* r = Devtable_Record(i); ++i) {
    if (r->flashSize > 256) devices.emplace_back(r->name);
  }
  d.SetItems(ids::kDeviceList, devices);
  d.SetText(ids::kDeviceList, "CC2530F256");
  d.SetItems(ids::kVccList,
             {" 2.2 V", " 2.4 V", " 2.6 V", " 2.8 V", " 3.0 V", " 3.2 V", " 3.4 V", " 3.6 V"});
  // Counted from 0, so 5 selects 3.2 V.
  d.SetSelection(ids::kVccList, 5);
  std::vector<std::string> options;
  for (const IeeeOptionRow& row : g_ieeeOptions) {
    if ((row.mask & 2) != 0) options.emplace_back(row.text);
  }
  d.SetItems(ids::kIeeeOptionList, options);
  d.SetSelection(ids::kIeeeOptionList, 0);
  d.SetText(ids::kCodeFileName, "/home/line/firmware/sensor-1.4.hex");
  d.SetText(ids::kInterfaceText, "SoC (3 Mb/s)   * All Memory *");
  d.SetText(ids::kVoltage, " 3.29 V");
  d.SetText(ids::kCurrent, "42.10 mA");
  d.SetText(ids::kTargetName, "CC2530F256");
  d.SetText(ids::kChipId, "A5 / 24");
  d.SetText(ids::kMcuFreq, " 31.95 to  32.05");
  d.SetText(ids::kReportBox,
            "=====================================\r\nSoC communication initialization. "
            "done\r\n   Target # 1 ..... done\r\nErase flash ..... done\r\nWrite flash ..... "
            "done\r\nVerify flash\r\n   Target # 4 ..... failed\r\n -------- D O N E --- ( run "
            "time =   4.2 sec.)\r\n");
  d.SetProgress(ids::kProgressBar, 100);
  d.SetPicture(ids::Lamp_Control(0), ids::kBannerPass);
  d.SetPicture(ids::Lamp_Control(1), ids::kPicPending);
  for (int t = 0; t < 6; ++t) {
    d.SetCheck(ids::kEnableBox[t], true);
    d.SetText(ids::kSerialField[t], std::to_string(1000 + t));
    // 14 fixed digits and two from 10 + t make 16 hex digits, the 8 bytes of an IEEE address;
    // target 1 ends in 10 and target 6 in 15.
    d.SetText(ids::kIeeeField[t], "00124B00000010" + std::to_string(10 + t));
    d.SetText(ids::kIeeeReadField[t], "00124B00000010" + std::to_string(10 + t));
    // The failed target is red in two rows, the overall result and program/verify. Its connect and
    // erase lamps stay passed, as a failed verification would leave them.
    const bool failed = t == kFailed;
    d.SetPicture(ids::Lamp_Control(ids::kRowOverAll + t),
                 failed ? ids::kPicFailed : ids::kPicPassed);
    d.SetPicture(ids::Lamp_Control(ids::kRowConnect + t), ids::kPicPassed);
    d.SetPicture(ids::Lamp_Control(ids::kRowEraseBlank + t), ids::kPicPassed);
    d.SetPicture(ids::Lamp_Control(ids::kRowProgramVerify + t),
                 failed ? ids::kPicFailed : ids::kPicPassed);
    d.SetPicture(ids::Lamp_Control(ids::kRowLock + t), ids::kPicOff);
  }
  // Lets Qt carry out pending layout and painting, so the grab shows the finished dialog.
  ui.ProcessEvents();

  const Picture shot = ui.Grab(d);
  ASSERT_FALSE(shot.Empty());
  const std::string dir = std::string(YQD_BINARY_DIR) + "/screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(platform::ui::qt::QtBackend::SavePng(shot, dir + "/gang_dialog.png"));

  // A report line stays on one line of the pane; every caption whole.
  const int room = ui.TextRoom(d, ids::kReportBox);
  for (const char* line : programmer::testing::kReportLines) {
    // A line wider than the room in the pane would be wrapped.
    EXPECT_LE(ui.LineWidth(d, ids::kReportBox, line), room) << line;
  }
  yqdtest::ExpectCaptionsWhole(ui, d, "gang_dialog.png");

  const Rect first = ui.PlaceInWindow(d, ids::kAutoProgram);
  const Rect table = d.Place(ids::kAutoProgram);
  // The table's places and those in the window may differ by a fixed shift. It is taken from one
  // control, and every control must then show the same shift at its table size, so a single stray
  // or scaled one is found.
  const int dx = first.x - table.x;
  const int dy = first.y - table.y;
  for (int id : d.ControlOrder()) {
    const Rect want = d.Place(id);
    EXPECT_EQ(ui.PlaceInWindow(d, id), (Rect{want.x + dx, want.y + dy, want.width, want.height}))
        << "control " << id;
  }
  const uint32_t green = 0xFF20C020, red = 0xFFE02020;
  // The colours are matched exactly. The expected one must fill more than 40 pixels and the
  // opposite one none, so a lamp with the wrong picture fails on both counts.
  for (int t = 0; t < 6; ++t) {
    const Rect overall = ui.PlaceInWindow(d, ids::Lamp_Control(ids::kRowOverAll + t));
    EXPECT_GT(CountColour(shot, overall, t == kFailed ? red : green), 40) << t;
    EXPECT_EQ(CountColour(shot, overall, t == kFailed ? green : red), 0) << t;
  }
  // Lamp 0 is the banner, far larger than a grid lamp, hence the higher limit.
  EXPECT_GT(CountColour(shot, ui.PlaceInWindow(d, ids::Lamp_Control(0)), green), 2000);
  d.DestroyWindow();
}

}  // namespace
}  // namespace gang
