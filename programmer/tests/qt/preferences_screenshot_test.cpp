// The Preferences dialog rendered by the Qt backend offscreen, with sound
// files and a daily log set; the picture is kept under the build folder
// (screenshots/preferences_dialog.png) for a person to look at.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/tests/qt/screenshot_helpers.h"
#include "programmer/files/preferences.h"
#include "programmer/dialogs/preferences_dialog.h"

namespace programmer {
namespace {

namespace p = prefs_ids;

TEST(PreferencesScreenshot, RendersTheDialogWhereTheTablePutsIt) {
  yqdtest::UseOffscreenQt();
  Preferences_Reset_Defaults();
  g_preferences.SoundEnable = 1;
  g_preferences.LogFileEnable = 1;
  g_preferences.NewLogFileEveryDay = 1;
  g_preferences.LogFileName = "/home/line/logs/line3.txt";
  g_preferences.Sound1FileName = "/usr/share/sounds/line/error.wav";
  g_preferences.Sound2FileName = "/usr/share/sounds/line/done.wav";
  g_preferences.Sound3FileName = "/usr/share/sounds/line/warning.wav";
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
