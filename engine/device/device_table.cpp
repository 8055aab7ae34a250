/*
 * Holds the figures of the supported CCxx devices and turns either the device chosen in the setup
 * or an ID read from a chip into the global values that describe the flash, RAM and lock area. Two
 * sets of globals result: the selected device, taken from its record as it stands, and the target,
 * whose sizes are capped and which a chip's answer can change. A selection is an index into the
 * table, so a change of it reaches the globals only when Devtable_Select or Devtable_Apply_Target
 * runs afterwards. The searches by name and by chip ID stay within a scope that can shorten the
 * table. The rest builds the printable device list and maps the IEEE address options between list
 * positions and values.
 */
#include "engine/device/device_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/setup/setup_keys.h"
#include "engine/util/files.h"

// One record a device, its figures by name. A record's position is its
// SelectedProcessorIndex; the zero record ends the table.
// clang-format off
namespace {
// The order of the rows carries meaning. A row put in the middle shifts the index of each later
// one, and Devtable_Match_Chip takes the later of two equally good rows. The RC rows repeat the
// figures and chip ID of a CC row and name that row's device in matchName, so a chip matched
// through them is still reported under its CC name. The array is not const because record 0 can be
// replaced.
DeviceRecord g_deviceRecords[kDeviceCount + 1] = {
    {.name = "CC1010", .family = kFamilySpi, .flashStart = 0x0, .flashSize = 0x8000,
     .ramStart = 0x0000, .ramSize = 2048, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 1, .pageSize = 128, .lockUnit = 512, .reserved = 4,
     .newGeneration = 0, .chipId = 0x95, .matchName = "CC1010"},
    {.name = "CC1110F8", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x2000,
     .ramStart = 0xF000, .ramSize = 1024, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 2, .pageSize = 1024, .lockUnit = 512, .reserved = 4,
     .newGeneration = 0, .chipId = 0x1, .matchName = "CC1110F8"},
    {.name = "CC1110F16", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x4000,
     .ramStart = 0xF000, .ramSize = 2048, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 2, .pageSize = 1024, .lockUnit = 512, .reserved = 4,
     .newGeneration = 0, .chipId = 0x1, .matchName = "CC1110F16"},
    {.name = "CC1110F32", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x8000,
     .ramStart = 0xF000, .ramSize = 4096, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 2, .pageSize = 1024, .lockUnit = 512, .reserved = 4,
     .newGeneration = 0, .chipId = 0x1, .matchName = "CC1110F32"},
    {.name = "CC2430F32", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x8000,
     .ramStart = 0xF000, .ramSize = 4096, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 4, .pageSize = 2048, .lockUnit = 2048, .reserved = 4,
     .newGeneration = 0, .chipId = 0x85, .matchName = "CC2430F32"},
    {.name = "CC2430F64", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x10000,
     .ramStart = 0xF000, .ramSize = 4096, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 4, .pageSize = 2048, .lockUnit = 2048, .reserved = 4,
     .newGeneration = 0, .chipId = 0x85, .matchName = "CC2430F64"},
    {.name = "CC2430F128", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x20000,
     .ramStart = 0xE000, .ramSize = 8192, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 4, .pageSize = 2048, .lockUnit = 2048, .reserved = 4,
     .newGeneration = 0, .chipId = 0x85, .matchName = "CC2430F128"},
    {.name = "CC2431F32", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x8000,
     .ramStart = 0xF000, .ramSize = 4096, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 4, .pageSize = 2048, .lockUnit = 2048, .reserved = 4,
     .newGeneration = 0, .chipId = 0x89, .matchName = "CC2431F32"},
    {.name = "CC2431F64", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x10000,
     .ramStart = 0xF000, .ramSize = 4096, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 4, .pageSize = 2048, .lockUnit = 2048, .reserved = 4,
     .newGeneration = 0, .chipId = 0x89, .matchName = "CC2431F64"},
    {.name = "CC2431F128", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x20000,
     .ramStart = 0xE000, .ramSize = 8192, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 4, .pageSize = 2048, .lockUnit = 2048, .reserved = 4,
     .newGeneration = 0, .chipId = 0x89, .matchName = "CC2431F128"},
    {.name = "CC2510F8", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x2000,
     .ramStart = 0xF000, .ramSize = 1024, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 2, .pageSize = 1024, .lockUnit = 512, .reserved = 4,
     .newGeneration = 0, .chipId = 0x81, .matchName = "CC2510F8"},
    {.name = "CC2510F16", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x4000,
     .ramStart = 0xF000, .ramSize = 2048, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 2, .pageSize = 1024, .lockUnit = 512, .reserved = 4,
     .newGeneration = 0, .chipId = 0x81, .matchName = "CC2510F16"},
    {.name = "CC2510F32", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x8000,
     .ramStart = 0xF000, .ramSize = 4096, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 2, .pageSize = 1024, .lockUnit = 512, .reserved = 4,
     .newGeneration = 0, .chipId = 0x81, .matchName = "CC2510F32"},
    {.name = "CC2511F8", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x2000,
     .ramStart = 0xF000, .ramSize = 1024, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 2, .pageSize = 1024, .lockUnit = 512, .reserved = 4,
     .newGeneration = 0, .chipId = 0x91, .matchName = "CC2511F8"},
    {.name = "CC2511F16", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x4000,
     .ramStart = 0xF000, .ramSize = 2048, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 2, .pageSize = 1024, .lockUnit = 512, .reserved = 4,
     .newGeneration = 0, .chipId = 0x91, .matchName = "CC2511F16"},
    {.name = "CC2511F32", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x8000,
     .ramStart = 0xF000, .ramSize = 4096, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 2, .pageSize = 1024, .lockUnit = 512, .reserved = 4,
     .newGeneration = 0, .chipId = 0x91, .matchName = "CC2511F32"},
    {.name = "CC1111F8", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x2000,
     .ramStart = 0xF000, .ramSize = 1024, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 2, .pageSize = 1024, .lockUnit = 512, .reserved = 4,
     .newGeneration = 0, .chipId = 0x11, .matchName = "CC1111F8"},
    {.name = "CC1111F16", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x4000,
     .ramStart = 0xF000, .ramSize = 2048, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 2, .pageSize = 1024, .lockUnit = 512, .reserved = 4,
     .newGeneration = 0, .chipId = 0x11, .matchName = "CC1111F16"},
    {.name = "CC1111F32", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x8000,
     .ramStart = 0xF000, .ramSize = 4096, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 2, .pageSize = 1024, .lockUnit = 512, .reserved = 4,
     .newGeneration = 0, .chipId = 0x11, .matchName = "CC1111F32"},
    {.name = "RC11xx-8kB", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x2000,
     .ramStart = 0xF000, .ramSize = 1024, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 2, .pageSize = 1024, .lockUnit = 512, .reserved = 4,
     .newGeneration = 0, .chipId = 0x1, .matchName = "CC1110F8"},
    {.name = "RC11xx-16kB", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x4000,
     .ramStart = 0xF000, .ramSize = 2048, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 2, .pageSize = 1024, .lockUnit = 512, .reserved = 4,
     .newGeneration = 0, .chipId = 0x1, .matchName = "CC1110F16"},
    {.name = "RC11xx-32kB", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x8000,
     .ramStart = 0xF000, .ramSize = 4096, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 2, .pageSize = 1024, .lockUnit = 512, .reserved = 4,
     .newGeneration = 0, .chipId = 0x1, .matchName = "CC1110F32"},
    {.name = "RC2300", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x20000,
     .ramStart = 0xE000, .ramSize = 8192, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 4, .pageSize = 2048, .lockUnit = 2048, .reserved = 4,
     .newGeneration = 0, .chipId = 0x85, .matchName = "CC2430F128"},
    {.name = "CC2530F32", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x8000,
     .ramStart = 0x8000, .ramSize = 8192, .infoAddr = 0x7800, .infoSize = 2048, .ieeeOffset = 12,
     .ieeeSize = 8, .flashWordSize = 4, .pageSize = 2048, .lockUnit = 2048, .reserved = 4,
     .newGeneration = 1, .chipId = 0xA5, .matchName = "CC2530F32"},
    {.name = "CC2530F64", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x10000,
     .ramStart = 0x8000, .ramSize = 8192, .infoAddr = 0x7800, .infoSize = 2048, .ieeeOffset = 12,
     .ieeeSize = 8, .flashWordSize = 4, .pageSize = 2048, .lockUnit = 2048, .reserved = 4,
     .newGeneration = 1, .chipId = 0xA5, .matchName = "CC2530F64"},
    {.name = "CC2530F128", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x20000,
     .ramStart = 0x8000, .ramSize = 8192, .infoAddr = 0x7800, .infoSize = 2048, .ieeeOffset = 12,
     .ieeeSize = 8, .flashWordSize = 4, .pageSize = 2048, .lockUnit = 2048, .reserved = 4,
     .newGeneration = 1, .chipId = 0xA5, .matchName = "CC2530F128"},
    {.name = "CC2530F256", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x40000,
     .ramStart = 0x8000, .ramSize = 8192, .infoAddr = 0x7800, .infoSize = 2048, .ieeeOffset = 12,
     .ieeeSize = 8, .flashWordSize = 4, .pageSize = 2048, .lockUnit = 2048, .reserved = 4,
     .newGeneration = 1, .chipId = 0xA5, .matchName = "CC2530F256"},
    {.name = "CC2531F256", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x40000,
     .ramStart = 0x8000, .ramSize = 8192, .infoAddr = 0x7800, .infoSize = 2048, .ieeeOffset = 12,
     .ieeeSize = 8, .flashWordSize = 4, .pageSize = 2048, .lockUnit = 2048, .reserved = 4,
     .newGeneration = 1, .chipId = 0xB5, .matchName = "CC2531F256"},
    {.name = "CC2533F32", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x8000,
     .ramStart = 0x8000, .ramSize = 4096, .infoAddr = 0x7800, .infoSize = 2048, .ieeeOffset = 12,
     .ieeeSize = 8, .flashWordSize = 4, .pageSize = 1024, .lockUnit = 1024, .reserved = 4,
     .newGeneration = 1, .chipId = 0x95, .matchName = "CC2533F32"},
    {.name = "CC2533F64", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x10000,
     .ramStart = 0x8000, .ramSize = 4096, .infoAddr = 0x7800, .infoSize = 2048, .ieeeOffset = 12,
     .ieeeSize = 8, .flashWordSize = 4, .pageSize = 1024, .lockUnit = 1024, .reserved = 4,
     .newGeneration = 1, .chipId = 0x95, .matchName = "CC2533F64"},
    {.name = "CC2533F96", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x18000,
     .ramStart = 0x8000, .ramSize = 6144, .infoAddr = 0x7800, .infoSize = 2048, .ieeeOffset = 12,
     .ieeeSize = 8, .flashWordSize = 4, .pageSize = 1024, .lockUnit = 1024, .reserved = 4,
     .newGeneration = 1, .chipId = 0x95, .matchName = "CC2533F96"},
    {.name = "CC2540F256", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x40000,
     .ramStart = 0x8000, .ramSize = 8192, .infoAddr = 0x7800, .infoSize = 2048, .ieeeOffset = 14,
     .ieeeSize = 6, .flashWordSize = 4, .pageSize = 2048, .lockUnit = 2048, .reserved = 4,
     .newGeneration = 1, .chipId = 0x8D, .matchName = "CC2540F256"},
    {.name = "CC2540F128", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x20000,
     .ramStart = 0x8000, .ramSize = 8192, .infoAddr = 0x7800, .infoSize = 2048, .ieeeOffset = 14,
     .ieeeSize = 6, .flashWordSize = 4, .pageSize = 2048, .lockUnit = 2048, .reserved = 4,
     .newGeneration = 1, .chipId = 0x8D, .matchName = "CC2540F128"},
    {.name = "CC2534F64", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x10000,
     .ramStart = 0x8000, .ramSize = 4096, .infoAddr = 0x7800, .infoSize = 2048, .ieeeOffset = 12,
     .ieeeSize = 8, .flashWordSize = 4, .pageSize = 1024, .lockUnit = 1024, .reserved = 4,
     .newGeneration = 1, .chipId = 0x34, .matchName = "CC2534F64"},
    {.name = "CC2541F256", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x40000,
     .ramStart = 0x8000, .ramSize = 8192, .infoAddr = 0x7800, .infoSize = 2048, .ieeeOffset = 14,
     .ieeeSize = 6, .flashWordSize = 4, .pageSize = 2048, .lockUnit = 2048, .reserved = 4,
     .newGeneration = 1, .chipId = 0x41, .matchName = "CC2541F256"},
    {.name = "CC2541F128", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x20000,
     .ramStart = 0x8000, .ramSize = 8192, .infoAddr = 0x7800, .infoSize = 2048, .ieeeOffset = 14,
     .ieeeSize = 6, .flashWordSize = 4, .pageSize = 2048, .lockUnit = 2048, .reserved = 4,
     .newGeneration = 1, .chipId = 0x41, .matchName = "CC2541F128"},
    {.name = "CC2543", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x8000,
     .ramStart = 0x8000, .ramSize = 1024, .infoAddr = 0x7800, .infoSize = 2048, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 4, .pageSize = 1024, .lockUnit = 1024, .reserved = 4,
     .newGeneration = 1, .chipId = 0x43, .matchName = "CC2543"},
    {.name = "CC2544", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x8000,
     .ramStart = 0x8000, .ramSize = 2048, .infoAddr = 0x7800, .infoSize = 2048, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 4, .pageSize = 1024, .lockUnit = 1024, .reserved = 4,
     .newGeneration = 1, .chipId = 0x44, .matchName = "CC2544"},
    {.name = "CC2545", .family = kFamilyDebug, .flashStart = 0x0, .flashSize = 0x8000,
     .ramStart = 0x8000, .ramSize = 1024, .infoAddr = 0x7800, .infoSize = 2048, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 4, .pageSize = 1024, .lockUnit = 1024, .reserved = 4,
     .newGeneration = 1, .chipId = 0x45, .matchName = "CC2545"},
    {.name = "CC8520", .family = kFamilyBoot, .flashStart = 0x8000, .flashSize = 0x8000,
     .ramStart = 0x1000, .ramSize = 28672, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 4, .pageSize = 1024, .lockUnit = 0, .reserved = 0,
     .newGeneration = 0, .chipId = 0x8520, .matchName = "CC8520"},
    {.name = "CC8521", .family = kFamilyBoot, .flashStart = 0x8000, .flashSize = 0x8000,
     .ramStart = 0x1000, .ramSize = 28672, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 4, .pageSize = 1024, .lockUnit = 0, .reserved = 0,
     .newGeneration = 0, .chipId = 0x8521, .matchName = "CC8521"},
    {.name = "CC8530", .family = kFamilyBoot, .flashStart = 0x8000, .flashSize = 0x8000,
     .ramStart = 0x1000, .ramSize = 28672, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 4, .pageSize = 1024, .lockUnit = 0, .reserved = 0,
     .newGeneration = 0, .chipId = 0x8530, .matchName = "CC8530"},
    {.name = "CC8531", .family = kFamilyBoot, .flashStart = 0x8000, .flashSize = 0x8000,
     .ramStart = 0x1000, .ramSize = 28672, .infoAddr = 0, .infoSize = 0, .ieeeOffset = 0,
     .ieeeSize = 0, .flashWordSize = 4, .pageSize = 1024, .lockUnit = 0, .reserved = 0,
     .newGeneration = 0, .chipId = 0x8531, .matchName = "CC8531"},
    {},  // the end of the table
};
// clang-format on
}  // namespace

