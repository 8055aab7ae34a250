#include "gang/app/gang_menu.h"

#include <array>

#include "gang/app/gang_window.h"
#include "programmer/window/menu_table.h"

namespace gang {

namespace {

using programmer::CommandRole;

// The two commands the gang's menu names otherwise.
constexpr std::array<programmer::MenuCaption, 2> kCaptions = {{
    {CommandRole::kSaveCode, "Save Code File as.."},
    {CommandRole::kSpeed, "SoC Communication Interface"},
}};

}  // namespace

std::vector<platform::ui::MenuSpec> Gang_Menu_Spec() {
  return programmer::Programmer_Menu_Spec(Gang_Window_Ids(), kCaptions);
}

}  // namespace gang
