// Menu 117 of the gang programmer: the programmer's menu table with the
// gang's differences applied as data (its own command ids, two captions,
// and the two entries the gang build lacks), and the way back from a gang
// command id to the programmer's command it stands for.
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

// The programmer's command for gang menu command `gangId`: the changed
// ones by the table, the others unchanged; 0 for an id that the gang menu
// does not have (a programmer command the gang renumbered or dropped).
int Gang_Menu_To_Single(int gangId);

}  // namespace gang
