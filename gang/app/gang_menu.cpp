#include "gang/app/gang_menu.h"

#include <array>

#include "gang/app/gang_ids.h"
#include "programmer/single/main_dialog.h"
#include "programmer/single/main_dialog_ids.h"

namespace gang {

namespace {

namespace single = programmer::ids;

constexpr std::array<MenuChange, 26> kChanges = {{
    {single::kMenuOpenProject, ids::kMenuOpenProject},
    {single::kMenuSaveProject, ids::kMenuSaveProject},
    {single::kMenuNewSetup, ids::kMenuNewSetup},
    {single::kMenuOpenScript, ids::kMenuOpenScript},
    {single::kMenuCombine, ids::kMenuCombine},
    {single::kMenuSaveCode, ids::kMenuSaveCode, "Save Code File as.."},
    {single::kMenuSaveMemory, 0},
    {single::kMenuRecent[0], ids::kMenuRecent[0]},
    {single::kMenuRecent[1], ids::kMenuRecent[1]},
    {single::kMenuRecent[2], ids::kMenuRecent[2]},
    {single::kMenuRecent[3], ids::kMenuRecent[3]},
    {single::kMenuSlaveCodeView, 0},
    {single::kMenuPendingView, ids::kMenuPendingView},
    {single::kMenuCompareFlash, ids::kMenuCompareFlash},
    {single::kMenuCompareFiles, ids::kMenuCompareFiles},
    {single::kMenuMcuList, ids::kMenuMcuList},
    {single::kMenuLockSetup, ids::kMenuLockSetup},
    {single::kMenuChecksumOptions, ids::kMenuChecksumOptions},
    {single::kMenuSpeed, ids::kMenuSpeed, "SoC Communication Interface"},
    {single::kMenuPreferences, ids::kMenuPreferences},
    {single::kMenuSerialReport, ids::kMenuSerialReport},
    {single::kMenuPendingList, ids::kMenuPendingList},
    {single::kMenuGuide, ids::kMenuGuide},
    {single::kMenuFingerprint, ids::kMenuFingerprint},
    {single::kMenuSupport, ids::kMenuSupport},
    {single::kMenuWeb, ids::kMenuWeb},
}};

const MenuChange* BySingle(int id) {
  for (const MenuChange& c : kChanges) {
    if (c.single == id) return &c;
  }
  return nullptr;
}

// Rewrites `items`; an item the gang lacks goes, and so does a separator
// it would leave doubled, first or last.
std::vector<platform::ui::MenuSpec> Rewrite(const std::vector<platform::ui::MenuSpec>& items) {
  std::vector<platform::ui::MenuSpec> out;
  for (const platform::ui::MenuSpec& item : items) {
    platform::ui::MenuSpec copy = item;
    if (!item.items.empty()) {
      copy.items = Rewrite(item.items);
    } else if (item.id != 0) {
      if (const MenuChange* c = BySingle(item.id)) {
        if (c->gang == 0) continue;
        copy.id = c->gang;
        if (c->text != nullptr) copy.text = c->text;
      }
    } else if (out.empty() || (out.back().id == 0 && out.back().items.empty())) {
      continue;
    }
    out.push_back(std::move(copy));
  }
  while (!out.empty() && out.back().id == 0 && out.back().items.empty()) out.pop_back();
  return out;
}

}  // namespace

std::span<const MenuChange> Gang_Menu_Changes() {
  return kChanges;
}

std::vector<platform::ui::MenuSpec> Gang_Menu_Spec() {
  return Rewrite(programmer::Main_Menu_Spec());
}

}  // namespace gang
