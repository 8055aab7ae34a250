// Shared by the offscreen screenshot tests: render an open dialog with the
// Qt backend, keep the picture under the build folder (screenshots/) for a
// person to look at, and check that it is not blank and that its controls
// stand where the resource table puts them, inside the dialog.
// The including test target defines YQD_BINARY_DIR.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/picture.h"
#include "platform/ui/qt/qt_backend.h"

namespace yqdtest {

// Makes Qt render offscreen unless the run asks for a platform itself.
inline void UseOffscreenQt() {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// Pixels of exactly `argb` inside `r`.
inline int CountColour(const platform::ui::Picture& p, platform::ui::Rect r, uint32_t argb) {
  int n = 0;
  for (int y = r.y; y < r.y + r.height && y < p.height; ++y) {
    for (int x = r.x; x < r.x + r.width && x < p.width; ++x) n += p.At(x, y) == argb;
  }
  return n;
}

// Which controls the placement check compares with the table.
enum class Shown {
  kAll,           // every control must be shown where the table puts it
  kSkipUnshown,   // controls the window does not show (no size) are left out
  kSkipInvisible  // controls the dialog has hidden are left out
};

struct PlaceCheck {
  Shown shown = Shown::kAll;
  int anchor = -1;          // control that fixes the offset; -1: the first compared
  bool nonNegative = true;  // table places may not start left of or above the dialog
};

// Every button, check box and radio button of `d` that has a caption
// shows it whole.
inline void ExpectCaptionsWhole(platform::ui::qt::QtBackend& ui, platform::ui::Dialog& d,
                                const std::string& file) {
  using platform::ui::ControlKind;
  for (int id : d.ControlOrder()) {
    const platform::ui::ControlState* c = d.Control(id);
    if (c == nullptr || c->text.empty() || !c->visible) continue;
    if (c->spec.kind != ControlKind::kButton && c->spec.kind != ControlKind::kCheckBox &&
        c->spec.kind != ControlKind::kRadio) {
      continue;
    }
    EXPECT_TRUE(ui.CaptionFits(d, id)) << file << " control " << id << " \"" << c->text << '"';
  }
}

// Renders `d` (already open), saves it as screenshots/`file` and checks it.
// Returns the picture for further checks.
inline platform::ui::Picture ShootAndCheck(platform::ui::qt::QtBackend& ui, platform::ui::Dialog& d,
                                           const std::string& file, const PlaceCheck& check = {}) {
  using platform::ui::Rect;
  ui.ProcessEvents();
  const platform::ui::Picture shot = ui.Grab(d);
  EXPECT_FALSE(shot.Empty()) << file;
  if (shot.Empty()) return shot;
  const std::string dir = std::string(YQD_BINARY_DIR) + "/screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(platform::ui::qt::QtBackend::SavePng(shot, dir + "/" + file)) << file;

  std::map<uint32_t, int> colours;
  for (uint32_t px : shot.pixels) ++colours[px];
  EXPECT_GT(colours.size(), 20u) << file << ": a blank window";

  bool haveOffset = false;
  int dx = 0, dy = 0;
  if (check.anchor >= 0) {
    const Rect got = ui.PlaceInWindow(d, check.anchor);
    const Rect want = d.Place(check.anchor);
    dx = got.x - want.x;
    dy = got.y - want.y;
    haveOffset = true;
  }
  int compared = 0;
  for (int id : d.ControlOrder()) {
    const Rect want = d.Place(id);
    EXPECT_LE(want.x + want.width, d.Spec().width) << file << " control " << id;
    EXPECT_LE(want.y + want.height, d.Spec().height) << file << " control " << id;
    if (check.nonNegative) {
      EXPECT_GE(want.x, 0) << file << " control " << id;
      EXPECT_GE(want.y, 0) << file << " control " << id;
    }
    if (check.shown == Shown::kSkipInvisible && !d.IsVisible(id)) continue;
    const Rect got = ui.PlaceInWindow(d, id);
    if (check.shown == Shown::kSkipUnshown && got.width == 0) continue;
    if (check.shown == Shown::kAll) {
      EXPECT_NE(got.width, 0) << file << " control " << id << " not shown";
    }
    if (!haveOffset) {
      dx = got.x - want.x;
      dy = got.y - want.y;
      haveOffset = true;
    }
    EXPECT_EQ(got, (Rect{want.x + dx, want.y + dy, want.width, want.height}))
        << file << " control " << id;
    ++compared;
  }
  EXPECT_GT(compared, 0) << file << ": no control shown";
  return shot;
}

}  // namespace yqdtest
