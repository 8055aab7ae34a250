// The Preferences dialog rendered by the Qt backend offscreen, with sound
// files and a daily log set; the picture is kept under the build folder
// (screenshots/preferences_dialog.png) for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/ui/picture.h"
#include "platform/ui/qt/qt_backend.h"
#include "programmer/preferences.h"
#include "programmer/preferences_dialog.h"

namespace programmer {
namespace {

using platform::ui::Rect;
namespace p = prefs_ids;

TEST(PreferencesScreenshot, RendersTheDialogWhereTheTablePutsIt) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Preferences_Reset_Defaults();
  SoundEnable = 1;
  LogFileEnable = 1;
  NewLogFileEveryDay = 1;
  LogFileName = "/home/line/logs/line3.txt";
  Sound1FileName = "/usr/share/sounds/line/error.wav";
  Sound2FileName = "/usr/share/sounds/line/done.wav";
  Sound3FileName = "/usr/share/sounds/line/warning.wav";
  platform::ui::qt::QtBackend ui;
  platform::ui::ScopedBackend useUi(ui);

  PreferencesDlg d;
  d.Create();
  ASSERT_TRUE(d.IsOpen());
  ui.ProcessEvents();
  EXPECT_TRUE(d.IsChecked(p::kLogDaily));
  EXPECT_TRUE(d.IsEnabled(p::kLogName));
  EXPECT_FALSE(d.IsVisible(p::kTool));

  const platform::ui::Picture shot = ui.Grab(d);
  ASSERT_FALSE(shot.Empty());
  const std::string dir = std::string(YQD_BINARY_DIR) + "/screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(platform::ui::qt::QtBackend::SavePng(shot, dir + "/preferences_dialog.png"));

  std::map<uint32_t, int> colours;
  for (uint32_t px : shot.pixels) ++colours[px];
  EXPECT_GT(colours.size(), 20u) << "a blank window";

  // Every visible control at its table place, inside the dialog.
  const Rect first = ui.PlaceInWindow(d, p::kReportHistory);
  const Rect table = d.Place(p::kReportHistory);
  const int dx = first.x - table.x;
  const int dy = first.y - table.y;
  for (int id : d.ControlOrder()) {
    const Rect want = d.Place(id);
    EXPECT_LE(want.x + want.width, d.Spec().width) << "control " << id;
    EXPECT_LE(want.y + want.height, d.Spec().height) << "control " << id;
    if (!d.IsVisible(id)) continue;
    EXPECT_EQ(ui.PlaceInWindow(d, id), (Rect{want.x + dx, want.y + dy, want.width, want.height}))
        << "control " << id;
  }
  d.DestroyWindow();
  Preferences_Reset_Defaults();
}

}  // namespace
}  // namespace programmer
