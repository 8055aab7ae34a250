// Both main windows name their controls by role in one table each; the
// common handling reaches a control only through it, and a window ignores
// an id it does not have. So every id a table gives must be one of its
// dialog's controls or menu items, and the lamp places must lie in the
// edition's lamps.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gang/app/gang_dialog_spec.h"
#include "gang/app/gang_edition.h"
#include "gang/app/gang_window.h"
#include "programmer/edition/edition.h"
#include "programmer/single/main_dialog.h"
#include "programmer/window/main_window_base.h"

namespace gang {
namespace {

struct WindowCase {
  std::string name;
  const programmer::MainWindowIds& ids;
  platform::ui::DialogSpec spec;
  const programmer::Edition& edition;
};

TEST(WindowIds, EveryRoleNamesAControlOfItsDialog) {
  const WindowCase cases[] = {
      {"single", programmer::Single_Window_Ids(), programmer::Main_Dialog_Spec(),
       programmer::kQuelvaneEdition},
      {"gang", Gang_Window_Ids(), Gang_Dialog_Spec(), kTervanxEdition},
  };
  for (const WindowCase& c : cases) {
    EXPECT_EQ(programmer::Window_Ids_Missing(c.ids, c.spec), std::vector<int>{}) << c.name;
    EXPECT_EQ(static_cast<int>(c.ids.lamps.size()), c.edition.lampCount) << c.name;
    for (int place : {c.ids.bannerLamp, c.ids.supplyLamp}) {
      EXPECT_LT(place, static_cast<int>(c.ids.lamps.size())) << c.name;
    }
    EXPECT_NE(c.ids.bannerLamp, c.ids.supplyLamp) << c.name;
    EXPECT_EQ(c.ids.reportBox, c.edition.reportBoxId) << c.name;
    EXPECT_EQ(c.ids.progressBar, c.edition.progressBarId) << c.name;
    EXPECT_EQ(c.ids.scriptFile, c.edition.scriptButtonId) << c.name;
  }
}

void MenuIds(const std::vector<platform::ui::MenuSpec>& menu, std::vector<int>& ids) {
  for (const platform::ui::MenuSpec& item : menu) {
    if (item.id != 0) ids.push_back(item.id);
    MenuIds(item.items, ids);
  }
}

// The other way round: every item of a window's menu gives a command, and
// each command is given by one item.
TEST(WindowIds, EveryMenuItemGivesOneCommand) {
  const WindowCase cases[] = {
      {"single", programmer::Single_Window_Ids(), programmer::Main_Dialog_Spec(),
       programmer::kQuelvaneEdition},
      {"gang", Gang_Window_Ids(), Gang_Dialog_Spec(), kTervanxEdition},
  };
  for (const WindowCase& c : cases) {
    std::vector<int> items;
    MenuIds(c.spec.menu, items);
    std::set<programmer::CommandRole> commands;
    for (int id : items) {
      const programmer::MenuItemRole* item = c.ids.MenuItem(id);
      ASSERT_NE(item, nullptr) << c.name << " " << id;
      EXPECT_TRUE(commands.insert(item->command).second) << c.name << " " << id;
      EXPECT_EQ(c.ids.Menu(item->command), id) << c.name;
    }
    EXPECT_EQ(items.size(), c.ids.menus.size()) << c.name;
  }
}

// A table entry that names no control is found.
TEST(WindowIds, AnIdTheDialogLacksIsReported) {
  programmer::MainWindowIds ids = Gang_Window_Ids();
  ids.reset = 4242;
  std::vector<programmer::MenuItemRole> menus(ids.menus.begin(), ids.menus.end());
  for (programmer::MenuItemRole& item : menus) {
    if (item.command == programmer::CommandRole::kLockSetup) item.id = 4243;
  }
  ids.menus = menus;
  EXPECT_EQ(programmer::Window_Ids_Missing(ids, Gang_Dialog_Spec()),
            (std::vector<int>{4242, 4243}));
}

}  // namespace
}  // namespace gang
