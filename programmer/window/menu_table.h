// The programmers' menu bar by command: both windows show the same
// drop-downs, each command under the window's own menu id for it.
#pragma once

#include <span>
#include <vector>

#include "platform/ui/types.h"
#include "programmer/window/main_window_base.h"

namespace programmer {

// A caption a window gives a command in place of the table's.
struct MenuCaption {
  CommandRole command = CommandRole::kExit;
  const char* text = "";
};

// The menu bar with each command under `ids`' menu id; a command the
// window has no id for goes, and so does a separator it would leave
// doubled, first or last.
std::vector<platform::ui::MenuSpec> Programmer_Menu_Spec(
    const MainWindowIds& ids, std::span<const MenuCaption> captions = {});

}  // namespace programmer
