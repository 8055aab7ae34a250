// How the shipped adapter firmware is made from fixed seeds: the record
// tables of the older adapters and the boot-loader images of the newer
// ones. The single and the gang firmware are both built this way.
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/adapter_firmware.h"

namespace protocol::firmware_build {

struct OldTableSpec {
  uint32_t seed;
  int adapterType;  // 0 for a base table
  int configuration;
  uint8_t firmwareId;
};

// The records of a table, the end record included.
std::vector<FirmwareRecord> BuildOldTable(const OldTableSpec& spec);

struct ImageSpec {
  int hwVersion;
  bool flash;
  int slot;
  uint16_t imageId;
  uint16_t version;
  uint32_t loadAddress;
  uint32_t size;
};

// The image's bytes: header, payload and closing sum.
std::vector<uint8_t> BuildImage(const ImageSpec& spec);

}  // namespace protocol::firmware_build
