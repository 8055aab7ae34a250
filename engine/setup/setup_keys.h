// The setup: every setting of a programming job, kept in one value that
// the engine and the applications read, and the two key tables that
// give each setting its name in setup files, its range and its default.
// A row names its setting as a member of Setup, so one table serves every
// Setup value: the one in use, g_setup, and the defaults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The settings of a programming job, as one value. The members are named
// as the setup files name their keys; their initialisers are the values a
// process starts with, so Setup{} is the start state.
struct Setup {
  // Integer settings (decimal in setup files; the minimum is 0).
  int32_t SelectedProcessorIndex = 0;
  int32_t PowerFromPODEnable = 0;
  int32_t SoCSpeedIndex = 1;
  int32_t ResetTimeIndex = 0;
  int32_t ResetPulseTime = 10;
  int32_t ResetIdleTime = 10;
  int32_t VccAsResetOffTime = 500;
  int32_t ApplProgramRunTime = 0;
  int32_t FlashEraseModeIndex = 1;  // 0 append, 1 all, 2 used by the code, 3 user ranges
  int32_t FlashReadModeIndex = 0;
  int32_t FlashLockProtectionBits = 31;
  int32_t RetainFlashDataEn = 0;
  int32_t ReadDefMainMemEn1 = 0;
  int32_t ReadDefMainMemEn2 = 0;
  int32_t ReadDefMainMemEn3 = 0;
  int32_t ReadDefMainMemEn4 = 0;
  int32_t EraseDefMainMemEn1 = 0;
  int32_t EraseDefMainMemEn2 = 0;
  int32_t EraseDefMainMemEn3 = 0;
  int32_t EraseDefMainMemEn4 = 0;
  int32_t InfoMemoryReadEn = 0;
  int32_t UnblockDebugEn = 0;
  int32_t VerifyModeIndex = 2;
  int32_t IEEEAddressOption = 0;
  int32_t IEEEAddr_Sel = 0;
  int32_t IEEEAddrLSBfirst = 1;
  int32_t ManualIEEEAddressOption = 0;
  int32_t SerializationEnable = 0;
  int32_t SNDispFormatIndex = 0;
  int32_t SNMemFormatIndex = 0;
  int32_t ModelTextEnable = 0;
  int32_t ModelTextSize = 32;
  int32_t ModelDataType = 0;
  int32_t LockSecurityBitsEnable = 0;
  int32_t LockBitsPage7_0 = 255;
  int32_t LockBitsPage15_8 = 255;
  int32_t LockBitsPage23_16 = 255;
  int32_t LockBitsPage31_24 = 255;
  int32_t LockBitsPage39_32 = 255;
  int32_t LockBitsPage47_40 = 255;
  int32_t LockBitsPage55_48 = 255;
  int32_t LockBitsPage63_56 = 255;
  int32_t LockBitsPage71_64 = 255;
  int32_t LockBitsPage79_72 = 255;
  int32_t LockBitsPage87_80 = 255;
  int32_t LockBitsPage95_88 = 255;
  int32_t LockBitsPage103_96 = 255;
  int32_t LockBitsPage111_104 = 255;
  int32_t LockBitsPage119_112 = 255;
  int32_t LockBitsPage127_120 = 255;
  int32_t LockBitsFromCodeEnable = 1;
  int32_t ApplicationStartEnable = 0;
  int32_t SNInfoMode = 15;
  int32_t SNExistWarnEn = 1;
  int32_t RemoveCodefromSNlocationEn = 0;
  int32_t IEEEInfoMode = 15;
  int32_t CodeFileReload = 0;
  int32_t BankedPlacementCode = 0;
  int32_t Custom_SN_size = 256;
  int32_t BarCodeReaderEnable = 0;
  int32_t BarCodeAutoStartEnable = 1;
  int32_t PostAmbleIndex = 0;
  int32_t VccIndex = 5;
  int32_t Vcc_in_mV = 3200;
  int32_t ReportHistory = 1;
  int32_t EnableBlankCheck = 1;
  int32_t TwoMCUEnable = 0;
  int32_t Reset3stEn = 1;
  int32_t ReleaseIOstate = 0;
  int32_t CS1_Enable = 0;
  int32_t CS2_Enable = 0;
  int32_t CS3_Enable = 0;
  int32_t CS4_Enable = 0;
  int32_t CS_type_index = 0;
  int32_t CS_Init_index = 0;
  int32_t CS_Result_index = 0;
  int32_t CS_code_overwrite_en = 0;

