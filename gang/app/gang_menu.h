// Menu 117 of the gang programmer: the programmer's menu table with the
// gang's differences applied as data (its own command ids, two captions,
// and the two entries the gang build lacks). The gang window maps its own
// ids to the commands (Gang_Window_Ids).
#pragma once

#include <span>
#include <vector>

#include "platform/ui/types.h"

namespace gang {

// One difference: the programmer's command `single` is the gang's command
// `gang` (0: the gang menu has no such entry), shown as `text` (nullptr:
// the programmer's caption).
struct MenuChange {
  int single = 0;
  int gang = 0;
  const char* text = nullptr;
};

std::span<const MenuChange> Gang_Menu_Changes();

// The programmer's menu table rewritten by the changes.
std::vector<platform::ui::MenuSpec> Gang_Menu_Spec();

}  // namespace gang
