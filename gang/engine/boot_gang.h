// The boot-command family (CC85xx) on up to six targets: every command goes
// out once on boot channel 0 for all selected targets; each target's
// answers come back on its own line and are split per target. There is no
// master and slave pairing in the gang.
#pragma once

#include <cstdint>

#include "gang/engine/gang_state.h"

struct GangBootInfo {
  uint16_t status[kGangTargets] = {};
  uint16_t info[kGangTargets][13] = {};
  uint32_t crc[kGangTargets] = {};
  int32_t pinLevel = -1;  // boot-pin level last set
};
extern GangBootInfo g_gangBoot;

int32_t Boot_Read_Status_Gang();  // the common status of the active targets, else 0
void Boot_Set_Pins_Gang(int32_t force, int32_t level);
int32_t Boot_Read_Info_Gang();
int32_t Boot_Erase_Gang(int32_t progress);
int32_t Boot_Write_Page_Gang(int32_t addr, const uint8_t* data, int32_t len);
int32_t Boot_Crc_Gang(int32_t len, uint32_t values[kGangTargets]);
int32_t Boot_Blank_Check_Gang();
int32_t Boot_Image_Check_Gang();
int32_t Boot_Read_Ids_Gang();
int32_t Boot_Enter_Gang(GangByteRecord& states);
int32_t Boot_Detect_Targets_Gang();
int32_t Boot_Connect_Gang();