// The read-only view that the rest of the program gets. It refers to the same storage, so a
// replaced record 0 shows through it at once.
const DeviceRecord (&g_deviceTable)[kDeviceCount + 1] = g_deviceRecords;

// Changes the table only: globals already derived from record 0 keep their old values until the
// device is selected or applied again. A record with a flash size of 0 would end the searches
// before they start, since InScope takes it for the end of the table.
void Devtable_Replace_Record0(const DeviceRecord& record) {
  g_deviceRecords[0] = record;
}

namespace {
// At first the whole table is in scope and an index outside it selects nothing.
DevtableScope g_scope = {kDeviceCount, false};

// The records in scope, from 0; the zero record ends them too.
bool InScope(int32_t i) {
  // The bound is tested first. As it is at most kDeviceCount, the table is not read past its end.
  return i < g_scope.records && g_deviceTable[i].flashSize != 0;
}
}  // namespace

// The scope limits the searches, the list and the valid selections alike. Globals already filled
// are left alone.
void Devtable_Set_Scope(const DevtableScope& scope) {
  g_scope = scope;
  // At least one record stays in scope, so record 0 can be reached, and at most kDeviceCount, so
  // the zero record at the end is never handed out as a device.
  g_scope.records = std::clamp(scope.records, 1, kDeviceCount);
}

