/*
 * Sets the main window's fields, buttons and recent-setup menu items for callers that know only a
 * role. Each setter first gets the dialog from g_app.mainDialog, then the role's id from the
 * window's own table or, failing that, the edition's, and only then touches the control. That
 * order matters, because the table lookup needs a dialog.
 */
#include "programmer/files/file_view.h"

#include "platform/ui/dialog.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/edition.h"
#include "programmer/edition/window_ids.h"

namespace programmer {

namespace {

// Uses g_app.mainDialog without a null test, so Window() must have returned a dialog before this,
// FieldControl or Control is called.
const MainWindowIds& Ids() {
  if (const MainWindowIds* ids = g_app.mainDialog->WindowIds()) return *ids;
  return kQuelvaneEdition.windowIds();
}

int FieldControl(job::FieldRole role) {
  // The script button shows the script's name; it is no field of the run.
  if (role == job::FieldRole::kScriptFile) return Ids().scriptFile;
  return Ids().Field(role);
}

int Control(FileControlRole role) {
  const MainWindowIds& t = Ids();
  switch (role) {
    case FileControlRole::kPowerFromAdapter:
      return t.powerEnable;
    case FileControlRole::kPowerSwitch:
      return t.powerOnOff;
    default:
      // Recent roles and recent commands are matched by their distance from the first:
      // kRecentSetup3 lies 2 past kRecentSetup1 and becomes kRecent1 + 2.
      return t.Menu(static_cast<CommandRole>(static_cast<int>(CommandRole::kRecent1) +
                                             static_cast<int>(role) -
                                             static_cast<int>(FileControlRole::kRecentSetup1)));
  }
}

platform::ui::Dialog* Window() {
  return g_app.mainDialog != nullptr ? &g_app.mainDialog->Window() : nullptr;
}

}  // namespace

FileControlRole Recent_Setup_Role(int k) {
  return static_cast<FileControlRole>(static_cast<int>(FileControlRole::kRecentSetup1) + k);
}

void Show_File_Field(job::FieldRole role, const std::string& text) {
  platform::ui::Dialog* w = Window();
  // The lookup is skipped when w is null, and the 0 given instead stops the SetText call as well.
  const int id = w != nullptr ? FieldControl(role) : 0;
  if (id != 0) w->SetText(id, text);
}

void Check_File_Control(FileControlRole role, bool checked) {
  platform::ui::Dialog* w = Window();
  const int id = w != nullptr ? Control(role) : 0;
  if (id != 0) w->SetCheck(id, checked);
}

void Enable_File_Control(FileControlRole role, bool enabled) {
  platform::ui::Dialog* w = Window();
  const int id = w != nullptr ? Control(role) : 0;
  if (id != 0) w->Enable(id, enabled);
}

void Show_File_Menu_Item(FileControlRole role, const std::string& text, bool enabled) {
  platform::ui::Dialog* w = Window();
  const int id = w != nullptr ? Control(role) : 0;
  if (id == 0) return;
  w->SetMenuText(id, text);
  w->SetMenuState(id,
                  enabled ? platform::ui::MenuState::kEnabled : platform::ui::MenuState::kGrayed);
}

}  // namespace programmer
