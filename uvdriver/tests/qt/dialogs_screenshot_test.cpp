// The plug-in's three dialogs rendered by the Qt backend offscreen, kept
// under the build folder (screenshots/uv_<name>.png) for a person to look
// at; each picture is checked for not being blank and for its controls
// standing where the resource table puts them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/ui/picture.h"
#include "platform/ui/qt/qt_backend.h"
#include "uvdriver/dialogs.h"

namespace uvdrv {
namespace {

using platform::ui::Picture;
using platform::ui::Rect;

class UvDialogScreenshots : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  UvDialogScreenshots() : useUi_(ui_) {}

  void Shoot(platform::ui::Dialog& d, const std::string& name) {
    ui_.ProcessEvents();
    const Picture shot = ui_.Grab(d);
    ASSERT_FALSE(shot.Empty());
    const std::string dir = std::string(YQD_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(platform::ui::qt::QtBackend::SavePng(shot, dir + "/uv_" + name + ".png"));
    std::map<uint32_t, int> colours;
    for (uint32_t px : shot.pixels) ++colours[px];
    EXPECT_GT(colours.size(), 20u) << name << ": a blank window";
    int dx = 0, dy = 0;
    bool first = true;
    for (int id : d.ControlOrder()) {
      const Rect want = d.Place(id);
      const Rect got = ui_.PlaceInWindow(d, id);
      ASSERT_NE(got.width, 0) << name << " control " << id << " not shown";
      if (first) {
        dx = got.x - want.x;
        dy = got.y - want.y;
        first = false;
      }
      EXPECT_EQ(got, (Rect{want.x + dx, want.y + dy, want.width, want.height}))
          << name << " control " << id;
      EXPECT_GE(want.x, 0) << name << " control " << id;
      EXPECT_GE(want.y, 0) << name << " control " << id;
      EXPECT_LE(want.x + want.width, d.Spec().width) << name << " control " << id;
      EXPECT_LE(want.y + want.height, d.Spec().height) << name << " control " << id;
    }
    EXPECT_FALSE(first) << name << ": no control shown";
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
