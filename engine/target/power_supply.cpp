// The reset and power sequences that set the target supply.

#include <vector>

#include "engine/adapter/supply.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/power.h"
#include "engine/target/target_state.h"
#include "engine/util/timing.h"
#include "protocol/opcodes.h"

// Lends the target a supply for the pulse if the level is under 1000 mV: from 0 it sets the
// configured level, pulses reset and puts 0 back; from 3300 it leaves the supply alone.
int32_t Tgt_Reset_Pulse() {
  // Must be read before Adapter_Set_Vcc, which overwrites g_vccMillivolts.
  const int32_t oldLevel = g_vccMillivolts;
  const bool lowSupply = oldLevel < 1000;
  if (lowSupply) Adapter_Set_Vcc();
  Tgt_Reset_Assert();
  Tgt_Reset_Delay(0);
  Tgt_Reset_Line(1);
  if (lowSupply) Adapter_Set_Vcc_Level(oldLevel);
  Link_Flush(1);
  return 1;
}

// Leaves the reset line active on return, so a caller that wants the target to run must release
// it, as Tgt_Vcc_Toggle_Reset does.
int32_t Tgt_Power(int32_t mode, const AdapterPins& pins) {
  const int32_t on = mode & 1;
  g_targetInitialised = 0;
  Tgt_Reset_Assert(pins.resetHoldMs);
  if (on) {
    Adapter_Set_Vcc();
  } else {
    Adapter_Set_Vcc_Level(0);
    if (pins.offLevelApart) Link_Flush(1);
  }
  // The adapter's own supply, or the second switch, follows `on`.
  const bool fromAdapter = g_setup.PowerFromPODEnable != 0;
  std::vector<uint8_t> command;
  if (fromAdapter) {
    command = {on ? protocol::ADP_SUPPLY_ON : protocol::ADP_SUPPLY_OFF, protocol::ADP_SUPPLY2_OFF};
  } else {
    // At most one of the two switches is on: with on = 1 and PowerFromPODEnable = 0 the pair is
    // ADP_SUPPLY_OFF, ADP_SUPPLY2_ON.
    command = {protocol::ADP_SUPPLY_OFF, on ? protocol::ADP_SUPPLY2_ON : protocol::ADP_SUPPLY2_OFF};
  }
  const std::span<const uint8_t> lines = pins.supplyLines[fromAdapter ? 1 : 0];
  command.insert(command.end(), lines.begin(), lines.end());
  Link_Add_Command(command.data(), static_cast<int>(command.size()));
  Link_Flush(1);
  if (fromAdapter && (on != 0 || pins.settleOff))
    Delay_Ms(Engine_Settle_Ms(pins.settleBySetting ? g_setup.VccSettleTime : 0));
  g_targetSupplyOn = on;
  Delay_Ms(10);
  return 1;
}

// Resets by removing the supply for VccAsResetOffTime; the line is released only after
// Tgt_Power(1) has waited for the supply.
void Tgt_Vcc_Toggle_Reset() {
  Tgt_Reset_Assert();
  Tgt_Power(0);
  Delay_Ms(g_setup.VccAsResetOffTime);
  Tgt_Power(1);
  Tgt_Reset_Line(1);
}
