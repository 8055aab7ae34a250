// The supported devices: a built-in table of records, the selection of one
// record, the memory map of the connected target and the matching of a
// connected chip against the table.
#pragma once

#include <cstdint>
#include <string>

#include "engine/device/families.h"

struct DeviceRecord {
  char name[20];
  int32_t family;  // TargetFamilyNumber
  int32_t flashStart;
  int32_t flashSize;  // 0 ends the table
  int32_t ramStart;
  int32_t ramSize;
  int32_t infoAddr;  // information-area XDATA address
  int32_t infoSize;
  int32_t ieeeOffset;  // IEEE address offset in the information area
  int32_t ieeeSize;
  int32_t flashWordSize;  // bytes per flash write word
  int32_t pageSize;
  int32_t lockUnit;  // bytes protected by one lock unit
  int32_t reserved;
  int32_t newGeneration;
  int32_t chipId;  // 8-bit chip ID (families 1, 2) or 16-bit device ID (family 3)
  char matchName[20];
};

constexpr int kDeviceCount = 43;
// 43 records and the zero record. A record's position is the value of
// SelectedProcessorIndex, so the order never changes.
extern const DeviceRecord (&g_deviceTable)[kDeviceCount + 1];

// An edition whose adapter has no place for record 0's device puts its own
// record there (before anything selects a device).
void Devtable_Replace_Record0(const DeviceRecord& record);

// An edition that knows only the first `records` records (the API library:
// 27) limits every look-up and search to them; with unknownAsRecord0 a
// SelectedProcessorIndex outside them stands for record 0, while the setting
// keeps its value. The engine's own scope: every record, no stand-in.
struct DevtableScope {
  int32_t records;
  bool unknownAsRecord0;
};
void Devtable_Set_Scope(const DevtableScope& scope);

// The record at `index`, or nullptr when index is no record.
const DeviceRecord* Devtable_Record(int32_t index);
// The record that SelectedProcessorIndex stands for, or nullptr.
const DeviceRecord* Devtable_Selected_Record();

// Target memory map, set from a record by Devtable_Apply_Target or from the
// record that fits the connected chip by Devtable_Match_Chip.
extern int32_t g_targetFamily;
extern int32_t g_flashStart;
extern int32_t g_flashEnd;  // last flash address, at most 0x3FFFF
extern int32_t g_pageSize;
extern int32_t g_flashWordSize;
extern int32_t g_ramSize;
extern int32_t g_lockUnit;
extern int32_t g_infoAddr;
extern int32_t g_infoSize;
extern int32_t g_ieeeOffset;
extern int32_t g_ieeeSize;
extern int32_t g_newGeneration;
extern int32_t g_lockLocation;  // flash end - 15
extern int32_t g_lockGroups;    // number of lock-bit groups, at most 16
extern char g_targetName[17];   // empty when no target is named

// Selected-device map: set only by Devtable_Select.
struct SelectedDevice {
  int32_t start;
  int32_t end;
  int32_t size;
  int32_t pageSize;
  int32_t flashWordSize;
  int32_t chipId;
  char name[20];
};
extern SelectedDevice g_selectedDevice;

// Chip-ID state of the last connect.
extern char g_chipIdText[32];  // shown by the mismatch question
extern int32_t g_chipIdRead;   // 8-bit chip ID or 16-bit device ID
extern int32_t g_lastIdWord;   // chip ID << 8 | revision
extern int32_t g_chipMatch;    // 1: the connected chip fits the selected record

// Where RAM routines are loaded (XDATA) and run (CODE).
extern int32_t g_ramLoadAddr;
extern int32_t g_ramRunAddr;

// Sets the selected-device map from record SelectedProcessorIndex, then the
// target map. Result the number of lock-bit groups, 0 when the index is no
// record (nothing is changed then).
int32_t Devtable_Select();
// Sets the target map from record SelectedProcessorIndex; result the number
// of lock-bit groups (0 when the index is no record).
int32_t Devtable_Apply_Target();
// Selects the first record whose name's first word equals the first word of
// `text` without regard to case; its index, or -1.
int32_t Devtable_Find_By_Name(const char* text);
// Sets the newer-generation flag and the RAM mapping from the first record
// carrying `chip`; 0 when no record does.
int32_t Devtable_Set_Generation(int32_t chip);
// 1 when the first or the last byte of [addr, addr + len) lies in the target
// map (useTarget 1) or in the selected-device map (0).
int32_t Devtable_Range_In_Flash(int32_t useTarget, int32_t addr, int32_t len);
// Matches a connected chip (id: chip ID << 8 | revision, or the 16-bit
// device ID of family 3; ram and flash: detected sizes, 0 or less when
// unknown) against the selected record, then the table. 1 when a record fits.
int32_t Devtable_Match_Chip(int32_t id, int32_t ram, int32_t flash);

// The supported-device list: nothing is read, the table is built in; only
// marks the list as loaded.
extern int32_t g_deviceListLoaded;
int32_t Devtable_Load_List_File();
// The text of "MSPlist.txt".
std::string Devtable_List_Text();
// Writes "MSPlist.txt" and opens it; 1 when it was written.
int32_t Devtable_Show_List();

// IEEE-address options of the application's option lists.
struct IeeeOptionRow {
  int32_t mask;
  int32_t value;
  char text[152];
};
constexpr int kIeeeOptionCount = 7;
extern const IeeeOptionRow g_ieeeOptions[kIeeeOptionCount];

// Position of `value` among the rows whose mask shares a bit with `mask`
// (-1 when absent).
int32_t Ieee_Option_Position(int32_t mask, int32_t value);
// Value at `position` among those rows; 0 past the end.
int32_t Ieee_Option_Value(int32_t mask, int32_t position);
