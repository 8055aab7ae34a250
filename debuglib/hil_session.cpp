/*
 * Turns device-table records into memory maps and puts one into use, in the session g_hil and in
 * the engine globals that the debug sequences read. Debug-mode entry keeps an identified map, else
 * looks up the selected record.
 */
#include "debuglib/hil_session.h"

#include <algorithm>
#include <cstring>

#include "engine/device/device_table.h"

HilSession g_hil;

HilMemoryMap Hil_Map_Of(int index) {
  HilMemoryMap m;
  if (index < 1 || index >= kHilDeviceCount) return m;
  const HilDeviceRecord& r = g_hilDeviceTable[index];
  m.family = r.family;
  m.flashStart = r.flashStart;
  // The end is inclusive: start 0 with size 0x8000 gives 0x7FFF.
  m.flashEnd = std::min<uint32_t>(r.flashStart + r.flashSize - 1, 0x3FFFF);
  m.pageSize = std::min<uint32_t>(r.pageSize, 2048);
  m.wordSize = r.wordSize;
  m.breakpoints = r.breakpoints;
  m.banked = r.banked;
  m.ramSize = r.ramSize;
  m.lockUnit = r.lockUnit;
  // Copying at most 16 characters leaves name[16] at its initial 0.
  std::strncpy(m.name, r.name, 16);
  return m;
}

void Hil_Apply_Map(const HilMemoryMap& map) {
  g_hil.map = map;
  g_newGeneration = map.banked ? 1 : 0;
  g_flashWordSize = static_cast<int32_t>(map.wordSize);
  // The flash-write and clock routines run from CODE g_ramRunAddr, written
  // at XDATA g_ramLoadAddr.
  g_ramRunAddr = map.banked ? 0x8000 : 0xF000;
  g_ramLoadAddr = map.banked ? 0x0000 : 0xF000;
}

void Hil_Apply_Entry_Map() {
  if (g_hil.identified) {
    Hil_Apply_Map(g_hil.map);
  } else {
    Hil_Apply_Map(Hil_Map_Of(g_hil.selectedDevice));
  }
}

void Hil_Clear_Cache() {
  for (HilCacheSlot& slot : g_hil.cache) slot.valid = false;
}
