// The gang serial-number editor rendered by the Qt backend offscreen with a
// conflict on targets 1 and 3: every control where the table puts it, and
// the picture kept under the build folder (screenshots/gang_sn_editor.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gang/app/gang_serial.h"
#include "gang/app/gang_sn_dialog.h"
#include "gang/engine/debug_gang.h"
#include "platform/ui/dialog.h"
#include "platform/ui/picture.h"
#include "platform/ui/qt/qt_backend.h"
#include "programmer/edition/text_printf.h"

namespace gang {
namespace {

using platform::ui::Picture;
using platform::ui::Rect;

TEST(GangSnEditorScreenshot, AConflictOnTwoTargets) {
  // A platform already set in the environment is kept. The variable has to be in place before the
  // backend is built, because Qt reads it when it starts up.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  platform::ui::qt::QtBackend ui;
  platform::ui::ScopedBackend useUi(ui);
  const GangTargetState savedState = g_gangState;
  const GangDebugInfo savedDebug = g_gangDebug;
  Gang_Serial_Reset();
  GangSerialState& s = g_gangSerial;
  // Only index 4 is disabled, and only indexes 0 and 2 get a label and an address read from the
  // chip. The %4.4i pads the counter to four digits, so index 2 has the label 26121700043 and the
  // next number 26121700103.
  for (int t = 0; t < kGangTargets; ++t) {
    g_gangState.enable[t] = t == 4 ? 0 : 1;
    const bool found = t == 0 || t == 2;
    s.labelText[t] = found ? programmer::Printf("2612170%4.4i", 41 + t) : "";
    s.nextText[t] = programmer::Printf("2612170%4.4i", 101 + t);
    s.snText[t] = s.nextText[t];
    g_gangDebug.ieeeRead[t] = found ? 0x00124B0000000A00ull + t : ~0ull;
    s.nextIeee[t] = 0x00124B0000001000ull + 2 * t;
    s.ieeeWrite[t] = s.nextIeee[t];
    s.snState[t] = found ? kFromTarget : kFromProgram;
    s.ieeeState[t] = kFromProgram;
  }
  s.snConflict = 1;
  s.ieeeConflict = 1;

  GangSnEditDlg d;
  d.Create();
  ASSERT_TRUE(d.IsOpen());
  d.SetText(sn_editor_ids::kSnVerdict[0], "OK");
  d.SetText(sn_editor_ids::kSnVerdict[2], "used");
  // Pending events are handled before the grab so that the texts just set are in the picture.
  ui.ProcessEvents();
  const Picture shot = ui.Grab(d);
  ASSERT_FALSE(shot.Empty());
  const std::string dir = std::string(YQD_BINARY_DIR) + "/screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(platform::ui::qt::QtBackend::SavePng(shot, dir + "/gang_sn_editor.png"));

  // The window may shift the whole form, so the OK button's distance from its table place serves
  // as the offset for all controls. With OK at (10, 200) in the table and (12, 225) in the window,
  // each control must be moved by 2 and 25.
  const Rect first = ui.PlaceInWindow(d, sn_editor_ids::kOk);
  const Rect table = d.Place(sn_editor_ids::kOk);
  const int dx = first.x - table.x;
  const int dy = first.y - table.y;
  for (int id : d.ControlOrder()) {
    const Rect want = d.Place(id);
    EXPECT_EQ(ui.PlaceInWindow(d, id), (Rect{want.x + dx, want.y + dy, want.width, want.height}))
        << "control " << id;
  }
  d.DestroyWindow();
  g_gangState = savedState;
  g_gangDebug = savedDebug;
  Gang_Serial_Reset();
}

}  // namespace
}  // namespace gang
