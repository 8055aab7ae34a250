/*
 * Shows one target's flash data in views that know a single read-back image. A read marks the
 * targets with an active line, and selecting a target copies its bytes out of the interleaved gang
 * image into g_code.readBack, so the copy must be repeated after each new read.
 */
#include "gang/app/gang_views.h"

#include "engine/code/code_image.h"
#include "gang/engine/gang_state.h"
#include "platform/ui/dialog.h"
#include "programmer/edition/message_box.h"
#include "programmer/window/views.h"

namespace gang {

std::array<uint8_t, 6> g_readTargetMarks{};
int32_t (*g_gangReadForViews)() = nullptr;

namespace {

int g_selected = 0;

bool Has_Data(int t) {
  return t >= 0 && t < kGangTargets && g_readTargetMarks[static_cast<size_t>(t)] != 0;
}

}  // namespace

// An index outside 0..5 leaves both the selection and the shown image alone.
void Gang_View_Select(int t) {
  if (t < 0 || t >= kGangTargets) return;
  g_selected = t;
  for (int32_t i = 0; i < kImageSize; ++i) {
    g_code.readBack[i] = g_gangReadBack[static_cast<size_t>(Gang_Index(i, t))];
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
  // A selected target that holds data stays selected. If targets 2 and 4 were read while 0 was
  // selected, 2 is shown; if none was read, the selection stays.
  if (first >= 0 && !Has_Data(g_selected)) g_selected = first;
  Gang_View_Select(g_selected);
}

void Gang_Compare_Code_And_Flash() {
  if (programmer::Message_Box_Auto(
          "Would you like to upload data from the target device first?", "Read memory",
          platform::ui::MB_YESNO | platform::ui::MB_ICONQUESTION) == platform::ui::IDYES &&
      g_gangReadForViews != nullptr) {
    // The compare view opens after this whatever the read returned, and also when the user
    // answered No.
    g_gangReadForViews();
  }
  programmer::Compare_Memory_View();
}

const programmer::ViewTargetSelector kGangViewTargets = {
    .buttonIds = kViewTargetButtons,
    .hasData = Has_Data,
    .selected = Gang_View_Selected,
    .select = Gang_View_Select,
};

}  // namespace gang
