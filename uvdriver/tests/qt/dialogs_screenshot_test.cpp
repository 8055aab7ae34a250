// The plug-in's three dialogs rendered by the Qt backend offscreen, kept
// under the build folder (screenshots/uv_<name>.png) for a person to look
// at; each picture is checked for not being blank and for its controls
// standing where the resource table puts them.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/tests/qt/screenshot_helpers.h"
#include "uvdriver/dialogs.h"

namespace uvdrv {
namespace {

using platform::ui::Rect;

class UvDialogScreenshots : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { yqdtest::UseOffscreenQt(); }
  UvDialogScreenshots() : useUi_(ui_) {}

  void Shoot(platform::ui::Dialog& d, const std::string& name) {
    yqdtest::ShootAndCheck(ui_, d, "uv_" + name + ".png");
  }

  platform::ui::qt::QtBackend ui_;
  platform::ui::ScopedBackend useUi_;
};

TEST_F(UvDialogScreenshots, SetupWithOneAdapterChosen) {
  UvDriverSettings settings{3, 1, 0, 20123456, 0x703};
  SetupDlg d(settings);
  ui_.Open(d);
  EXPECT_TRUE(d.IsEnabled(SetupDlg::kSerial));
  Shoot(d, "setup_dialog");
  d.DestroyWindow();
}

TEST_F(UvDialogScreenshots, FlashDownloadSetup) {
  UvDriverSettings settings{5, 0, 1, 20080000, 0x507};
  FlashDownloadDlg d(settings);
  ui_.Open(d);
  Shoot(d, "flash_download_dialog");
  d.DestroyWindow();
}

TEST_F(UvDialogScreenshots, ModelessSample) {
  ModelessDlg d;
  ui_.Open(d);
  Shoot(d, "modeless_dialog");
  d.DestroyWindow();
}

// The window opens where it was set and reports where it stands.
TEST_F(UvDialogScreenshots, ModelessOpensAtItsPlace) {
  ModelessDlg d;
  d.SetWindowPlace({160, 140, 340, 72});
  ui_.Open(d);
  ui_.ProcessEvents();
  const Rect place = d.WindowPlace();
  EXPECT_EQ(place.x, 160);
  EXPECT_EQ(place.y, 140);
  EXPECT_GE(place.width, d.Spec().width);
  d.DestroyWindow();
}

}  // namespace
}  // namespace uvdrv
