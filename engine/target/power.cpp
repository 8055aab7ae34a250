#include "engine/target/power.h"

#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/target_state.h"
#include "engine/util/timing.h"

void Tgt_Reset_Line(int32_t level) {
  Link_Add_Byte(Reset_Line_Opcode(level));
  Link_Flush(1);
}

uint8_t Reset_Line_Opcode(int32_t level) {
  return static_cast<uint8_t>(0x34 | ((Reset3stEn & 1) << 1) | (level & 1));
}

void Tgt_Reset_Delay(int32_t which) {
  switch (ResetTimeIndex) {
    case 0:
      Delay_Ms(10);
      break;
    case 1:
      Delay_Ms(100);
      break;
    case 2:
      Delay_Ms(200);
      break;
    case 3:
      Delay_Ms(500);
      break;
    case 4:
      Delay_Ms(which == 0 ? ResetPulseTime : ResetIdleTime);
      break;
    default:
      break;
  }
}

int32_t Tgt_Reset_Assert() {
  g_ramRoutine = 0;
  g_targetInitialised = 0;
  Tgt_Reset_Line(0);
  Delay_Ms(1);
  return 1;
}

int32_t Tgt_Soft_Reset() {
  return 1;
}

void Adapter_Init_Port() {
  Link_New_Packet();
  Link_Add_Command({48, Reset_Line_Opcode(1), 69, 64, 130, 89});
  Link_Flush(1);
}

void Adapter_Release_Pins(int32_t state) {
  Link_Add_Command({65, 68, 84, 56, 80, 88, 60, 73, 129, 131});
  switch (state) {
    case 1:
      Link_Add_Command({81, 89, 61, 128, 130});
      break;
    case 2:
      Link_Add_Command({80, 88, 60, 128, 130});
      break;
    default:
      Link_Add_Command({80, 88, 60, 129, 131});
      break;
  }
  Link_Flush(1);
}
