// Adapter identity, enumeration, the adapter list and the adapter firmware:
// which adapter the engine talks to, what it is, and that it runs the
// firmware this program ships. The hardware version of the open adapter is
// kept in g_link.
#pragma once

#include <cstdint>
#include <span>

#include "engine/adapter/adapter_codes.h"
#include "protocol/adapter_firmware.h"

// One row of the adapter list.
struct AdapterEntry {
  int32_t present = 0;
  int32_t serial = 0;
  int32_t type = -1;
  int32_t modelByte = 0;
  char modelName[16] = "-----";
};

inline constexpr int kAdapterListSize = 64;
extern AdapterEntry g_adapterList[kAdapterListSize];
extern int32_t g_selectedAdapter;
extern int32_t g_adapterType;
extern uint8_t g_adapterInfoBytes[128];

// Identity of the open adapter.
struct AdapterIdentity {
  int32_t serial = 0;
  char productText[32] = {};
  char versionText[22] = {};
  uint32_t statusWords[3] = {};  // the status reply's first 12 bytes
  uint8_t statusByte = 0;        // and its 13th
  // Newer adapters: the firmware information records (two 16-bit and three
  // 32-bit words each, for 29 18, 29 34, 30 18, 30 34) and texts (29 17,
  // 29 16, 29 32, 30 16, 30 32).
  uint16_t firmwareInfoShort[4][2] = {};
  uint32_t firmwareInfoLong[4][3] = {};
  char firmwareTexts[5][34] = {};
  uint32_t uniqueId[4] = {};
  int32_t auxChannel = 0;
};
extern AdapterIdentity g_adapterIdentity;

// Firmware state.
struct AdapterFirmwareState {
  int32_t confirmed = 0;  // 1 after a successful check or load
  uint64_t savedId = 0;   // the firmware id at that time (48 bits)
  int32_t configuration = 0;
  int32_t loadedOnce = 0;  // an older adapter's table was loaded in this run
};
extern AdapterFirmwareState g_adapterFirmware;

// Supported adapter types of this application, ended by -1.
extern const int32_t g_supportedAdapterTypes[];

// Clears the adapter list, identity and firmware state (program start).
void Adapter_Reset_State();

// Identity.
int32_t Adapter_Probe_Hw_Version();
int32_t Adapter_Detect_Model();
int32_t Adapter_Read_Info_Bytes();
int32_t Adapter_Read_Serial(int32_t cached);
int32_t Adapter_Read_Status(int32_t serial);
// The firmware id; -1 when the adapter did not answer.
int64_t Adapter_Read_Firmware_Id();
int32_t Adapter_Firmware_Id_Unchanged();
int32_t Adapter_Read_Unique_Id();
// The unique number of the About box.
uint64_t Adapter_Unique_Number();
int32_t Adapter_Read_Firmware_Info();
int32_t Adapter_Identify();

// The identity block at 0xCC0 of an older adapter's memory: the one last
// built, written or read.
extern AdapterInfoBlock g_adapterInfoBlock;
int32_t Adapter_Read_Info_Block();
void Adapter_Build_Info_Block(int32_t index);
int32_t Adapter_Write_Info_Block();

// The adapter list.
void Adapter_Reset_Entry(int32_t index);
void Adapter_Fill_Entry(int32_t index);
int32_t Adapter_Refresh_Entry(int32_t index);
void Adapter_Set_Model_Name(int32_t index);
int32_t Adapter_Open_Index(int32_t index);
int32_t Adapter_Enumerate();
int32_t Adapter_Verify_Selected();

struct EngineEdition;

// The firmware that a firmware check holds the adapter to and how it is
// loaded: the single-target firmware (kAdapterFirmware) or a gang edition's.
struct AdapterFirmwareKind {
  const char* name;
  // The edition whose firmware table lists the ids accepted as current;
  // nullptr: the edition in use.
  const EngineEdition* accepted;
  // The record table that an older adapter must also hold; looking it up
  // records the firmware configuration.
  const protocol::FirmwareRecord* (*table)();
  // Loads the firmware: 1 when the adapter then reports it.
  int32_t (*load)();
  // The interface clock (kHz) of a newer adapter once its firmware is
  // current.
  int32_t (*clockKhz)();
  // An adapter whose firmware id does not come gets the load; else the
  // check fails there.
  bool loadUnanswered;
};
extern const AdapterFirmwareKind kAdapterFirmware;

// Firmware. The check returns 1, or kErrFirmwareDownload and
// kErrAdapterAccess; when the firmware that the adapter needs cannot be had
// (on a real adapter: the maker's files, see firmware_supply.h), the check
// fails with kErrFirmwareDownload before anything is sent and
// Firmware_Problem() tells why.
int32_t Adapter_Check_Firmware(const AdapterFirmwareKind& kind = kAdapterFirmware);
// 1 when the firmware that a load of the open adapter sends is at hand.
int32_t Adapter_Firmware_Available();
int32_t Adapter_Load_Firmware();
int32_t Adapter_Load_Base_Firmware();
int32_t Adapter_Load_Old_Firmware(const protocol::FirmwareRecord* table);
int32_t Adapter_Old_Firmware_Matches(const protocol::FirmwareRecord* table);
const protocol::FirmwareRecord* Adapter_Old_Firmware_Table();
int32_t Adapter_Load_Flash_Image();
int32_t Adapter_Load_Ram_Images();
// Loads a RAM image set (the edition's own firmware) through the boot
// loader and reads the firmware information back: 1 or 0.
int32_t Adapter_Load_Ram_Image_Set(std::span<const protocol::FirmwareImageDescriptor> set);
// The firmware id that the firmware check accepts from the open adapter
// with its configuration; 0 when none.
uint64_t Adapter_Expected_Firmware_Id();
