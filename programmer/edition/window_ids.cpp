/*
 * Searches the window's menu table in order, by command or by id; the first match wins.
 */
#include "programmer/edition/window_ids.h"

namespace programmer {

int MainWindowIds::Menu(CommandRole command) const {
  for (const MenuItemRole& item : menus) {
    if (item.command == command) return item.id;
  }
  return 0;
}

const MenuItemRole* MainWindowIds::MenuItem(int id) const {
  for (const MenuItemRole& item : menus) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

}  // namespace programmer
