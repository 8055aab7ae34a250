// The self-test's window after a good run on the bench and its About box,
// rendered by the Qt backend offscreen and kept under the build folder
// (screenshots/<name>.png); each picture is checked for not being blank
// and for its controls standing where the resource table puts them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/os/local_time.h"
#include "platform/ui/picture.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/usb/bench.h"
#include "selector/include/yqd_sel_calls.h"
#include "selftest/dialog.h"
#include "sim/bench.h"

namespace selftest {
namespace {

using platform::ui::Picture;
using platform::ui::Rect;

class Screenshots : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  Screenshots() : useUi_(ui_) {}

  void Shoot(platform::ui::Dialog& d, const std::string& name) {
    ui_.ProcessEvents();
    const Picture shot = ui_.Grab(d);
    ASSERT_FALSE(shot.Empty());
    const std::string dir = std::string(YQD_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(platform::ui::qt::QtBackend::SavePng(shot, dir + "/" + name + ".png"));
    std::map<uint32_t, int> colours;
    for (uint32_t px : shot.pixels) ++colours[px];
    EXPECT_GT(colours.size(), 20u) << name << ": a blank window";
    int dx = 0, dy = 0;
    bool first = true;
    for (int id : d.ControlOrder()) {
      const Rect want = d.Place(id);
      const Rect got = ui_.PlaceInWindow(d, id);
      if (got.width == 0) continue;
      if (first) {
        dx = got.x - want.x;
        dy = got.y - want.y;
        first = false;
      }
      EXPECT_EQ(got, (Rect{want.x + dx, want.y + dy, want.width, want.height}))
          << name << " control " << id;
      EXPECT_LE(want.x + want.width, d.Spec().width) << name << " control " << id;
      EXPECT_LE(want.y + want.height, d.Spec().height) << name << " control " << id;
    }
    EXPECT_FALSE(first) << name << ": no control shown";
  }

  platform::ui::qt::QtBackend ui_;
  platform::ui::ScopedBackend useUi_;
};

TEST_F(Screenshots, MainWindowAfterAGoodRunAndTheAboutBox) {
  std::string error;
  auto bench = sim::Bench::Parse(
      "adapter serial=20100001 type=4 firmware=old\ntarget chip=CC2431F128\n", &error);
  ASSERT_TRUE(bench) << error;
  YqdSelCalls calls{};
  {
    platform::usb::ScopedBench useBench(bench);
    platform::os::ScopedLocalTime clock(platform::os::MakeLocalTime(2026, 12, 17, 10, 30, 0));
    ASSERT_EQ(YqdSel_BindCalls(&calls, 0), 0);
    SelfTestDialog d(calls);
    ui_.Open(d);
    ASSERT_TRUE(d.UserClick(SelfTestDialog::kTest));
    EXPECT_NE(d.Report().find(" ==== NO ERRORS ======"), std::string::npos);
    Shoot(d, "selftest_main_window");
    SelfTestAbout about(&d);
    ui_.Open(about);
    Shoot(about, "selftest_about");
    about.DestroyWindow();
    d.DestroyWindow();
    calls.F_CloseInstances();
  }
}

}  // namespace
}  // namespace selftest
