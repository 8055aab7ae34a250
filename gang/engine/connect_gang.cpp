// The gang's part of the connect: taking the chips its targets hold, and
// keeping who was found.
#include <algorithm>

#include "engine/ccdebug/flash.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/transfer.h"

GangDebugInfo g_gangDebug;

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

void Tgt_Gang_Keep_Connected(const uint16_t ids[kGangTargets], uint8_t detected, uint8_t dropped) {
  for (int t = 0; t < kGangTargets; ++t) {
    const uint8_t bit = static_cast<uint8_t>(1 << t);
    if (detected & bit) g_gangState.present[t] = (dropped & bit) ? 0 : 1;
  }
  std::copy(ids, ids + kGangTargets, g_gangDebug.ids);
}
