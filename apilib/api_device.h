// The library's device table: 27 rows, the same in both builds. Rows 1..26
// are devices the engine's table holds at the same positions; row 0 is the
// library's own placeholder for "no device". SelectedProcessorIndex keeps
// whatever the caller stored; every use goes through Api_Device_Row.
#pragma once

#include <cstdint>

struct ApiDeviceRow {
  char name[20];
  int32_t flashStart;
  int32_t flashSize;  // 0 ends the table
  int32_t xdataAddr;  // not used by the library
  int32_t ramSize;
  int32_t flashWordSize;
  int32_t pageSize;
  int32_t spareSize;  // not used by the library
  int32_t breakpoints;
  int32_t newGeneration;
  int32_t chipId;
  char baseName[19];
};

inline constexpr int32_t kApiDeviceRows = 27;

// clang-format off
inline constexpr ApiDeviceRow kApiDeviceTable[kApiDeviceRows + 1] = {
  // Row 0: no device. Its fields are data as they stand, odd as they look.
  {".---.",       0, 0x2000,  1024,    0, 512, 2,       4, 1024, 0, 0x01, ""},
  {"CC1110F8",    0, 0x2000,  0xF000, 1024, 2, 1024,  512, 4, 0, 0x01, "CC1110F8"},
  {"CC1110F16",   0, 0x4000,  0xF000, 2048, 2, 1024,  512, 4, 0, 0x01, "CC1110F16"},
  {"CC1110F32",   0, 0x8000,  0xF000, 4096, 2, 1024,  512, 4, 0, 0x01, "CC1110F32"},
  {"CC2430F32",   0, 0x8000,  0xF000, 4096, 4, 2048, 2048, 4, 0, 0x85, "CC2430F32"},
  {"CC2430F64",   0, 0x10000, 0xF000, 4096, 4, 2048, 2048, 4, 0, 0x85, "CC2430F64"},
  {"CC2430F128",  0, 0x20000, 0xE000, 8192, 4, 2048, 2048, 4, 0, 0x85, "CC2430F128"},
  {"CC2431F32",   0, 0x8000,  0xF000, 4096, 4, 2048, 2048, 4, 0, 0x89, "CC2431F32"},
  {"CC2431F64",   0, 0x10000, 0xF000, 4096, 4, 2048, 2048, 4, 0, 0x89, "CC2431F64"},
  {"CC2431F128",  0, 0x20000, 0xE000, 8192, 4, 2048, 2048, 4, 0, 0x89, "CC2431F128"},
  {"CC2510F8",    0, 0x2000,  0xF000, 1024, 2, 1024,  512, 4, 0, 0x81, "CC2510F8"},
  {"CC2510F16",   0, 0x4000,  0xF000, 2048, 2, 1024,  512, 4, 0, 0x81, "CC2510F16"},
  {"CC2510F32",   0, 0x8000,  0xF000, 4096, 2, 1024,  512, 4, 0, 0x81, "CC2510F32"},
  {"CC2511F8",    0, 0x2000,  0xF000, 1024, 2, 1024,  512, 4, 0, 0x91, "CC2511F8"},
  {"CC2511F16",   0, 0x4000,  0xF000, 2048, 2, 1024,  512, 4, 0, 0x91, "CC2511F16"},
  {"CC2511F32",   0, 0x8000,  0xF000, 4096, 2, 1024,  512, 4, 0, 0x91, "CC2511F32"},
  {"CC1111F8",    0, 0x2000,  0xF000, 1024, 2, 1024,  512, 4, 0, 0x11, "CC1111F8"},
  {"CC1111F16",   0, 0x4000,  0xF000, 2048, 2, 1024,  512, 4, 0, 0x11, "CC1111F16"},
  {"CC1111F32",   0, 0x8000,  0xF000, 4096, 2, 1024,  512, 4, 0, 0x11, "CC1111F32"},
  {"RC11xx-8kB",  0, 0x2000,  0xF000, 1024, 2, 1024,  512, 4, 0, 0x01, "CC1110F8"},
  {"RC11xx-16kB", 0, 0x4000,  0xF000, 2048, 2, 1024,  512, 4, 0, 0x01, "CC1110F16"},
  {"RC11xx-32kB", 0, 0x8000,  0xF000, 4096, 2, 1024,  512, 4, 0, 0x01, "CC1110F32"},
  {"RC2300",      0, 0x20000, 0xE000, 8192, 4, 2048, 2048, 4, 0, 0x85, "CC2430F128"},
  {"CC2530F32",   0, 0x8000,  0x8000, 8192, 4, 2048, 2048, 4, 1, 0xA5, "CC2530F32"},
  {"CC2530F64",   0, 0x10000, 0x8000, 8192, 4, 2048, 2048, 4, 1, 0xA5, "CC2530F64"},
  {"CC2530F128",  0, 0x20000, 0x8000, 8192, 4, 2048, 2048, 4, 1, 0xA5, "CC2530F128"},
  {"CC2530F256",  0, 0x40000, 0x8000, 8192, 4, 2048, 2048, 4, 1, 0xA5, "CC2530F256"},
  {},  // the end of the table
};
// clang-format on

// Puts row 0 into the engine's table and limits the engine's look-ups to
// the library's rows, an index outside them standing for row 0. Called
// once when the library is loaded.
void Api_Device_Install();

// The row that SelectedProcessorIndex stands for: itself when it is 0..26,
// else row 0 (no device).
int32_t Api_Device_Row();

// Applies the row of SelectedProcessorIndex: the selected-device map, the
// target's memory map, the device name and the page table. Every operation
// starts with it. Result the number of lock-bit bytes.
int32_t Api_Select_Device();

// F_Get_Device_Info: after Api_Select_Device, 0..19 the characters of the
// row's name (up to its first blank or tab; 0 past its end), 20 flash start,
// 21 flash end, 22 page size, 23 chip id, 24 hardware breakpoints, 25 RAM
// size; -1 for other indexes.
int32_t Api_Device_Info(int32_t index);
