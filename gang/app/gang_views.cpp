#include "gang/app/gang_views.h"

#include "engine/code/code_image.h"
#include "gang/engine/gang_state.h"

namespace gang {

std::array<uint8_t, 6> g_readTargetMarks{};

namespace {

int g_selected = 0;

bool Has_Data(int t) {
  return t >= 0 && t < kGangTargets && g_readTargetMarks[static_cast<size_t>(t)] != 0;
}

}  // namespace

void Gang_View_Select(int t) {
  if (t < 0 || t >= kGangTargets) return;
  g_selected = t;
  for (int32_t i = 0; i < kImageSize; ++i) {
    g_readBackImage[i] = g_gangReadBack[static_cast<size_t>(Gang_Index(i, t))];
  }
}

int Gang_View_Selected() {
  return g_selected;
}

void Gang_Views_Mark_Read_Targets() {
  int first = -1;
  for (int t = 0; t < kGangTargets; ++t) {
    g_readTargetMarks[static_cast<size_t>(t)] = Target_Line_Active(t) == 1 ? 1 : 0;
    if (first < 0 && g_readTargetMarks[static_cast<size_t>(t)] != 0) first = t;
  }
  if (first >= 0 && !Has_Data(g_selected)) g_selected = first;
  Gang_View_Select(g_selected);
}

const programmer::ViewTargetSelector kGangViewTargets = {
    .buttonIds = kViewTargetButtons,
    .hasData = Has_Data,
    .selected = Gang_View_Selected,
    .select = Gang_View_Select,
};

}  // namespace gang
