// What the file code (setups, code files) shows in the main window, by
// role: each window maps a role to its own control through its
// MainWindowIds; a main dialog that is no programmer window (a test's bare
// dialog) takes the single window's controls.
#pragma once

#include <cstdint>
#include <string>

#include "job/roles.h"

namespace programmer {

// The controls the file code sets beside its fields.
enum class FileControlRole : uint8_t {
  kPowerFromAdapter,  // the box: the adapter powers the target
  kPowerSwitch,       // the button that switches the target's supply
  kRecentSetup1,      // the four recent setups of the File menu
  kRecentSetup2,
  kRecentSetup3,
  kRecentSetup4,
};

// The recent-setup menu item `k` (0 to 3).
FileControlRole Recent_Setup_Role(int k);

// Each does nothing without a main dialog, or where the window has no
// control for the role.
void Show_File_Field(job::FieldRole role, const std::string& text);
void Check_File_Control(FileControlRole role, bool checked);
void Enable_File_Control(FileControlRole role, bool enabled);
void Show_File_Menu_Item(FileControlRole role, const std::string& text, bool enabled);

}  // namespace programmer
