// The Probe and Range property pages rendered by the Qt backend offscreen,
// filled as a user would; the pictures are kept under the build folder
// (screenshots/ide_probe_page.png, screenshots/ide_range_page.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "idedriver/categories_pages.h"
#include "platform/ui/picture.h"
#include "platform/ui/qt/qt_backend.h"

namespace idedriver {
namespace {

using platform::ui::Rect;

void ShootAndCheck(platform::ui::qt::QtBackend& ui, platform::ui::Dialog& page,
                   const std::string& file, int firstControl) {
  ui.ProcessEvents();
  const platform::ui::Picture shot = ui.Grab(page);
  ASSERT_FALSE(shot.Empty());
  const std::string dir = std::string(YQD_BINARY_DIR) + "/screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(platform::ui::qt::QtBackend::SavePng(shot, dir + "/" + file));

  std::map<uint32_t, int> colours;
  for (uint32_t px : shot.pixels) ++colours[px];
  EXPECT_GT(colours.size(), 20u) << "a blank window";

  const Rect first = ui.PlaceInWindow(page, firstControl);
  const Rect table = page.Place(firstControl);
  const int dx = first.x - table.x;
  const int dy = first.y - table.y;
  for (int id : page.ControlOrder()) {
    const Rect want = page.Place(id);
    EXPECT_LE(want.x + want.width, page.Spec().width) << "control " << id;
    EXPECT_LE(want.y + want.height, page.Spec().height) << "control " << id;
    EXPECT_EQ(ui.PlaceInWindow(page, id), (Rect{want.x + dx, want.y + dy, want.width, want.height}))
        << "control " << id;
  }
}

class CategoryPagesScreenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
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
  EXPECT_EQ(page.Text(probe_page::kSkip), "2");
  ShootAndCheck(ui, page, "ide_probe_page.png", probe_page::kNumberGroup);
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
  ShootAndCheck(ui, page, "ide_range_page.png", range_page::kStartLabel);
  page.DestroyWindow();
}

}  // namespace
}  // namespace idedriver
