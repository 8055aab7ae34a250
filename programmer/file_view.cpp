/*
 * Translates the roles that file code works with into control ids of the main window, and sets the
 * text, check mark, enabled state or menu entry found there. Each setter reads g_mainDialog
 * afresh, looks the id up in a table of ids, and does nothing without a dialog or an id.
 * Setup_Menu_Command goes the other way and turns a menu id into a call of the matching setup
 * action.
 */
#include "programmer/file_view.h"

#include "platform/ui/dialog.h"
#include "programmer/app_state.h"
#include "programmer/main_dialog.h"
#include "programmer/main_window_base.h"
#include "programmer/setup_file.h"

namespace programmer {

namespace {

const MainWindowIds& Ids() {
  // The cast gives null for a null g_mainDialog as well as for a dialog of another type, so both
  // take the single window's table.
  if (const auto* window = dynamic_cast<const MainWindowBase*>(g_mainDialog)) return window->Ids();
  return Single_Window_Ids();
}

int FieldControl(job::FieldRole role) {
  const MainWindowIds& t = Ids();
  switch (role) {
    case job::FieldRole::kCodeFileName:
      return t.codeFileName;
    case job::FieldRole::kCodeFolder:
      return t.codeFolder;
    case job::FieldRole::kSlaveCodeName:
      return t.slaveCodeName;
    case job::FieldRole::kScriptFile:
      return t.scriptFile;
    case job::FieldRole::kListFileName:
      return t.listFileName;
    case job::FieldRole::kChecksum:
      return t.codeSum;
    default:
      return 0;
  }
}

int Control(FileControlRole role) {
  const MainWindowIds& t = Ids();
  switch (role) {
    case FileControlRole::kPowerFromAdapter:
      return t.powerEnable;
    case FileControlRole::kPowerSwitch:
      return t.powerOnOff;
    default:
      // A role not named above is taken as a recent setup, counted from kRecentSetup1, which gives
      // index 0.
      return t.menuRecent[static_cast<size_t>(role) -
                          static_cast<size_t>(FileControlRole::kRecentSetup1)];
  }
}

platform::ui::Dialog* Window() {
  return g_mainDialog != nullptr ? &g_mainDialog->Window() : nullptr;
}

}  // namespace

FileControlRole Recent_Setup_Role(int k) {
  return static_cast<FileControlRole>(static_cast<int>(FileControlRole::kRecentSetup1) + k);
}

void Show_File_Field(job::FieldRole role, const std::string& text) {
  platform::ui::Dialog* w = Window();
  // An id of 0 stands for no window as well as no control, so the one test below also keeps a null
  // w from being used.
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

void Setup_Menu_Command(int menuId) {
  // The id is matched against the single window's table, whatever window is open.
  const MainWindowIds& t = Single_Window_Ids();
  if (menuId == t.menuNewSetup) {
    Setup_Menu_New();
  } else if (menuId == t.menuLoadSetup) {
    Setup_Menu_Load();
  } else if (menuId == t.menuSaveSetup) {
    Setup_Menu_Save();
  } else if (menuId == t.menuSaveSetupAs) {
    Setup_Menu_Save_As();
  } else {
    // The position in the table is the argument: the third id calls Setup_Menu_Recent(2). An id
    // found nowhere does nothing.
    for (size_t k = 0; k < t.menuRecent.size(); ++k) {
      if (menuId == t.menuRecent[k]) Setup_Menu_Recent(static_cast<int>(k));
    }
  }
}

}  // namespace programmer
