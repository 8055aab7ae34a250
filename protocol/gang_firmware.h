// The gang adapters' firmware. The newer gang adapters (hardware versions
// 21 and 17) run the single firmware's flash image with RAM images of
// their own; the older gang adapters (types 5 and 6) load record tables of
// their own, in two configurations each, and the first-generation gang
// adapter (type 3) one table of configuration 1. The host sends these bytes
// unchanged; the bench recognises the gang firmware by the ids they carry.
#pragma once

#include <cstdint>
#include <span>

#include "protocol/adapter_firmware.h"

namespace protocol {

// The gang RAM images of a hardware version (17 or 21), in the slots of a
// RAM set (kRamImageSlotA and B); empty for other versions.
std::span<const FirmwareImageDescriptor> GangRamImageSet(int hwVersion);
// The flash set is the single firmware's.
inline std::span<const FirmwareImageDescriptor> GangFlashImageSet(int hwVersion) {
  return FlashImageSet(hwVersion);
}
// The 48-bit firmware id of a newer adapter running the gang firmware:
// 0xC111'A529'A129 (21) or 0xC011'A429'A029 (17); 0 for other versions.
uint64_t GangFirmwareId(int hwVersion);
// Whether a newer adapter's RAM image ids are the gang firmware's.
bool IsGangRamImage(int hwVersion, uint16_t imageIdA, uint16_t imageIdB);

// Older gang adapters: the firmware ids of the two configurations.
inline constexpr uint8_t kOldGangFirmwareIdConfig2 = 128;
inline constexpr uint8_t kOldGangFirmwareIdConfig1 = 129;
// The record table of a type (5 or 6) and configuration (1 or 2), or of
// type 3 and configuration 1; empty for others. Configuration 2 is the
// smaller table.
std::span<const FirmwareRecord> OldGangFirmwareTable(int adapterType, int configuration);
// The firmware id a configuration's table carries (0 for others).
uint8_t OldGangFirmwareId(int configuration);
bool IsOldGangFirmwareId(uint8_t id);

}  // namespace protocol
