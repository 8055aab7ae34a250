// The library's own device table: 33 debug-interface and SPI records with
// the names under which a chip found by its ID is reported, and the look-ups
// of identification and F_device_info.
#pragma once

#include <cstdint>

struct HilDeviceRecord {
  char name[20];
  uint32_t family;  // 1 debug interface, 2 SPI
  uint32_t flashStart;
  uint32_t flashSize;  // 0 ends the table
  uint32_t ramStart;
  uint32_t ramSize;
  uint32_t wordSize;
  uint32_t pageSize;
  uint32_t lockUnit;
  uint32_t breakpoints;
  uint32_t banked;
  uint8_t chipId;
  char matchName[19];
};
static_assert(sizeof(HilDeviceRecord) == 80);

inline constexpr int kHilDeviceCount = 33;
// Records 0..32 and the end record.
extern const HilDeviceRecord g_hilDeviceTable[kHilDeviceCount + 1];

// Index 0 is the SPI record; it is never chosen by name or applied.
inline constexpr int kHilNoDevice = 0;

// The record a caller's name selects: the first of records 1..32 whose name
// begins the given text (case ignored). A name of four or more characters
// that matches none selects record 1; a shorter one selects none (0).
int Hil_Select_By_Name(const char* name);
// The record found for a chip ID when the named one does not fit: of the
// records 1..32 with that ID, the largest flash (a later record wins a
// tie). -1 when none has it.
int Hil_Find_By_Chip(uint8_t chipId);
// A field of a record (DeviceInfoField), or -1.
int Hil_Device_Field(int index, int field);
