// The library's settings: the engine's setup globals under the library's
// indexes, the 63-field setup block, the listing and the setup-file loader.
#pragma once

#include <cstdint>
#include <string>

#include "engine/setup/setup_keys.h"

inline constexpr int32_t kApiBlockFields = 63;
inline constexpr int32_t kApiIndexedFields = 49;  // fields 0..48 carry indexes 1..49
inline constexpr int32_t kApiLastIndex = 68;
inline constexpr int32_t kApiLastDeviceIndex = 26;

// The key tables of both builds (each ends with a null row).
extern const SetupIntKeyRow kApiGangIntKeys[];
extern const SetupIntKeyRow kApiSingleIntKeys[];
extern const SetupHexKeyRow kApiHexKeys[];

// The setting of an index, or null for an index the build does not know.
int32_t* Api_Setting(int32_t index);

// Every setting to the value it holds when the library is loaded.
void Api_Setup_Start_Values();
// The reset of F_Initialization (the settings marked R and the serial
// settings), before config.ini is read.
void Api_Setup_Reset();

// Settings into the stored block; the block into the settings.
void Api_Block_Fill();
int32_t Api_Block_Apply(const int32_t* fields);
const int32_t* Api_Block();

// F_SetConfig / F_GetConfig.
int32_t Api_Set_Config(int32_t index, int32_t value);
int32_t Api_Get_Config(int32_t index);

// The listing of F_DispSetup into the report.
void Api_Display_Setup();

// Loader flag: honour a CodeFileName line.
inline constexpr int32_t kApiLoadCodeFile = 1;
// Loads a setup file; 1 read, 8 not opened.
int32_t Api_Load_Setup_File(const std::string& name, int32_t flags);
// The code file a CodeFileName line named (folder with '/', and name).
extern std::string g_apiCodeFolder;
extern std::string g_apiCodeName;
