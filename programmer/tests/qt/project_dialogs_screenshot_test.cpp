// The Project Security Options and Password dialogs rendered by the Qt
// backend offscreen; the pictures are kept under the build folder
// (screenshots/project_options_dialog.png, project_password_dialog.png)
// for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/ui/picture.h"
#include "platform/ui/qt/qt_backend.h"
#include "programmer/project_dialogs.h"

namespace programmer {
namespace {

using platform::ui::Rect;
namespace pid = project_ids;

// Saves the picture and checks it is not blank and that every visible
// control sits where the table puts it, inside the dialog.
void ShotAndCheck(platform::ui::qt::QtBackend& ui, platform::ui::Dialog& d, int anchor,
                  const std::string& file) {
  ui.ProcessEvents();
  const platform::ui::Picture shot = ui.Grab(d);
  ASSERT_FALSE(shot.Empty());
  const std::string dir = std::string(YQD_BINARY_DIR) + "/screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(platform::ui::qt::QtBackend::SavePng(shot, dir + "/" + file));

  std::map<uint32_t, int> colours;
  for (uint32_t px : shot.pixels) ++colours[px];
  EXPECT_GT(colours.size(), 20u) << "a blank window";

  const Rect first = ui.PlaceInWindow(d, anchor);
  const Rect table = d.Place(anchor);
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
}

TEST(ProjectDialogsScreenshot, TheOptionsDialog) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  platform::ui::qt::QtBackend ui;
  platform::ui::ScopedBackend useUi(ui);
  ProjectSaveOptions options;
  options.mode = 2;
  options.lockOptions = 0x05;
  options.password = "line3";
  options.fingerprint = "1234-ABCD";
  options.unlockPassword = "unlock";
  SavePrjOptionDlg d(options);
  d.Create();
  ASSERT_TRUE(d.IsOpen());
  EXPECT_TRUE(d.IsEnabled(pid::kPassword));
  EXPECT_FALSE(d.IsEnabled(pid::kFingerprint));
  EXPECT_TRUE(d.IsEnabled(pid::kUnlockPassword));
  ShotAndCheck(ui, d, pid::kAnyPc, "project_options_dialog.png");
  d.DestroyWindow();
}

TEST(ProjectDialogsScreenshot, ThePasswordDialog) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  platform::ui::qt::QtBackend ui;
  platform::ui::ScopedBackend useUi(ui);
  PrjPasswordDlg d("Enter project file's password.");
  d.Create();
  ASSERT_TRUE(d.IsOpen());
  EXPECT_EQ(d.Text(pid::kPrompt), "Enter project file's password.");
  ShotAndCheck(ui, d, pid::kPrompt, "project_password_dialog.png");
  d.DestroyWindow();
}

}  // namespace
}  // namespace programmer
