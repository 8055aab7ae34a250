// The gang adapter's firmware check and its pin, port and power
// sequences.
#include "engine/adapter/adapter.h"
#include "engine/adapter/supply.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/power.h"
#include "engine/target/target_state.h"
#include "engine/util/timing.h"
#include "gang/engine/gang_firmware.h"
#include "gang/engine/variants.h"
#include "protocol/gang_opcodes.h"

// Returns 1 once the adapter holds accepted firmware. A failed verification, version probe or ID
// read gives 0, while a load that does not end in 1 passes its own result on, so callers must
// compare with 1.
int32_t Adapter_Check_Firmware_Gang() {
  if (!Adapter_Verify_Selected()) return 0;
  if (g_link.hwVersion == 0 && !Adapter_Probe_Hw_Version()) return 0;
  const int64_t id = Adapter_Read_Firmware_Id();
  if (id < 0) return 0;
  g_adapterFirmware.configuration = g_setup.SoCSpeedIndex;
  const FirmwareAcceptRow* row = Engine_Firmware_Row(g_adapterType, g_setup.SoCSpeedIndex);
  // A missing row counts as not current and leads to a load. The table check runs only after the
  // ID has matched, and it can still reject the firmware.
  bool current = row != nullptr && static_cast<uint64_t>(id) == row->firmwareId;
  if (current && row->tableCheck)
    current = Adapter_Old_Firmware_Matches(Adapter_Old_Firmware_Table_Gang()) == 1;
  if (!current) {
    const int32_t loaded = Adapter_Load_Firmware_Gang();
    if (loaded != 1) return loaded;
  }
  if (Link_Is_Newer()) Adapter_Set_Clock(g_setup.SoCSpeedIndex == 2 ? 1000 : 3000);
  g_adapterFirmware.confirmed = 1;
  // The ID is read again because a load may have changed it. A failed read is stored as 0 and does
  // not undo the success.
  const int64_t saved = Adapter_Read_Firmware_Id();
  g_adapterFirmware.savedId = saved < 0 ? 0 : static_cast<uint64_t>(saved);
  return 1;
}

// The detach and idle levels go first in every case, so a change between states 1 and 2 passes
// through them. Any other state repeats the idle levels. The one flush at the end gives the
// result.
int32_t Adapter_Release_Pins_Gang(int32_t state) {
  Link_Add_Command({protocol::ADP_DEBUG_DETACH_1, protocol::ADP_DEBUG_DETACH_2,
                    protocol::GANG_LINE_G_LOW, protocol::ADP_IO_B_LOW,
                    protocol::ADP_DEBUG_CLOCK_LOW, protocol::ADP_IO_C_HIGH,
                    protocol::ADP_IO_D_HIGH});
  switch (state) {
    case 1:
      Link_Add_Command({protocol::ADP_DEBUG_ATTACH_1, protocol::ADP_DEBUG_ATTACH_2,
                        protocol::GANG_LINE_G_HIGH, protocol::ADP_IO_B_HIGH,
                        protocol::ADP_DEBUG_CLOCK_HIGH, protocol::ADP_IO_C_LOW,
                        protocol::ADP_IO_D_LOW});
      break;
    case 2:
      Link_Add_Command({protocol::ADP_DEBUG_ATTACH_1, protocol::ADP_DEBUG_ATTACH_2,
                        protocol::GANG_LINE_G_LOW, protocol::ADP_IO_B_LOW,
                        protocol::ADP_DEBUG_CLOCK_LOW, protocol::ADP_IO_C_LOW,
                        protocol::ADP_IO_D_LOW});
      break;
    default:
      Link_Add_Command({protocol::GANG_LINE_G_LOW, protocol::ADP_IO_B_LOW,
                        protocol::ADP_DEBUG_CLOCK_LOW, protocol::ADP_IO_C_HIGH,
                        protocol::ADP_IO_D_HIGH});
      break;
  }
  return Link_Flush(1);
}

// Only queues the commands; the flush is left to the caller.
void Adapter_Init_Port_Gang() {
  Link_New_Packet();
  Link_Add_Command({protocol::ADP_PORT_INIT, Reset_Line_Opcode(1), protocol::ADP_DEBUG_ATTACH_1,
                    protocol::ADP_DEBUG_ATTACH_2, protocol::ADP_IO_D_LOW, protocol::ADP_IO_B_HIGH});
}

int32_t Tgt_Power_Gang(int32_t on) {
  // Only bit 0 counts, because the value is ORed into the supply opcodes below: 3 acts as on, 2 as
  // off.
  on &= 1;
  g_targetInitialised = 0;
  g_ramRoutine = 0;
  Tgt_Reset_Line(0);
  if (on) {
    Adapter_Set_Vcc();
  } else {
    Adapter_Set_Vcc_Level(0);
    Link_Flush(1);
  }
  // The on bit goes to one supply and the other is switched off, so the two are not commanded on
  // together. With `on` 0 both branches switch both off.
  if (g_setup.PowerFromPODEnable) {
    Link_Add_Command({static_cast<uint8_t>(protocol::ADP_SUPPLY_OFF | on),
                      protocol::ADP_SUPPLY2_OFF, protocol::ADP_IO_E_LOW,
                      protocol::GANG_SUPPLY_PATH_HIGH});
  } else {
    Link_Add_Command({protocol::ADP_SUPPLY_OFF,
                      static_cast<uint8_t>(protocol::ADP_SUPPLY2_OFF | on),
                      protocol::GANG_SUPPLY_PATH_LOW});
  }
  Link_Flush(1);
  // The configured settle time is waited only when switching on with PowerFromPODEnable set; the
  // 10 ms follow in every case.
  if (on && g_setup.PowerFromPODEnable) Delay_Ms(Engine_Settle_Ms(g_setup.VccSettleTime));
  Delay_Ms(10);
  g_targetSupplyOn = on;
  return 1;
}
