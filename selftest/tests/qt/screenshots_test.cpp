// The self-test's window after a good run on the bench and its About box,
// rendered by the Qt backend offscreen and kept under the build folder
// (screenshots/<name>.png); each picture is checked for not being blank
// and for its controls standing where the resource table puts them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/os/local_time.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/tests/qt/screenshot_helpers.h"
#include "platform/usb/bench.h"
#include "selector/include/yqd_sel_calls.h"
#include "selftest/dialog.h"
#include "sim/bench/bench.h"

namespace selftest {
namespace {

class Screenshots : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { yqdtest::UseOffscreenQt(); }
  Screenshots() : useUi_(ui_) {}

  void Shoot(platform::ui::Dialog& d, const std::string& name) {
    yqdtest::ShootAndCheck(ui_, d, name + ".png", {.shown = yqdtest::Shown::kSkipUnshown});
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
    // The report keeps its end in view: the verdict and the closing date.
    EXPECT_TRUE(ui_.TextInView(d, SelfTestDialog::kReport, " ==== NO ERRORS ======"));
    EXPECT_TRUE(ui_.TextInView(d, SelfTestDialog::kReport, "===  Thursday, December 17, 2026"));
    EXPECT_FALSE(ui_.TextInView(d, SelfTestDialog::kReport, "T E S T   #  1  *"));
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
