// The setup: every setting of a programming job, kept as process globals
// that the engine and the applications read, and the two key tables that
// give each setting its name in setup files, its range and its default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Integer settings (decimal in setup files; the minimum is 0).
extern int32_t SelectedProcessorIndex;
extern int32_t PowerFromPODEnable;
extern int32_t SoCSpeedIndex;
extern int32_t ResetTimeIndex;
extern int32_t ResetPulseTime;
extern int32_t ResetIdleTime;
extern int32_t VccAsResetOffTime;
extern int32_t ApplProgramRunTime;
extern int32_t FlashEraseModeIndex;  // 0 append, 1 all, 2 used by the code, 3 user ranges
extern int32_t FlashReadModeIndex;
extern int32_t FlashLockProtectionBits;
extern int32_t RetainFlashDataEn;
extern int32_t ReadDefMainMemEn1;
extern int32_t ReadDefMainMemEn2;
extern int32_t ReadDefMainMemEn3;
extern int32_t ReadDefMainMemEn4;
extern int32_t EraseDefMainMemEn1;
extern int32_t EraseDefMainMemEn2;
extern int32_t EraseDefMainMemEn3;
extern int32_t EraseDefMainMemEn4;
extern int32_t InfoMemoryReadEn;
extern int32_t UnblockDebugEn;
extern int32_t VerifyModeIndex;
extern int32_t IEEEAddressOption;
extern int32_t IEEEAddr_Sel;
extern int32_t IEEEAddrLSBfirst;
extern int32_t ManualIEEEAddressOption;
extern int32_t SerializationEnable;
extern int32_t SNDispFormatIndex;
extern int32_t SNMemFormatIndex;
extern int32_t ModelTextEnable;
extern int32_t ModelTextSize;
extern int32_t ModelDataType;
extern int32_t LockSecurityBitsEnable;
extern int32_t LockBitsPage7_0;
extern int32_t LockBitsPage15_8;
extern int32_t LockBitsPage23_16;
extern int32_t LockBitsPage31_24;
extern int32_t LockBitsPage39_32;
extern int32_t LockBitsPage47_40;
extern int32_t LockBitsPage55_48;
extern int32_t LockBitsPage63_56;
extern int32_t LockBitsPage71_64;
extern int32_t LockBitsPage79_72;
extern int32_t LockBitsPage87_80;
extern int32_t LockBitsPage95_88;
extern int32_t LockBitsPage103_96;
extern int32_t LockBitsPage111_104;
extern int32_t LockBitsPage119_112;
extern int32_t LockBitsPage127_120;
extern int32_t LockBitsFromCodeEnable;
extern int32_t ApplicationStartEnable;
extern int32_t SNInfoMode;
extern int32_t SNExistWarnEn;
extern int32_t RemoveCodefromSNlocationEn;
extern int32_t IEEEInfoMode;
extern int32_t CodeFileReload;
extern int32_t BankedPlacementCode;
extern int32_t Custom_SN_size;
extern int32_t BarCodeReaderEnable;
extern int32_t BarCodeAutoStartEnable;
extern int32_t PostAmbleIndex;
extern int32_t VccIndex;
extern int32_t Vcc_in_mV;
extern int32_t ReportHistory;
extern int32_t EnableBlankCheck;
extern int32_t TwoMCUEnable;
extern int32_t Reset3stEn;
extern int32_t ReleaseIOstate;
extern int32_t CS1_Enable;
extern int32_t CS2_Enable;
extern int32_t CS3_Enable;
extern int32_t CS4_Enable;
extern int32_t CS_type_index;
extern int32_t CS_Init_index;
extern int32_t CS_Result_index;
extern int32_t CS_code_overwrite_en;

// Hexadecimal settings (written as 0x%4.4X in setup files).
extern int32_t EraseFlashStart1;
extern int32_t EraseFlashStart2;
extern int32_t EraseFlashStart3;
extern int32_t EraseFlashStart4;
extern int32_t EraseFlashStop1;
extern int32_t EraseFlashStop2;
extern int32_t EraseFlashStop3;
extern int32_t EraseFlashStop4;
extern int32_t ReadStartAddr1;
extern int32_t ReadStartAddr2;
extern int32_t ReadStartAddr3;
extern int32_t ReadStartAddr4;
extern int32_t ReadStopAddr1;
extern int32_t ReadStopAddr2;
extern int32_t ReadStopAddr3;
extern int32_t ReadStopAddr4;
extern int32_t RetainStartAddr;
extern int32_t RetainStopAddr;
extern int32_t SNStartAddress;
extern int32_t ModelTextStartAddr;
extern int32_t Starting_SN;
extern int32_t SN_increment;
extern int32_t IEEEAddrLocation;
extern int32_t XTAL_freq_kHz;
extern int32_t CS_Polynominal;  // a 32-bit pattern: its range needs all 32 bits
extern int32_t CS1_StartAddress;
extern int32_t CS1_EndAddress;
extern int32_t CS1_ResultAddress;
extern int32_t CS2_StartAddress;
extern int32_t CS2_EndAddress;
extern int32_t CS2_ResultAddress;
extern int32_t CS3_StartAddress;
extern int32_t CS3_EndAddress;
extern int32_t CS3_ResultAddress;
extern int32_t CS4_StartAddress;
extern int32_t CS4_EndAddress;
extern int32_t CS4_ResultAddress;

// One row of the decimal key table; the minimum is 0. The table ends with
// a row whose setting is null.
struct SetupIntKeyRow {
  const char* name;
  int32_t* setting;
  int32_t maximum;
  int32_t defaultValue;
};

// One row of the hexadecimal key table. Range and default are 32-bit
// patterns: CS_Polynominal is the one row that uses the upper half.
struct SetupHexKeyRow {
  const char* name;
  int32_t* setting;
  uint32_t minimum;
  uint32_t maximum;
  uint32_t defaultValue;
};

extern const SetupIntKeyRow SetupIntKey[];  // 77 rows and the end row
extern const SetupHexKeyRow SetupHexKey[];  // 37 rows and the end row

// Every setting of both tables to its default.
void Setup_Reset_Defaults();

// The setup's settings that are not in the key tables: the IEEE address
// series (64-bit, written as 16 hexadecimal digits) and the names of the
// used-list file and of the IEEE/SN list file.
extern uint64_t Starting_IEEE_Address;
extern uint64_t Increment_IEEE_Address;
inline constexpr size_t kUsedListNameMax = 256;
extern std::string g_ieeeSnFileName;   // IEEE_SN_FileName
extern int32_t g_ieeeSnFileNameGiven;  // 1 once a setup named it
extern std::string g_ieeeSnDataFile;   // IEEE_SN_DataFile
