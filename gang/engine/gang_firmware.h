// The gang adapters' firmware: which record table an older gang adapter
// loads, and the load of the gang firmware (the shared flash image and the
// gang RAM images on the newer adapters, the gang tables on the older).
#pragma once

#include <cstdint>

#include "engine/adapter/adapter.h"
#include "protocol/adapter_firmware.h"

// Types 5 and 6: the smaller table (configuration 2) with SoCSpeedIndex 2,
// else the larger one (configuration 1); type 3: its one table
// (configuration 1); nullptr for other types.
const protocol::FirmwareRecord* Adapter_Old_Firmware_Table_Gang();
// Loads the gang firmware: 1 when the adapter then reports the gang id.
int32_t Adapter_Load_Firmware_Gang();

// The firmware check's view of the gang firmware: the ids of the edition in
// use, the gang table and load, the clock of the gang firmware, and no load
// for an adapter that does not tell its firmware.
extern const AdapterFirmwareKind kGangAdapterFirmware;
