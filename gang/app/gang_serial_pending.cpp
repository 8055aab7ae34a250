/*
 * Feeds a gang run with serial data taken from the single-target state. PrepareSnGang copies one
 * serial number into the interleaved buffer and may then start the run's write step, and
 * Used_List_Append_Gang lends the shared globals to one target at a time so that the single-target
 * append can record it.
 */
#include "gang/app/gang_serial_pending.h"

#include <algorithm>
#include <cstring>

#include "engine/code/code_image.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/target_state.h"
#include "gang/app/gang_ids.h"
#include "gang/app/gang_run.h"
#include "platform/ui/dialog.h"
#include "programmer/app_state.h"
#include "programmer/edition.h"
#include "programmer/ieee_sn_list.h"
#include "programmer/serial_number.h"

namespace gang {

uint8_t g_gangSnWriteBytes[kGangSnBytes * kGangTargets] = {};

int32_t Sn_Next_Number_Gang() {
  return SerializationEnable == 1 ? 1 : 0;
}

int32_t Ieee_Next_Address_Gang() {
  return 0;
}

int32_t Label_Read_Gang() {
  return 1;
}

std::string Gang_Serial_Text(int t) {
  if (programmer::g_mainDialog != nullptr &&
      programmer::CurrentEdition().mainDialogId == ids::kGangDialog) {
    return programmer::g_mainDialog->Window().Text(ids::kSerialField[static_cast<size_t>(t)]);
  }
  return programmer::g_snText;
}

std::string Gang_Label_Text(int /*t*/) {
  return {};
}

void Gang_Sn_Editor() {}

// Used_List_Append takes no target, so this target's address and text stand in the shared globals
// during the call and the old values return afterwards. A target outside 0..5 is clamped to the
// nearest one.
int32_t Used_List_Append_Gang(int32_t target) {
  const int t = std::clamp(target, 0, kGangTargets - 1);
  const uint64_t ieee = g_targetIeeeAddress;
  const std::string sn = programmer::g_snText;
  g_targetIeeeAddress = g_gangIeeeWrite[static_cast<size_t>(t)];
  programmer::g_snText = Gang_Serial_Text(t);
  programmer::Used_List_Append();
  g_targetIeeeAddress = ieee;
  programmer::g_snText = sn;
  return 1;
}

int32_t PrepareSnGang(int32_t write) {
  if (SerializationEnable != 1) return 1;
  // The cap keeps the copy inside g_gangSnWriteBytes. Byte 2 of target 3 lands at 2 * 6 + 3 = 15.
  const int32_t size = std::clamp<int32_t>(g_serialCount, 0, kGangSnBytes);
  for (int32_t i = 0; i < size; ++i) {
    for (int t = 0; t < kGangTargets; ++t) g_gangSnWriteBytes[Gang_Index(i, t)] = g_serialBytes[i];
  }
  if (write == 0) return 1;
  return Gang_Current_Run().WriteSn();
}

}  // namespace gang
