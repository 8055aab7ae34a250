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

int32_t Tgt_Gang_Debug_Entry(GangByteRecord& states) {
  GangDebugInfo& d = g_gangDebug;
  d.status.fill(0xFF);
  std::fill(std::begin(d.chipId), std::end(d.chipId), 0);
  std::fill(std::begin(d.version), std::end(d.version), 0);
  states.fill(0);
  const EngineEdition& e = Engine_Edition();
  if (e.gangEntryPins.empty()) {
    Link_Add_Command({Reset_Line_Opcode(1), protocol::ADP_IO_C_LOW, protocol::ADP_DEBUG_CLOCK_LOW,
                      protocol::ADP_IO_D_LOW, protocol::ADP_IO_B_HIGH});
    Tgt_Dbg_Port_Attach();
  } else {
    Link_Add_Command(e.gangEntryPins.data(), static_cast<int>(e.gangEntryPins.size()));
    Tgt_Dbg_Port_Attach();
    if (!e.gangEntryAfterAttach.empty()) {
      Link_Add_Command(e.gangEntryAfterAttach.data(),
                       static_cast<int>(e.gangEntryAfterAttach.size()));
    }
  }
  Link_Flush(1);
  if (e.gangEntrySupplyOn != nullptr) e.gangEntrySupplyOn();
  Tgt_Reset_Delay(1);
  int32_t result = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    Tgt_Dbg_Enter_Debug();
    constexpr uint8_t kStatus = dbg::CommandByte(dbg::kReadStatus);
    Link_Add_Command({protocol::ADP_RESULT_CLEAR, protocol::ADP_DBG_CMD + 1, kStatus,
                      protocol::ADP_DBG_CMD_WORD, dbg::CommandByte(dbg::kGetChipId),
                      protocol::ADP_DBG_CMD + 1, kStatus});
    uint8_t reply[protocol::kPacketSize];
    if (Link_Send_Receive(protocol::kPacketSize, reply) < 25) {
      result = 0;
      states.fill(0);
      continue;
    }
    d.status = Tgt_Gang_Split_Bytes(reply + 1);
    const GangByteRecord ids = Tgt_Gang_Split_Bytes(reply + 9);
    const GangByteRecord versions = Tgt_Gang_Split_Bytes(reply + 17);
    bool allOpen = true;
    for (int t = 0; t < kGangTargets; ++t) {
      d.chipId[t] = ids[t];
      d.version[t] = versions[t];
      states[t] = 0;
      if (!Target_Line_Active(t)) continue;
      const bool valid = ids[t] != 0 && ids[t] != 0xFF && versions[t] != 0 && versions[t] != 0xFF;
      if (valid) states[t] = (d.status[t] & dbg::status::kDebugLocked) ? 2 : 1;
      if (states[t] != 1) allOpen = false;
    }
    for (int t = 0; t < kGangTargets; ++t) g_gangState.connect[t] = states[t];
    if (allOpen) return 0;
    result = 1;
  }
  return result;
}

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

int32_t Tgt_Gang_Detect_Targets(uint16_t ids[kGangTargets]) {
  static const GangByteRecord kPattern = {0x81, 0x42, 0x24, 0x18, 0x99, 0x66};
  std::fill(ids, ids + kGangTargets, 0);
  GangByteRecord states{};
  uint8_t mask = 0;
  for (int pass = 0; pass < 2; ++pass) {
    int32_t r = Tgt_Gang_Debug_Entry(states);
    if (r == 1) r = Tgt_Gang_Debug_Entry(states);
    if (r == 1) {
      bool anyLocked = false;
      for (int t = 0; t < kGangTargets; ++t) anyLocked |= Target_Line_Active(t) && states[t] == 2;
      if (anyLocked && Tgt_Gang_Erase_Locked() == 1) {
        for (int k = 0; k < 4 && r == 1; ++k) r = Tgt_Gang_Debug_Entry(states);
      }
    }
    uint8_t good = 0;
    for (int t = 0; t < kGangTargets; ++t) {
      if (Target_Line_Active(t) && states[t] == 1) good |= Line(t);
    }
    if (good == 0) {
      if (pass == 1) return 0;
      continue;
    }
    mask = good;
    if (good == Active() || pass == 1) break;
  }
  if (mask == 0) return 0;
  Adapter_Set_Target_Mask(mask);
  // Every target must be the chip the first one is: a target with another
  // chip is dropped, never programmed with the first one's figures.
  int32_t firstChip = -1;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!(mask & Line(t))) continue;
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
      mask &= static_cast<uint8_t>(~Line(t));
      continue;
    }
    ids[t] = static_cast<uint16_t>(chip << 8 | g_gangDebug.version[t]);
  }
  Adapter_Set_Target_Mask(mask);
  if (mask == 0) return 0;
  Devtable_Set_Generation(firstChip);
  Link_Add_Command({static_cast<uint8_t>(IsNewer() ? protocol::ADP_DEBUG_ENTRY + 1
                                                   : protocol::ADP_DEBUG_ENTRY)});
  Link_Flush(1);
  // Internal RAM must hold what is written: the chip is really there.
  Tgt_Gang_Write_Data_Per_Target_Flush(0x70, 0, kPattern.data(), 1);
  GangByteRecord back{};
  const bool read = Tgt_Dbg_Read_Data_Gang(0x70, back.data(), 1) == 1;
  for (int t = 0; t < kGangTargets; ++t) {
    if ((mask & Line(t)) && (!read || back[t] != kPattern[t])) {
      mask &= static_cast<uint8_t>(~Line(t));
      ids[t] = 0;
    }
  }
  Adapter_Set_Target_Mask(mask);
  if (mask == 0) return 0;
  int32_t all = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (mask & Line(t)) {
      g_gangState.present[t] = 1;
      all |= ids[t];
    } else {
      ids[t] = 0;
    }
  }
  std::copy(ids, ids + kGangTargets, g_gangDebug.ids);
  return all;
}

int32_t Tgt_Dbg_Connect_Gang() {
  Tgt_Refresh_Reset();
  Gang_Clear_Sum_Cache();
  uint16_t ids[kGangTargets];
  if (Tgt_Gang_Detect_Targets(ids) == 0) return kErrTargetInit;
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