  // Hexadecimal settings (written as 0x%4.4X in setup files).
  int32_t EraseFlashStart1 = 0x0;
  int32_t EraseFlashStart2 = 0x0;
  int32_t EraseFlashStart3 = 0x0;
  int32_t EraseFlashStart4 = 0x0;
  int32_t EraseFlashStop1 = 0x3FFFF;
  int32_t EraseFlashStop2 = 0x3FFFF;
  int32_t EraseFlashStop3 = 0x3FFFF;
  int32_t EraseFlashStop4 = 0x3FFFF;
  int32_t ReadStartAddr1 = 0x0;
  int32_t ReadStartAddr2 = 0x0;
  int32_t ReadStartAddr3 = 0x0;
  int32_t ReadStartAddr4 = 0x0;
  int32_t ReadStopAddr1 = 0x3FFFF;
  int32_t ReadStopAddr2 = 0x3FFFF;
  int32_t ReadStopAddr3 = 0x3FFFF;
  int32_t ReadStopAddr4 = 0x3FFFF;
  int32_t RetainStartAddr = 0x0;
  int32_t RetainStopAddr = 0x0;
  int32_t SNStartAddress = 0x0;
  int32_t ModelTextStartAddr = 0x0;
  int32_t Starting_SN = 0x0;
  int32_t SN_increment = 0x1;
  int32_t IEEEAddrLocation = 0x0;
  int32_t XTAL_freq_kHz = 0x3994;
  int32_t CS_Polynominal = 0;  // a 32-bit pattern: its range needs all 32 bits
  int32_t CS1_StartAddress = 0x0;
  int32_t CS1_EndAddress = 0x0;
  int32_t CS1_ResultAddress = 0x0;
  int32_t CS2_StartAddress = 0x0;
  int32_t CS2_EndAddress = 0x0;
  int32_t CS2_ResultAddress = 0x0;
  int32_t CS3_StartAddress = 0x0;
  int32_t CS3_EndAddress = 0x0;
  int32_t CS3_ResultAddress = 0x0;
  int32_t CS4_StartAddress = 0x0;
  int32_t CS4_EndAddress = 0x0;
  int32_t CS4_ResultAddress = 0x0;

  // The setup's settings that are not in the key tables: the IEEE address
  // series (64-bit, written as 16 hexadecimal digits); the names of the
  // used-list file and of the IEEE/SN list file follow the struct.
  uint64_t Starting_IEEE_Address = 0;
  uint64_t Increment_IEEE_Address = 1;
  int32_t g_ieeeSnFileNameGiven = 0;  // 1 once a setup named the IEEE/SN list file

  // The gang's settings.
  int32_t TargetsEnableMask = 0x3F;  // TargetMask: all six targets
  int32_t VccSettleTime = 0;         // ms after the supply came on; 0: the edition's default

  // Keys of the gang programmer and the API library only.
  int32_t BeepOkEnable = 0;    // the library's rising beeps also for a passed run
  int32_t SNFileReloadEn = 0;  // the IEEE/SN list file is read again before every run
};

// The setup in use: constant-initialised, so that code run before the
// program's own initialisation (a library's start-up) finds it in place.
extern Setup g_setup;

// The list files' names, beside the struct: a text cannot be
// constant-initialised by every compiler the project builds with.
extern std::string g_ieeeSnFileName;  // IEEE_SN_FileName
extern std::string g_ieeeSnDataFile;  // IEEE_SN_DataFile

// One row of the decimal key table; the minimum is 0. The table ends with
// a row whose setting is null.
struct SetupIntKeyRow {
  const char* name;
  int32_t Setup::* setting;
  int32_t maximum;
  int32_t defaultValue;
};

// One row of the hexadecimal key table. Range and default are 32-bit
// patterns: CS_Polynominal is the one row that uses the upper half.
struct SetupHexKeyRow {
  const char* name;
  int32_t Setup::* setting;
  uint32_t minimum;
  uint32_t maximum;
  uint32_t defaultValue;
};

extern const SetupIntKeyRow SetupIntKey[];  // 77 rows and the end row
extern const SetupHexKeyRow SetupHexKey[];  // 37 rows and the end row

// An edition's key tables (each ends with a row whose setting is null).
struct SetupKeyTables {
  const SetupIntKeyRow* intKeys = nullptr;
  const SetupHexKeyRow* hexKeys = nullptr;
};

// The defaults of a set of key tables: Setup{} with the single-target
// rows' defaults, then the rows' of `tables` (so a setting that an edition
// leaves out still has its default). Built once per set. Without tables:
// those in use (Setup_Key_Tables).
const Setup& Setup_Defaults(const SetupKeyTables& tables);
const Setup& Setup_Defaults();

// The setup in use to the defaults of the tables in use:
// g_setup = Setup_Defaults().
void Setup_Reset_Defaults();

// The longest used-list file name a setup line gives (IEEE_SN_FileName).
inline constexpr size_t kUsedListNameMax = 256;
