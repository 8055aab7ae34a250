/*
 * Chooses and loads the gang firmware, then confirms it by the id the adapter reports. A newer
 * adapter takes the flash image followed by the gang RAM images, an older one a record table
 * picked by adapter type and SoCSpeedIndex. Success needs both a load that worked and an id, read
 * afterwards, that equals the one in the accept row. The outcome stays in g_adapterFirmware, and
 * kGangAdapterFirmware hands these functions to the firmware check.
 */
#include "gang/engine/gang_firmware.h"

#include <string>

#include "engine/adapter/adapter.h"
#include "engine/adapter/firmware_supply.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "protocol/gang_firmware.h"

namespace {

// The maker's file of a gang record table.
std::string TableFileName(int type, int configuration) {
  return "yqd-gang-table-type" + std::to_string(type) + "-config" + std::to_string(configuration) +
         ".bin";
}

}  // namespace

const protocol::FirmwareRecord* Adapter_Old_Firmware_Table_Gang() {
  if (g_adapterType != 3 && g_adapterType != 5 && g_adapterType != 6) return nullptr;
  if (!Engine_Supports_Adapter(g_adapterType)) return nullptr;
  // Type 3 has the one table of configuration 1.
  const int configuration = g_adapterType == 3 || g_setup.SoCSpeedIndex != 2 ? 1 : 2;
  // Looking up the table also records the configuration, so a call has this side effect even when
  // only the pointer is wanted.
  g_adapterFirmware.configuration = configuration;
  return Firmware_Supply_Table(protocol::OldGangFirmwareTable(g_adapterType, configuration),
                               TableFileName(g_adapterType, configuration),
                               protocol::kOldFirmwareHeaderAddress,
                               protocol::kOldFirmwareHeaderSize);
}

int32_t Adapter_Load_Firmware_Gang() {
  int32_t loaded = 0;
  if (Link_Is_Newer()) {
    // The flash image is the single firmware's; the RAM images are the
    // gang's own.
    const auto ram = Firmware_Supply_Images(protocol::GangRamImageSet(g_link.hwVersion));
    // Both image sets are checked before anything is sent, so a missing one ends the load with
    // savedId and confirmed unchanged.
    if (ram.empty() || Firmware_Flash_Set(g_link.hwVersion).empty()) return 0;
    loaded = Adapter_Load_Flash_Image() == 1 && Adapter_Load_Ram_Image_Set(ram) == 1 ? 1 : 0;
  } else {
    const protocol::FirmwareRecord* table = Adapter_Old_Firmware_Table_Gang();
    if (table == nullptr) return 0;
    Adapter_Load_Base_Firmware();
    Adapter_Detect_Model();
    // Looked up again, not reused from the check above, because the choice depends on
    // g_adapterType at the time of the call.
    loaded = Adapter_Load_Old_Firmware(Adapter_Old_Firmware_Table_Gang());
  }
  const int64_t id = Adapter_Read_Firmware_Id();
  // A negative id means the read failed; it is saved as 0 and fails the load below.
  g_adapterFirmware.savedId = id < 0 ? 0 : static_cast<uint64_t>(id);
  const FirmwareAcceptRow* row = Engine_Firmware_Row(g_adapterType, g_setup.SoCSpeedIndex);
  if (id < 0 || row == nullptr || static_cast<uint64_t>(id) != row->firmwareId) loaded = 0;
  g_adapterFirmware.confirmed = loaded;
  return loaded;
}

namespace {

// 1000 kHz with SoCSpeedIndex 2, else 3000 kHz: the gang firmware is not
// clocked at the single firmware's 8000 kHz of SoCSpeedIndex 0.
int32_t GangClockKhz() {
  return g_setup.SoCSpeedIndex == 2 ? 1000 : 3000;
}

}  // namespace

const AdapterFirmwareKind kGangAdapterFirmware = {
    .name = "gang",
    .accepted = nullptr,
    .table = Adapter_Old_Firmware_Table_Gang,
    .load = Adapter_Load_Firmware_Gang,
    .clockKhz = GangClockKhz,
    .loadUnanswered = false,
};
