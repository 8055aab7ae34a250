// The Probe and Range property pages rendered by the Qt backend offscreen,
// filled as a user would; the pictures are kept under the build folder
// (screenshots/ide_probe_page.png, screenshots/ide_range_page.png).
#include <gtest/gtest.h>

#include <string>

#include "idedriver/categories_pages.h"
#include "platform/ui/picture.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/tests/qt/screenshot_helpers.h"

namespace idedriver {
namespace {

// Builds the probe and range property pages from filled descriptors, checks that their controls
// show the descriptors' values, and saves each page as a picture. The fixture switches Qt to
// offscreen before a test makes its backend, and the scoped object puts that backend in use before
// a page is created. A page is built from a descriptor that is already filled, then opened,
// checked, pictured and closed. The icon test opens no window and works on the pictures behind the
// two icon ids.
class CategoryPagesScreenshot : public ::testing::Test {
 protected:
  void SetUp() override { yqdtest::UseOffscreenQt(); }
};

TEST_F(CategoryPagesScreenshot, ProbePage) {
  platform::ui::qt::QtBackend ui;
  platform::ui::ScopedBackend useUi(ui);
  TdProbeBreakpointDescr descr("SAMPLE_PROBE");
  descr.probe = 1;
  descr.edge = ProbeEdge::kFalling;
  descr.condition = {"count > 3", ide::ConditionKind::kTrue, 2};
  descr.action.expression = "__message \"probe 1\"";
  TdBpProbePage page(descr);
  page.Create();
  ASSERT_TRUE(page.IsOpen());
  EXPECT_TRUE(page.IsChecked(probe_page::kProbe1));
  EXPECT_TRUE(page.IsChecked(probe_page::kFalling));
  // The third field of the condition, 2, must come back as text in the skip field.
  EXPECT_EQ(page.Text(probe_page::kSkip), "2");
  yqdtest::ShootAndCheck(ui, page, "ide_probe_page.png", {.anchor = probe_page::kNumberGroup});
  page.DestroyWindow();
}

TEST_F(CategoryPagesScreenshot, RangePage) {
  platform::ui::qt::QtBackend ui;
  platform::ui::ScopedBackend useUi(ui);
  TdRangeBreakpointDescr descr("SAMPLE_RANGE");
  descr.start = "0x100";
  descr.end = "0x1ff";
  descr.memory = ide::RangeMemory::kData;
  descr.access = ide::RangeAccess::kWrite;
  TdBpRangePage page(descr);
  page.Create();
  ASSERT_TRUE(page.IsOpen());
  EXPECT_TRUE(page.IsChecked(range_page::kData));
  EXPECT_TRUE(page.IsChecked(range_page::kWrite));
  yqdtest::ShootAndCheck(ui, page, "ide_range_page.png", {.anchor = range_page::kStartLabel});
  page.DestroyWindow();
}

TEST_F(CategoryPagesScreenshot, EachPageHasItsIcon) {
  platform::ui::qt::QtBackend ui;
  platform::ui::ScopedBackend useUi(ui);
  TdProbeBreakpointDescr probe("SAMPLE_PROBE");
  TdRangeBreakpointDescr range("SAMPLE_RANGE");
  TdBpProbePage probePage(probe);
  TdBpRangePage rangePage(range);
  EXPECT_EQ(probePage.Spec().icon, kProbeIconId);
  EXPECT_EQ(rangePage.Spec().icon, kRangeIconId);
  const auto probeIcon = platform::ui::FindPicture(kProbeIconId);
  const auto rangeIcon = platform::ui::FindPicture(kRangeIconId);
  // Both results are dereferenced below, so a missing picture has to end the test here.
  ASSERT_TRUE(probeIcon && rangeIcon);
  EXPECT_FALSE(probeIcon->Empty());
  // Differing pixels show that the two ids do not lead to the same picture.
  EXPECT_NE(probeIcon->pixels, rangeIcon->pixels);
  const std::string dir = std::string(YQD_BINARY_DIR) + "/screenshots";
  EXPECT_TRUE(platform::ui::qt::QtBackend::SavePng(*probeIcon, dir + "/ide_probe_icon.png"));
  EXPECT_TRUE(platform::ui::qt::QtBackend::SavePng(*rangeIcon, dir + "/ide_range_icon.png"));
}

}  // namespace
}  // namespace idedriver
