// The Preferences dialog rendered by the Qt backend offscreen, with sound
// files and a daily log set; the picture is kept under the build folder
// (screenshots/preferences_dialog.png) for a person to look at.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/tests/qt/screenshot_helpers.h"
#include "programmer/preferences.h"
#include "programmer/preferences_dialog.h"

namespace programmer {
namespace {

namespace p = prefs_ids;

TEST(PreferencesScreenshot, RendersTheDialogWhereTheTablePutsIt) {
  yqdtest::UseOffscreenQt();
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

  // Every visible control at its table place, inside the dialog.
  yqdtest::ShootAndCheck(ui, d, "preferences_dialog.png",
                         {.shown = yqdtest::Shown::kSkipInvisible, .anchor = p::kReportHistory});
  d.DestroyWindow();
  Preferences_Reset_Defaults();
}

}  // namespace
}  // namespace programmer
