// Menu 117 of the gang programmer: the programmers' menu table under the
// gang's own command ids (Gang_Window_Ids maps them to the commands), two
// captions of its own, and without the two commands the gang build lacks
// (Save Memory as.., the slave's code view).
#pragma once

#include <vector>

#include "platform/ui/types.h"

namespace gang {

std::vector<platform::ui::MenuSpec> Gang_Menu_Spec();

}  // namespace gang
