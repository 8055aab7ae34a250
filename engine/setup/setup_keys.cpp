#include "engine/setup/setup_keys.h"

#include "engine/setup/setup_line.h"

int32_t SelectedProcessorIndex = 0;
int32_t PowerFromPODEnable = 0;
int32_t SoCSpeedIndex = 1;
int32_t ResetTimeIndex = 0;
int32_t ResetPulseTime = 10;
int32_t ResetIdleTime = 10;
int32_t VccAsResetOffTime = 500;
int32_t ApplProgramRunTime = 0;
int32_t FlashEraseModeIndex = 1;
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
int32_t CS_Polynominal = 0;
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

uint64_t Starting_IEEE_Address = 0;
uint64_t Increment_IEEE_Address = 1;
std::string g_ieeeSnFileName;
int32_t g_ieeeSnFileNameGiven = 0;
std::string g_ieeeSnDataFile;

const SetupIntKeyRow SetupIntKey[] = {
    {"SelectedProcessorIndex", &SelectedProcessorIndex, 99, 0},
    {"PowerFromPODEnable", &PowerFromPODEnable, 1, 0},
    {"SoCSpeedIndex", &SoCSpeedIndex, 2, 1},
    {"ResetTimeIndex", &ResetTimeIndex, 5, 0},
    {"ResetPulseTime", &ResetPulseTime, 1000, 10},
    {"ResetIdleTime", &ResetIdleTime, 2000, 10},
    {"VccAsResetOffTime", &VccAsResetOffTime, 5000, 500},
    {"ApplProgramRunTime", &ApplProgramRunTime, 120, 0},
    {"FlashEraseModeIndex", &FlashEraseModeIndex, 3, 1},
    {"FlashReadModeIndex", &FlashReadModeIndex, 3, 0},
    {"FlashLockProtectionBits", &FlashLockProtectionBits, 31, 31},
    {"RetainFlashDataEn", &RetainFlashDataEn, 1, 0},
    {"ReadDefMainMemEn1", &ReadDefMainMemEn1, 1, 0},
    {"ReadDefMainMemEn2", &ReadDefMainMemEn2, 1, 0},
    {"ReadDefMainMemEn3", &ReadDefMainMemEn3, 1, 0},
    {"ReadDefMainMemEn4", &ReadDefMainMemEn4, 1, 0},
    {"EraseDefMainMemEn1", &EraseDefMainMemEn1, 1, 0},
    {"EraseDefMainMemEn2", &EraseDefMainMemEn2, 1, 0},
    {"EraseDefMainMemEn3", &EraseDefMainMemEn3, 1, 0},
    {"EraseDefMainMemEn4", &EraseDefMainMemEn4, 1, 0},
    {"InfoMemoryReadEn", &InfoMemoryReadEn, 1, 0},
    {"UnblockDebugEn", &UnblockDebugEn, 1, 0},
    {"VerifyModeIndex", &VerifyModeIndex, 2, 2},
    {"IEEEAddressOption", &IEEEAddressOption, 6, 0},
    {"IEEEAddr_Sel", &IEEEAddr_Sel, 1, 0},
    {"IEEEAddrLSBfirst", &IEEEAddrLSBfirst, 1, 1},
    {"ManualIEEEAddressOption", &ManualIEEEAddressOption, 3, 0},
    {"SerializationEnable", &SerializationEnable, 1, 0},
    {"SNDispFormatIndex", &SNDispFormatIndex, 7, 0},
    {"SNMemFormatIndex", &SNMemFormatIndex, 4, 0},
    {"ModelTextEnable", &ModelTextEnable, 1, 0},
    {"ModelTextSize", &ModelTextSize, 32, 32},
    {"ModelDataType", &ModelDataType, 1, 0},
    {"LockSecurityBitsEnable", &LockSecurityBitsEnable, 1, 0},
    {"LockBitsPage7_0", &LockBitsPage7_0, 255, 255},
    {"LockBitsPage15_8", &LockBitsPage15_8, 255, 255},
    {"LockBitsPage23_16", &LockBitsPage23_16, 255, 255},
    {"LockBitsPage31_24", &LockBitsPage31_24, 255, 255},
    {"LockBitsPage39_32", &LockBitsPage39_32, 255, 255},
    {"LockBitsPage47_40", &LockBitsPage47_40, 255, 255},
    {"LockBitsPage55_48", &LockBitsPage55_48, 255, 255},
    {"LockBitsPage63_56", &LockBitsPage63_56, 255, 255},
    {"LockBitsPage71_64", &LockBitsPage71_64, 255, 255},
    {"LockBitsPage79_72", &LockBitsPage79_72, 255, 255},
    {"LockBitsPage87_80", &LockBitsPage87_80, 255, 255},
    {"LockBitsPage95_88", &LockBitsPage95_88, 255, 255},
    {"LockBitsPage103_96", &LockBitsPage103_96, 255, 255},
    {"LockBitsPage111_104", &LockBitsPage111_104, 255, 255},
    {"LockBitsPage119_112", &LockBitsPage119_112, 255, 255},
    {"LockBitsPage127_120", &LockBitsPage127_120, 255, 255},
    {"LockBitsFromCodeEnable", &LockBitsFromCodeEnable, 1, 1},
    {"ApplicationStartEnable", &ApplicationStartEnable, 3, 0},
    {"SNInfoMode", &SNInfoMode, 15, 15},
    {"SNExistWarnEn", &SNExistWarnEn, 1, 1},
    {"RemoveCodefromSNlocationEn", &RemoveCodefromSNlocationEn, 1, 0},
    {"IEEEInfoMode", &IEEEInfoMode, 15, 15},
    {"CodeFileReload", &CodeFileReload, 1, 0},
    {"BankedPlacementCode", &BankedPlacementCode, 1, 0},
    {"Custom_SN_size", &Custom_SN_size, 256, 256},
    {"BarCodeReaderEnable", &BarCodeReaderEnable, 1, 0},
    {"BarCodeAutoStartEnable", &BarCodeAutoStartEnable, 1, 1},
    {"PostAmbleIndex", &PostAmbleIndex, 100, 0},
    {"VccIndex", &VccIndex, 7, 5},
    {"Vcc_in_mV", &Vcc_in_mV, 3600, 3200},
    {"ReportHistory", &ReportHistory, 1, 1},
    {"EnableBlankCheck", &EnableBlankCheck, 1, 1},
    {"TwoMCUEnable", &TwoMCUEnable, 1, 0},
    {"Reset3stEn", &Reset3stEn, 1, 1},
    {"ReleaseIOstate", &ReleaseIOstate, 2, 0},
    {"CS1_Enable", &CS1_Enable, 3, 0},
    {"CS2_Enable", &CS2_Enable, 3, 0},
    {"CS3_Enable", &CS3_Enable, 3, 0},
    {"CS4_Enable", &CS4_Enable, 3, 0},
    {"CS_type_index", &CS_type_index, 8, 0},
    {"CS_Init_index", &CS_Init_index, 2, 0},
    {"CS_Result_index", &CS_Result_index, 1, 0},
    {"CS_code_overwrite_en", &CS_code_overwrite_en, 1, 0},
    {nullptr, nullptr, 0, 0},
};

