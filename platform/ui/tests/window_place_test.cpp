// A window's place on the screen and its activation, as a dialog hears of
// them on the headless backend.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/headless.h"

namespace platform::ui {
namespace {

class Watched final : public Dialog {
 public:
  Watched()
      : Dialog(
            DialogSpec{7, "Watched", 200, 80, {{10, ControlKind::kStatic, "x", {8, 8, 60, 20}}}}) {}
  std::vector<bool> heard;

 protected:
  void OnActivate(bool active) override { heard.push_back(active); }
};

TEST(WindowPlace, KeptAcrossOpeningsAndFollowsTheUser) {
  HeadlessBackend ui;
  ScopedBackend use(ui);
  Watched d;
  EXPECT_EQ(d.WindowPlace().width, 0);  // never placed
  d.SetWindowPlace({40, 50, 220, 110});
  d.Create();
  EXPECT_EQ(d.WindowPlace(), (Rect{40, 50, 220, 110}));
  ui.Move(d, {60, 70, 220, 110});
  d.DestroyWindow();
  EXPECT_EQ(d.WindowPlace(), (Rect{60, 70, 220, 110}));
  // A closed window is not moved by the user.
  ui.Move(d, {1, 2, 3, 4});
  d.Create();
  EXPECT_EQ(d.WindowPlace(), (Rect{60, 70, 220, 110}));
  d.DestroyWindow();
}

TEST(WindowPlace, ActivationIsHeardOnceAndEndsWithTheWindow) {
  HeadlessBackend ui;
  ScopedBackend use(ui);
  Watched d;
  ui.Activate(d);  // not open: nothing
  d.Create();
  EXPECT_FALSE(d.IsActive());
  ui.Activate(d);
  ui.Activate(d);  // already active
  EXPECT_TRUE(d.IsActive());
  d.DestroyWindow();
  EXPECT_FALSE(d.IsActive());
  EXPECT_EQ(d.heard, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace platform::ui
