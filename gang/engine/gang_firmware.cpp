#include "gang/engine/gang_firmware.h"

#include "engine/adapter/adapter.h"
#include "engine/adapter/firmware_supply.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"

const protocol::FirmwareRecord* Adapter_Old_Firmware_Table_Gang() {
  return nullptr;
}

int32_t Adapter_Load_Firmware_Gang() {
  return 0;
}