int32_t g_targetFamily = 0;
int32_t g_flashStart = 0;
// The last address of the flash, not one past it: 0x8000 bytes from 0 give 0x7FFF.
int32_t g_flashEnd = 0;
// Holds a usable page size even before a device is applied; SetTargetMap lets it be no larger than
// 2048.
int32_t g_pageSize = 2048;
int32_t g_flashWordSize = 0;
int32_t g_ramSize = 0;
int32_t g_lockUnit = 0;
int32_t g_infoAddr = 0;
int32_t g_infoSize = 0;
int32_t g_ieeeOffset = 0;
int32_t g_ieeeSize = 0;
int32_t g_newGeneration = 0;
// The first of the last 16 bytes of the target's flash.
int32_t g_lockLocation = 0;
int32_t g_lockGroups = 0;
// Room for the 16 characters that FirstWord returns at most, and the terminating 0.
char g_targetName[17] = "";

// In this file only Devtable_Select fills it. Devtable_Match_Chip changes just the target globals,
// so after a chip was read the two may describe different devices.
SelectedDevice g_selectedDevice = {};

char g_chipIdText[32] = "";
// The ID in the form in which the records hold it: the upper byte of the ID word, or the whole
// word for the boot family.
int32_t g_chipIdRead = 0;
int32_t g_lastIdWord = 0;
// Whether the chip read agrees with the selection. This is not the same as the result of
// Devtable_Match_Chip, which tells whether a record was found at all.
int32_t g_chipMatch = 0;

