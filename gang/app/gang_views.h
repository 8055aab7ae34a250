// The target the gang's memory views show: the read-target marks (one per
// target, set by a read when the target's line was active), the selected
// target, and the selection that puts its bytes of the interleaved gang
// read-back image where the views read them.
#pragma once

#include <array>
#include <cstdint>

#include "programmer/edition/edition.h"

namespace gang {

extern std::array<uint8_t, 6> g_readTargetMarks;

// The six target buttons of the views: "#1".."#6".
inline constexpr std::array<int, 6> kViewTargetButtons = {1666, 1670, 1672, 1674, 1678, 1682};

// Marks the targets whose lines are active as holding read data (the
// read step, after it read the flash) and shows the first of them.
void Gang_Views_Mark_Read_Targets();
// Selects target t (0..5): its bytes of g_gangReadBack become the
// read-back image the views list.
void Gang_View_Select(int t);
int Gang_View_Selected();

extern const programmer::ViewTargetSelector kGangViewTargets;

// The gang read step that "Compare Code File and Flash Data" runs when the
// user wants the targets read first; null until the gang procedures
// install it.
extern int32_t (*g_gangReadForViews)();

// Menu 213: asks whether to read the targets first, reads them on Yes,
// and shows the compare view of the selected target.
void Gang_Compare_Code_And_Flash();

}  // namespace gang
