#include "apilib/api_device.h"

#include <algorithm>
#include <cstring>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"

namespace {

constexpr int32_t kLargestPage = 2048;

// A row in the engine's record layout: the library's spare size is the
// engine's lock unit and its breakpoint count the engine's reserved field.
DeviceRecord To_Engine_Record(const ApiDeviceRow& row) {
  DeviceRecord r{};
  std::memcpy(r.name, row.name, sizeof r.name);
  r.family = kFamilyDebug;
  r.flashStart = row.flashStart;
  r.flashSize = row.flashSize;
  r.ramStart = row.xdataAddr;
  r.ramSize = row.ramSize;
  r.flashWordSize = row.flashWordSize;
  r.pageSize = row.pageSize;
  r.lockUnit = row.spareSize;
  r.reserved = row.breakpoints;
  r.newGeneration = row.newGeneration;
  r.chipId = row.chipId;
  std::memcpy(r.matchName, row.baseName, sizeof row.baseName);
  return r;
}

}  // namespace

void Api_Device_Install() {
  Devtable_Replace_Record0(To_Engine_Record(kApiDeviceTable[0]));
  Devtable_Set_Scope({.records = kApiDeviceRows, .unknownAsRecord0 = true});
}

int32_t Api_Device_Row() {
  const int32_t index = g_setup.SelectedProcessorIndex;
  return index >= 0 && index < kApiDeviceRows ? index : 0;
}

int32_t Api_Select_Device() {
  const int32_t lockBytes = Devtable_Select();
  Code_Build_Page_Table();
  return lockBytes;
}

int32_t Api_Device_Info(int32_t index) {
  Api_Select_Device();
  // The all-zero end row answers as itself: its empty name is where a
  // caller that walks the table by index stops.
  const bool endRow = g_setup.SelectedProcessorIndex == kApiDeviceRows;
  const ApiDeviceRow& row = kApiDeviceTable[endRow ? kApiDeviceRows : Api_Device_Row()];
  const int32_t flashEnd = std::min(row.flashStart + row.flashSize - 1, kTopAddress);
  if (index >= 0 && index < 20) {
    if (flashEnd <= 10) return 0;
    for (int32_t k = 0; k <= index; ++k) {
      const char c = row.name[k];
      if (c == 0 || c == ' ' || c == '\t') return 0;
    }
    return static_cast<uint8_t>(row.name[index]);
  }
  switch (index) {
    case 20:
      return row.flashStart;
    case 21:
      return flashEnd;
    case 22:
      return std::min(row.pageSize, kLargestPage);
    case 23:
      return row.chipId;
    case 24:
      return row.breakpoints;
    case 25:
      return row.ramSize;
    default:
      return -1;
  }
}