int32_t g_ramLoadAddr = 0xF000;
int32_t g_ramRunAddr = 0xF000;

int32_t g_deviceListLoaded = 0;

// Each row has a mask of the lists it appears in, the value it stands for and its text. Rows with
// mask 3 are in both lists, rows with mask 1 only in the first: mask 1 shows seven entries, mask 2
// only the first three. The row order is the order of the positions that the two functions at the
// end count.
const IeeeOptionRow g_ieeeOptions[kIeeeOptionCount] = {
    {3, 0, "Autoprogram -> Disable"},
    {3, 1, "Manual -> Write new IEEE address if flash is blank"},
    {3, 2, "Manual -> Retain Code and write IEEE address"},
    {1, 3, "Autoprogram -> Enforce BLANK flash in IEEE location"},
    {1, 4, "Autoprogram -> Retain IEEE address"},
    {1, 5, "Autoprogram -> Assign and write IEEE address"},
    {1, 6, "Autoprogram -> Write IEEE address from the file"},
};

namespace {

constexpr int32_t kTopAddress = 0x3FFFF;
// Must stay one less than the size of g_targetName, or names would be cut when copied there.
constexpr size_t kNameWord = 16;

// The terminating 0 counts as an end, which is what stops FirstWord at the end of its text.
bool IsWordEnd(char c) {
  return c == 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The first word of `text`, at most 16 characters.
std::string FirstWord(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  // Only blanks and tabs were skipped, so a text that begins with a line break gives an empty
  // word. A longer word is cut at 16 characters, so names that differ only after that compare as
  // equal.
  std::string word;
  while (!IsWordEnd(*text) && word.size() < kNameWord) word += *text++;
  return word;
}

// Folds only the letters a to z, independent of the locale; other characters must be identical.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// A record with a flash size of 9 or less gets an empty name, and `name` is then not read.
void SetTargetName(const char* name, int32_t flashSize) {
  std::string word = flashSize > 9 ? FirstWord(name) : std::string();
  std::snprintf(g_targetName, sizeof g_targetName, "%s", word.c_str());
}

// How many lock groups the flash divides into, at most 16. With pages of up to 128 bytes a group
// is 16 KB, so the 0x8000 bytes of the CC1010 give 2. Otherwise a group is eight pages: the
// CC2530F256 gives 0x40000 / 2048 / 8 = 16, the CC2533F96 gives 0x18000 / 1024 / 8 = 12. A page
// size of 0 takes the first branch, so it is never a divisor.
int32_t LockGroups(const DeviceRecord& r) {
  int32_t groups = 0;
  if (r.pageSize <= 128) {
    groups = r.flashSize / 16384;
  } else {
    groups = r.flashSize / r.pageSize / 8;
  }
  return std::min(groups, 16);
}

// The memory-map fields that a record gives the target, and the values
// that follow from them.
void SetTargetMap(const DeviceRecord& r, const char* name) {
  g_flashStart = r.flashStart;
  // Capped so that the target's flash ends within the 256 KB address space, whatever a replaced
  // record 0 says.
  g_flashEnd = std::min(r.flashStart + r.flashSize - 1, kTopAddress);
  g_pageSize = std::min(r.pageSize, 2048);
  g_flashWordSize = r.flashWordSize;
  g_ramSize = r.ramSize;
  g_lockUnit = r.lockUnit;
  g_infoAddr = r.infoAddr;
  g_infoSize = r.infoSize;
  g_ieeeOffset = r.ieeeOffset;
  // Keeps the IEEE address at 8 bytes or fewer; the records here use 8, 6 or 0.
  g_ieeeSize = std::min(r.ieeeSize, 8);
  g_newGeneration = r.newGeneration;
  // Uses the capped end, so g_flashEnd has to be set first. A flash that ends at 0x7FFF gives
  // 0x7FF0.
  g_lockLocation = g_flashEnd - 15;
  g_lockGroups = LockGroups(r);
  SetTargetName(name, r.flashSize);
}

}  // namespace

// Null for an index outside the scope. Unlike InScope this does not look at the flash size, so a
// zeroed record 0 would still be returned.
const DeviceRecord* Devtable_Record(int32_t index) {
  if (index < 0 || index >= g_scope.records) return nullptr;
  return &g_deviceTable[index];
}

// The record of the index in the setup. An index out of scope gives record 0 if the scope asks for
// that, otherwise null, which callers must expect.
const DeviceRecord* Devtable_Selected_Record() {
  const DeviceRecord* r = Devtable_Record(g_setup.SelectedProcessorIndex);
  if (r == nullptr && g_scope.unknownAsRecord0) r = &g_deviceTable[0];
  return r;
}

// Returns the number of lock groups, or 0 without a record; in that case the target globals keep
// what they held.
int32_t Devtable_Apply_Target() {
  const DeviceRecord* r = Devtable_Selected_Record();
  if (r == nullptr) return 0;
  g_targetFamily = r->family;
  SetTargetMap(*r, r->name);
  return g_lockGroups;
}

// Fills both sets of globals from the chosen record, so it is the call to make after
// SelectedProcessorIndex has changed. Without a record it returns 0 and changes neither.
int32_t Devtable_Select() {
  const DeviceRecord* r = Devtable_Selected_Record();
  if (r == nullptr) return 0;
  g_selectedDevice.start = r->flashStart;
  // Not capped at the top address, and neither is the page size below, so these can differ from
  // g_flashEnd and g_pageSize for an unusual record.
  g_selectedDevice.end = r->flashStart + r->flashSize - 1;
  g_selectedDevice.size = r->flashSize;
  g_selectedDevice.pageSize = r->pageSize;
  g_selectedDevice.flashWordSize = r->flashWordSize;
  g_selectedDevice.chipId = r->chipId;
  std::memcpy(g_selectedDevice.name, r->name, sizeof g_selectedDevice.name);
  g_targetFamily = r->family;
  return Devtable_Apply_Target();
}

// Besides returning the index, a hit stores it in the setup, but the globals still describe the
// former device until Devtable_Select runs. Only the first word of the text counts, in either case
// of letters: "cc2530f64 x" finds index 24. The search uses `name`, not matchName, so "RC2300"
// finds its own row. On -1 the selection is unchanged.
int32_t Devtable_Find_By_Name(const char* text) {
  if (text == nullptr) return -1;
  std::string wanted = FirstWord(text);
  if (wanted.empty()) return -1;
  for (int32_t i = 0; InScope(i); ++i) {
    if (EqualNoCase(wanted, FirstWord(g_deviceTable[i].name))) {
      g_setup.SelectedProcessorIndex = i;
      return i;
    }
  }
  return -1;
}

// Sets the generation and the RAM addresses from a chip ID in the records' form, that is, already
// shifted down from the ID word. The first row with the ID decides; that is enough because rows
// sharing an ID agree on the generation, apart from 0x95, which is handled in the loop.
int32_t Devtable_Set_Generation(int32_t chip) {
  // Set before the search, so an unknown chip ends with the older generation's values and a result
  // of 0, not with those of the chip before it.
  g_newGeneration = 0;
  g_ramLoadAddr = 0xF000;
  g_ramRunAddr = 0xF000;
  for (int32_t i = 0; InScope(i); ++i) {
    // The CC1010 reports the ID of the CC2533: once a device past the
    // first records is selected, the first two records are passed over.
    if (chip == 0x95 && g_setup.SelectedProcessorIndex > 2 && i < 2) continue;
    const DeviceRecord& r = g_deviceTable[i];
    if (r.chipId != chip) continue;
    g_newGeneration = r.newGeneration;
    if (r.newGeneration != 0) {
      // For the newer generation the two addresses differ: 0x8000, where code runs, is also the
      // ramStart of those records, while loading counts from 0. The older generation uses 0xF000
      // for both.
      g_ramLoadAddr = 0x0000;
      g_ramRunAddr = 0x8000;
    }
    return 1;
  }
  return 0;
}

// A range counts as in the flash when its first or its last byte is, so one that only reaches
// across a border passes: with a flash of 0 to 0x7FFF, 16 bytes from 0x7FF8 give 1. `useTarget`
// chooses between the target's capped limits and those of the selected device.
int32_t Devtable_Range_In_Flash(int32_t useTarget, int32_t addr, int32_t len) {
  if (len <= 0) return 0;
  int64_t start = useTarget ? g_flashStart : g_selectedDevice.start;
  int64_t end = useTarget ? g_flashEnd : g_selectedDevice.end;
  auto inside = [&](int64_t a) { return a >= start && a <= end; };
  // Widened to 64 bits so that the sum in the next line cannot overflow near the top of the 32-bit
  // range.
  int64_t first = addr;
  int64_t last = first + len - 1;
  return inside(first) || inside(last) ? 1 : 0;
}

// Matches the ID word and sizes read from a chip, where a size of 0 or less means unknown. The
// selected record is tried first, then the table is searched for the best one. Returns 1 when a
// record was found and 0 otherwise; g_chipMatch tells separately whether the chip suits the
// selection.
int32_t Devtable_Match_Chip(int32_t id, int32_t ram, int32_t flash) {
  g_chipMatch = 1;
  // Starting values for an 8 KB flash with 1 KB pages. They remain if no record is found; the lock
  // values, the generation and the target name are not reset here and then keep their earlier
  // contents.
  g_flashStart = 0;
  g_ramSize = ram;
  g_flashEnd = 0x1FFF;
  g_flashWordSize = 2;
  g_pageSize = 1024;
  g_infoAddr = 0;
  g_infoSize = 0;
  g_ieeeOffset = 0;
  g_ieeeSize = 0;

  const DeviceRecord* selected = Devtable_Selected_Record();
  // The family decides how the ID word is read, so it has to come from the selection, or from the
  // last target when nothing is selected.
  int32_t family = selected != nullptr ? selected->family : g_targetFamily;
  int32_t chip = 0;
  if (family == kFamilyBoot) {
    std::snprintf(g_chipIdText, sizeof g_chipIdText, "0x%4.4X", static_cast<unsigned>(id & 0xFFFF));
    // The boot family's records hold the full word, such as 0x8520, so nothing is shifted away.
    chip = id;
  } else {
    std::snprintf(g_chipIdText, sizeof g_chipIdText, "0x%2.2X  0x%2.2X",
                  static_cast<unsigned>((id >> 8) & 0xFF), static_cast<unsigned>(id & 0xFF));
    // The records hold only the upper byte: a word of 0xA524 is shown as "0xA5  0x24" and searched
    // as 0xA5. The full word is kept in g_lastIdWord.
    chip = id >> 8;
    g_lastIdWord = id;
  }
  g_chipIdRead = chip;

  bool ramKnown = ram > 0;
  bool flashKnown = flash > 0;
  if (selected != nullptr && selected->chipId == chip) {
    // The selection is accepted when the RAM size is unknown, when only the RAM size is known and
    // equals the record's, or when both sizes are equal. With an unknown flash size, ID 0x81 (the
    // CC2510 rows) passes with a different RAM size too.
    bool fits = !ramKnown || (!flashKnown && (ram == selected->ramSize || chip == 0x81)) ||
                (ram == selected->ramSize && flash == selected->flashSize);
    if (fits) {
      Devtable_Apply_Target();
      g_chipMatch = 1;
      return 1;
    }
  }

  // Of the rows that agree with the ID and the known sizes, the one with the largest flash wins.
  // ID 0x85 with 4096 bytes of RAM and unknown flash fits CC2430F32 and CC2430F64, and the latter
  // is taken.
  const DeviceRecord* best = nullptr;
  int32_t bestFlash = 256;
  for (int32_t i = 0; InScope(i); ++i) {
    const DeviceRecord& r = g_deviceTable[i];
    if (r.chipId != chip) continue;
    if (ramKnown && ram != r.ramSize) continue;
    if (flashKnown && flash != r.flashSize) continue;
    // An equal size is not passed over, so the later row wins a tie: ID 0x1 with 4096 bytes of RAM
    // and 0x8000 of flash ends at RC11xx-32kB, not CC1110F32. Flash sizes below 256 are never
    // taken.
    if (r.flashSize < bestFlash) continue;
    best = &r;
    bestFlash = r.flashSize;
  }
  if (best == nullptr) {
    // No record describes this chip: it is not a match, whatever the preset.
    g_chipMatch = 0;
    return 0;
  }
  // Uses matchName so that such a tie still reports the chip's own name. The family and
  // g_selectedDevice stay as they were.
  SetTargetMap(*best, best->matchName);
  // The chip was identified but is not the selected device, so the match is withdrawn while the
  // result is still 1. With record 0 selected, any chip found counts as a match.
  if (selected != &g_deviceTable[0]) g_chipMatch = 0;
  return 1;
}

// Reads no file: the table is built in, so this only notes the list as loaded and reports success.
int32_t Devtable_Load_List_File() {
  g_deviceListLoaded = 1;
  return 1;
}

std::string Devtable_List_Text() {
  std::string text =
      "List of supported CCxx microcontrollers.\r\n"
      "Index - used in the Multi-YQD API-DLL \r\n\r\n"
      "--------------------------------\r\n"
      "Index,  MCU Name\r\n"
      "--------------------------------\r\n";
  char line[64];
  // Begins at 1, so record 0 is not listed, and the printed numbers are the table's own indexes. A
  // shorter scope shortens the list too.
  for (int32_t i = 1; InScope(i); ++i) {
    std::snprintf(line, sizeof line, "%3.1i  -  %s \r\n", i, g_deviceTable[i].name);
    text += line;
  }
  return text;
}

int32_t Devtable_Show_List() {
  return Write_Public_Text_And_Open(Devtable_List_Text(), "MSPlist.txt") ? 1 : 0;
}

// Counts only the rows shown under `mask`, so the result is a position in that list and not a row
// number. A value the list does not show gives 0, the first entry: value 4 is at position 4 under
// mask 1 but gives 0 under mask 2.
int32_t Ieee_Option_Position(int32_t mask, int32_t value) {
  int32_t position = 0;
  for (const IeeeOptionRow& row : g_ieeeOptions) {
    if ((row.mask & mask) == 0) continue;
    if (row.value == value) return position;
    ++position;
  }
  return 0;
}

// The reverse of Ieee_Option_Position. A negative position, or one past the end of the list, gives
// 0, which is also the value of the first row.
int32_t Ieee_Option_Value(int32_t mask, int32_t position) {
  for (const IeeeOptionRow& row : g_ieeeOptions) {
    if ((row.mask & mask) == 0) continue;
    // The count goes down only on rows the list shows, because the others were skipped above.
    if (position-- == 0) return row.value;
  }
  return 0;
}
