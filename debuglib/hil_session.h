// The library's session: what it knows of the adapter and the target from
// one open and one identification to the next. One per loaded library.
#pragma once

#include <cstdint>

#include "debuglib/hil_devices.h"

// The memory map that memory access and flash writing use.
struct HilMemoryMap {
  uint32_t family = 1;
  uint32_t flashStart = 0;
  uint32_t flashEnd = 8191;
  uint32_t pageSize = 1024;
  uint32_t wordSize = 2;
  uint32_t breakpoints = 4;
  uint32_t banked = 0;
  uint32_t ramSize = 0;
  uint32_t lockUnit = 0;
  char name[17] = {};
};

// Loaded target routine.
inline constexpr int kHilRoutineNone = 0;
inline constexpr int kHilRoutineWordTwo = 1;
inline constexpr int kHilRoutineWordFour = 2;  // also the banked chips' routine
inline constexpr int kHilRoutineClock = 3;

struct HilCacheSlot {
  int32_t base = 0;
  bool valid = false;
  uint8_t data[128] = {};
};

// Memory zones of reads.
inline constexpr int kZoneIdata = 0;
inline constexpr int kZoneDirect = 1;
inline constexpr int kZoneXdata = 2;
inline constexpr int kZoneCode = 3;

struct HilSession {
  int firmwareMode = 1;  // 2: the slow interface
  int selectedDevice = kHilNoDevice;
  bool opened = false;      // F_InitYQD succeeded
  bool identified = false;  // an identification applied a record for the chip
  HilMemoryMap map;
  uint8_t chipId = 0;
  uint8_t revision = 0;
  char chipIdText[16] = {};
  int matchFlag = 1;
  bool flashWriting = false;
  // F_ResumeCPU let the CPU run and no halt has been seen since: a status
  // read then sends no instruction (a running CPU takes none).
  bool mayRun = false;
  int routine = kHilRoutineNone;
  int clockKhz = 0;
  HilCacheSlot cache[4];
  char usbSerial[22] = {};
};

extern HilSession g_hil;

// The map of a record (index 1..32), or the defaults (HilMemoryMap{}) for
// none.
HilMemoryMap Hil_Map_Of(int index);
// Takes a map into use, and gives the engine's debug-interface sequences
// what they read of it: the generation (bank selection, entry command,
// burst write), the flash word size and the routine addresses.
void Hil_Apply_Map(const HilMemoryMap& map);
// The map that debug-mode entry keeps: the last identification's, else the
// named record's, else the defaults.
void Hil_Apply_Entry_Map();

void Hil_Clear_Cache();
