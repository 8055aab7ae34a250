// Debug entry, detection of the targets and connect.
#include <algorithm>

#include "engine/adapter/supply.h"
#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/power.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/debug_gang_internal.h"
#include "gang/engine/transfer.h"
#include "protocol/ccdebug.h"

namespace dbg = protocol::ccdebug;

using gangdbg::Active;
using gangdbg::IsNewer;
using gangdbg::Line;

GangDebugInfo g_gangDebug;

int32_t Tgt_Gang_Erase_Locked() {
  const int32_t running = g_gangRun.runningProcedure;
  if (!(running == kRunningEraseAll ||
        (running == kRunningAutoProgram && g_setup.UnblockDebugEn == 1)))
    return 0;
  uint8_t locked = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (Target_Line_Active(t) && g_gangState.connect[t] == 2) locked |= Line(t);
  }
  if (locked == 0) return 0;
  const uint8_t previous = Active();
  Adapter_Set_Target_Mask(locked);
  Tgt_Dbg_Erase_Chip_Gang(0);
  Adapter_Set_Target_Mask(previous);
  return 1;
}

void Tgt_Gang_Take_Chips(uint8_t& targets, uint16_t ids[kGangTargets]) {
  // Every target must be the chip the first one is: a target with another
  // chip is dropped, never programmed with the first one's figures.
  int32_t firstChip = -1;
  for (int t = 0; t < kGangTargets; ++t) {
    const uint8_t bit = static_cast<uint8_t>(1 << t);
    if (!(targets & bit)) continue;
    const int32_t chip = g_gangDebug.chipId[t];
    bool known = false;
    for (int32_t i = 1; i < kDeviceCount && g_deviceTable[i].flashSize != 0; ++i) {
      if (i == 1 && chip == 0x95 && g_setup.SelectedProcessorIndex > 2) continue;
      if (g_deviceTable[i].chipId == chip) {
        known = true;
        break;
      }
    }
    if (known && firstChip < 0) firstChip = chip;
    if (!known || chip != firstChip) {
      targets &= static_cast<uint8_t>(~bit);
      continue;
    }
    ids[t] = static_cast<uint16_t>(chip << 8 | g_gangDebug.version[t]);
  }
  if (targets != 0) Devtable_Set_Generation(firstChip);
}

int32_t Tgt_Dbg_Connect_Gang() {
  Tgt_Refresh_Reset();
  Gang_Clear_Sum_Cache();
  uint16_t ids[kGangTargets];
  if (Tgt_Dbg_Detect(kGangAccess, ids) == 0) return kErrTargetInit;
  for (int t = 0; t < kGangTargets; ++t) {
    if (Target_Line_Active(t)) g_gangState.present[t] = 1;
  }
  std::copy(ids, ids + kGangTargets, g_gangDebug.ids);
  int first = 0;
  while (first < kGangTargets && !Target_Line_Active(first)) ++first;
  if (first == kGangTargets) first = 0;
  const int32_t id = ids[first];
  if (id == 0) return kErrTargetInit;
  g_targetInitialised = 1;
  GangDebugInfo& d = g_gangDebug;
  Tgt_Dbg_Detect_Sizes(kGangAccess, id, d.ramSize, d.flashSize);
  // A target whose sizes differ from the first one's is another chip.
  uint8_t mask = Active();
  for (int t = 0; t < kGangTargets; ++t) {
    if ((mask & Line(t)) &&
        (d.ramSize[t] != d.ramSize[first] || d.flashSize[t] != d.flashSize[first])) {
      mask &= static_cast<uint8_t>(~Line(t));
      g_gangState.present[t] = 0;
    }
  }
  if (mask != Active()) Adapter_Set_Target_Mask(mask);
  Devtable_Match_Chip(id, d.ramSize[first], d.flashSize[first]);
  Code_Build_Page_Table();
  Code_Update_Page_Flags();
  Tgt_Dbg_Set_Flash_Timing(kGangAccess);
  return kResultOk;
}