const SetupHexKeyRow SetupHexKey[] = {
    {"EraseFlashStart1", &EraseFlashStart1, 0x0, 0x3FFFF, 0x0},
    {"EraseFlashStart2", &EraseFlashStart2, 0x0, 0x3FFFF, 0x0},
    {"EraseFlashStart3", &EraseFlashStart3, 0x0, 0x3FFFF, 0x0},
    {"EraseFlashStart4", &EraseFlashStart4, 0x0, 0x3FFFF, 0x0},
    {"EraseFlashStop1", &EraseFlashStop1, 0x0, 0x3FFFF, 0x3FFFF},
    {"EraseFlashStop2", &EraseFlashStop2, 0x0, 0x3FFFF, 0x3FFFF},
    {"EraseFlashStop3", &EraseFlashStop3, 0x0, 0x3FFFF, 0x3FFFF},
    {"EraseFlashStop4", &EraseFlashStop4, 0x0, 0x3FFFF, 0x3FFFF},
    {"ReadStartAddr1", &ReadStartAddr1, 0x0, 0x3FFFF, 0x0},
    {"ReadStartAddr2", &ReadStartAddr2, 0x0, 0x3FFFF, 0x0},
    {"ReadStartAddr3", &ReadStartAddr3, 0x0, 0x3FFFF, 0x0},
    {"ReadStartAddr4", &ReadStartAddr4, 0x0, 0x3FFFF, 0x0},
    {"ReadStopAddr1", &ReadStopAddr1, 0x0, 0x3FFFF, 0x3FFFF},
    {"ReadStopAddr2", &ReadStopAddr2, 0x0, 0x3FFFF, 0x3FFFF},
    {"ReadStopAddr3", &ReadStopAddr3, 0x0, 0x3FFFF, 0x3FFFF},
    {"ReadStopAddr4", &ReadStopAddr4, 0x0, 0x3FFFF, 0x3FFFF},
    {"RetainStartAddr", &RetainStartAddr, 0x0, 0x3FFFF, 0x0},
    {"RetainStopAddr", &RetainStopAddr, 0x0, 0x3FFFF, 0x0},
    {"SNStartAddress", &SNStartAddress, 0x0, 0x3FFFF, 0x0},
    {"ModelTextStartAddr", &ModelTextStartAddr, 0x0, 0x3FFFF, 0x0},
    {"Starting_SN", &Starting_SN, 0x0, 0x5F5E0FF, 0x0},
    {"SN_increment", &SN_increment, 0x1, 0x3E8, 0x1},
    {"IEEEAddrLocation", &IEEEAddrLocation, 0x0, 0x3FFFF, 0x0},
    {"XTAL_freq_kHz", &XTAL_freq_kHz, 0xBB8, 0x5DC0, 0x3994},
    {"CS_Polynominal", &CS_Polynominal, 0x0, 0xFFFFFFFF, 0x0},
    {"CS1_StartAddress", &CS1_StartAddress, 0x0, 0x3FFFF, 0x0},
    {"CS1_EndAddress", &CS1_EndAddress, 0x0, 0x3FFFF, 0x0},
    {"CS1_ResultAddress", &CS1_ResultAddress, 0x0, 0x3FFFF, 0x0},
    {"CS2_StartAddress", &CS2_StartAddress, 0x0, 0x3FFFF, 0x0},
    {"CS2_EndAddress", &CS2_EndAddress, 0x0, 0x3FFFF, 0x0},
    {"CS2_ResultAddress", &CS2_ResultAddress, 0x0, 0x3FFFF, 0x0},
    {"CS3_StartAddress", &CS3_StartAddress, 0x0, 0x3FFFF, 0x0},
    {"CS3_EndAddress", &CS3_EndAddress, 0x0, 0x3FFFF, 0x0},
    {"CS3_ResultAddress", &CS3_ResultAddress, 0x0, 0x3FFFF, 0x0},
    {"CS4_StartAddress", &CS4_StartAddress, 0x0, 0x3FFFF, 0x0},
    {"CS4_EndAddress", &CS4_EndAddress, 0x0, 0x3FFFF, 0x0},
    {"CS4_ResultAddress", &CS4_ResultAddress, 0x0, 0x3FFFF, 0x0},
    {nullptr, nullptr, 0, 0, 0},
};

void Setup_Reset_Defaults() {
  // The single-target rows first, then the rows of the tables in use, so a
  // setting that an edition leaves out still has its default.
  for (const SetupIntKeyRow* row = SetupIntKey; row->setting != nullptr; ++row) {
    *row->setting = row->defaultValue;
  }
  for (const SetupHexKeyRow* row = SetupHexKey; row->setting != nullptr; ++row) {
    *row->setting = static_cast<int32_t>(row->defaultValue);
  }
  const SetupKeyTables tables = Setup_Key_Tables();
  for (const SetupIntKeyRow* row = tables.intKeys; row->setting != nullptr; ++row) {
    *row->setting = row->defaultValue;
  }
  for (const SetupHexKeyRow* row = tables.hexKeys; row->setting != nullptr; ++row) {
    *row->setting = static_cast<int32_t>(row->defaultValue);
  }
}
