// The Project Security Options and Password dialogs rendered by the Qt
// backend offscreen; the pictures are kept under the build folder
// (screenshots/project_options_dialog.png, project_password_dialog.png)
// for a person to look at.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/tests/qt/screenshot_helpers.h"
#include "programmer/dialogs/project_dialogs.h"

namespace programmer {
namespace {

namespace pid = project_ids;

TEST(ProjectDialogsScreenshot, TheOptionsDialog) {
  yqdtest::UseOffscreenQt();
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
  // Controls the dialog hides are left out of the placement check.
  yqdtest::ShootAndCheck(ui, d, "project_options_dialog.png",
                         {.shown = yqdtest::Shown::kSkipInvisible, .anchor = pid::kAnyPc});
  d.DestroyWindow();
}

TEST(ProjectDialogsScreenshot, ThePasswordDialog) {
  yqdtest::UseOffscreenQt();
  platform::ui::qt::QtBackend ui;
  platform::ui::ScopedBackend useUi(ui);
  PrjPasswordDlg d("Enter project file's password.");
  d.Create();
  ASSERT_TRUE(d.IsOpen());
  EXPECT_EQ(d.Text(pid::kPrompt), "Enter project file's password.");
  yqdtest::ShootAndCheck(ui, d, "project_password_dialog.png",
                         {.shown = yqdtest::Shown::kSkipInvisible, .anchor = pid::kPrompt});
  d.DestroyWindow();
}

}  // namespace
}  // namespace programmer
