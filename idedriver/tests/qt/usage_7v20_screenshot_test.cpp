// The kit's Breakpoint Usage dialog as the 7.20 build fills it (one fixed
// entry whatever is set), rendered by the Qt backend offscreen with two
// code breakpoints set, each control where the table puts it; the picture
// is kept under the build folder (screenshots/ide_breakpoint_usage_7v20.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "idedriver/tests/ide_fixture.h"
#include "platform/ui/picture.h"
#include "platform/ui/qt/qt_backend.h"

namespace idetest {
namespace {

// The window layer the host hands the plug-in: real Qt windows, except that
// a modal dialog is opened, rendered into a picture and closed at once, so
// that the plug-in's modal call returns to the test.
class GrabbingBackend final : public platform::ui::Backend {
 public:
  explicit GrabbingBackend(platform::ui::qt::QtBackend& qt) : qt_(qt) {}

  void Open(platform::ui::Dialog& dialog) override { qt_.Open(dialog); }
  void Post(std::function<void()> job) override { qt_.Post(std::move(job)); }
  bool OnGuiThread() const override { return qt_.OnGuiThread(); }

  platform::ui::Picture shot;
  int dialogId = 0;
  std::string caption;
  std::vector<std::pair<platform::ui::Rect, platform::ui::Rect>> places;  // table, window
  std::vector<std::string> rows;
  std::vector<std::string> boxes;

 private:
  int RunModal(platform::ui::Dialog& dialog) override {
    qt_.Open(dialog);
    qt_.ProcessEvents();
    shot = qt_.Grab(dialog);
    dialogId = dialog.Id();
    caption = dialog.Caption();
    places.clear();
    for (int id : dialog.ControlOrder()) {
      places.emplace_back(dialog.Place(id), qt_.PlaceInWindow(dialog, id));
    }
    rows = dialog.Items(1001);
    dialog.DestroyWindow();
    return platform::ui::IDOK;
  }
  int MessageBox(platform::ui::Dialog*, const std::string& text, const std::string&,
                 uint32_t) override {
    boxes.push_back(text);
    return platform::ui::IDOK;
  }
  std::optional<std::string> FileDialog(platform::ui::Dialog*,
                                        const platform::ui::FileDialogRequest&) override {
    return std::nullopt;
  }

  platform::ui::qt::QtBackend& qt_;
};

TEST_F(IdeSession, BreakpointUsage720ListsItsFixedEntry) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  platform::ui::qt::QtBackend qt;
  GrabbingBackend window(qt);
  platform::ui::ScopedBackend useWindow(window);

  AddTarget({});
  Begin({}, PluginFile("cc8051_yqd_7v20"));
  ASSERT_EQ(host_->Connect(), 0);
  ASSERT_EQ(host_->StartGui(), 1);
  int32_t handle = 0;
  ASSERT_EQ(host_->SetCodeBreakpoint(0x1234, &handle), 0);
  ASSERT_EQ(host_->SetCodeBreakpoint(0x9234, &handle), 0);
  ASSERT_TRUE(host_->MenuCommand(ide::kBreakpointUsageCommand));
  ASSERT_EQ(host_->ShutDownGui(), 1);
  EXPECT_TRUE(window.boxes.empty());

  EXPECT_EQ(window.dialogId, ide::kBreakpointUsageDialog);
  EXPECT_EQ(window.caption, "Breakpoint Usage");
  EXPECT_EQ(window.rows,
            std::vector<std::string>{"0x00000   Read+Write+Whatnot   Dummy information!"});
  ASSERT_FALSE(window.shot.Empty());
  const std::string dir = std::string(YQD_BINARY_DIR) + "/screenshots";
  std::filesystem::create_directories(dir);
  const std::string name = "ide_breakpoint_usage_7v20.png";
  EXPECT_TRUE(platform::ui::qt::QtBackend::SavePng(window.shot, dir + "/" + name));

  std::map<uint32_t, int> colours;
  for (uint32_t px : window.shot.pixels) ++colours[px];
  EXPECT_GT(colours.size(), 20u) << "a blank window";
  ASSERT_FALSE(window.places.empty());
  const int dx = window.places[0].second.x - window.places[0].first.x;
  const int dy = window.places[0].second.y - window.places[0].first.y;
  for (const auto& [table, shown] : window.places) {
    EXPECT_EQ(shown, (platform::ui::Rect{table.x + dx, table.y + dy, table.width, table.height}));
  }
}

}  // namespace
}  // namespace idetest
