// The reset and power sequences that set the target supply.

#include "engine/adapter/supply.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/power.h"
#include "engine/target/target_state.h"
#include "engine/util/timing.h"
#include "protocol/opcodes.h"

int32_t Tgt_Reset_Pulse() {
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

int32_t Tgt_Power(int32_t mode) {
  const int32_t on = mode & 1;
  g_targetInitialised = 0;
  Tgt_Reset_Assert();
  if (on) {
    Adapter_Set_Vcc();
  } else {
    Adapter_Set_Vcc_Level(0);
  }
  // The adapter's own supply, or the second switch, follows `on`.
  if (g_setup.PowerFromPODEnable == 0) {
    Link_Add_Command(
        {protocol::ADP_SUPPLY_OFF, on ? protocol::ADP_SUPPLY2_ON : protocol::ADP_SUPPLY2_OFF});
    Link_Flush(1);
  } else {
    Link_Add_Command(
        {on ? protocol::ADP_SUPPLY_ON : protocol::ADP_SUPPLY_OFF, protocol::ADP_SUPPLY2_OFF});
    Link_Flush(1);
    Delay_Ms(Engine_Settle_Ms(0));
  }
  g_targetSupplyOn = on;
  Delay_Ms(10);
  return 1;
}

void Tgt_Vcc_Toggle_Reset() {
  Tgt_Reset_Assert();
  Tgt_Power(0);
  Delay_Ms(g_setup.VccAsResetOffTime);
  Tgt_Power(1);
  Tgt_Reset_Line(1);
}
