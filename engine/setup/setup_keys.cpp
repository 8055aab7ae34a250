#include "engine/setup/setup_keys.h"

#include "engine/setup/setup_line.h"

constinit Setup g_setup;
std::string g_ieeeSnFileName;
std::string g_ieeeSnDataFile;

const SetupIntKeyRow SetupIntKey[] = {
    {"SelectedProcessorIndex", &g_setup.SelectedProcessorIndex, 99, 0},
    {"PowerFromPODEnable", &g_setup.PowerFromPODEnable, 1, 0},
    {"SoCSpeedIndex", &g_setup.SoCSpeedIndex, 2, 1},
    {"ResetTimeIndex", &g_setup.ResetTimeIndex, 5, 0},
    {"ResetPulseTime", &g_setup.ResetPulseTime, 1000, 10},
    {"ResetIdleTime", &g_setup.ResetIdleTime, 2000, 10},
    {"VccAsResetOffTime", &g_setup.VccAsResetOffTime, 5000, 500},
    {"ApplProgramRunTime", &g_setup.ApplProgramRunTime, 120, 0},
    {"FlashEraseModeIndex", &g_setup.FlashEraseModeIndex, 3, 1},
    {"FlashReadModeIndex", &g_setup.FlashReadModeIndex, 3, 0},
    {"FlashLockProtectionBits", &g_setup.FlashLockProtectionBits, 31, 31},
    {"RetainFlashDataEn", &g_setup.RetainFlashDataEn, 1, 0},
    {"ReadDefMainMemEn1", &g_setup.ReadDefMainMemEn1, 1, 0},
    {"ReadDefMainMemEn2", &g_setup.ReadDefMainMemEn2, 1, 0},
    {"ReadDefMainMemEn3", &g_setup.ReadDefMainMemEn3, 1, 0},
    {"ReadDefMainMemEn4", &g_setup.ReadDefMainMemEn4, 1, 0},
    {"EraseDefMainMemEn1", &g_setup.EraseDefMainMemEn1, 1, 0},
    {"EraseDefMainMemEn2", &g_setup.EraseDefMainMemEn2, 1, 0},
    {"EraseDefMainMemEn3", &g_setup.EraseDefMainMemEn3, 1, 0},
    {"EraseDefMainMemEn4", &g_setup.EraseDefMainMemEn4, 1, 0},
    {"InfoMemoryReadEn", &g_setup.InfoMemoryReadEn, 1, 0},
    {"UnblockDebugEn", &g_setup.UnblockDebugEn, 1, 0},
    {"VerifyModeIndex", &g_setup.VerifyModeIndex, 2, 2},
    {"IEEEAddressOption", &g_setup.IEEEAddressOption, 6, 0},
    {"IEEEAddr_Sel", &g_setup.IEEEAddr_Sel, 1, 0},
    {"IEEEAddrLSBfirst", &g_setup.IEEEAddrLSBfirst, 1, 1},
    {"ManualIEEEAddressOption", &g_setup.ManualIEEEAddressOption, 3, 0},
    {"SerializationEnable", &g_setup.SerializationEnable, 1, 0},
    {"SNDispFormatIndex", &g_setup.SNDispFormatIndex, 7, 0},
    {"SNMemFormatIndex", &g_setup.SNMemFormatIndex, 4, 0},
    {"ModelTextEnable", &g_setup.ModelTextEnable, 1, 0},
    {"ModelTextSize", &g_setup.ModelTextSize, 32, 32},
    {"ModelDataType", &g_setup.ModelDataType, 1, 0},
    {"LockSecurityBitsEnable", &g_setup.LockSecurityBitsEnable, 1, 0},
    {"LockBitsPage7_0", &g_setup.LockBitsPage7_0, 255, 255},
    {"LockBitsPage15_8", &g_setup.LockBitsPage15_8, 255, 255},
    {"LockBitsPage23_16", &g_setup.LockBitsPage23_16, 255, 255},
    {"LockBitsPage31_24", &g_setup.LockBitsPage31_24, 255, 255},
    {"LockBitsPage39_32", &g_setup.LockBitsPage39_32, 255, 255},
    {"LockBitsPage47_40", &g_setup.LockBitsPage47_40, 255, 255},
    {"LockBitsPage55_48", &g_setup.LockBitsPage55_48, 255, 255},
    {"LockBitsPage63_56", &g_setup.LockBitsPage63_56, 255, 255},
    {"LockBitsPage71_64", &g_setup.LockBitsPage71_64, 255, 255},
    {"LockBitsPage79_72", &g_setup.LockBitsPage79_72, 255, 255},
    {"LockBitsPage87_80", &g_setup.LockBitsPage87_80, 255, 255},
    {"LockBitsPage95_88", &g_setup.LockBitsPage95_88, 255, 255},
    {"LockBitsPage103_96", &g_setup.LockBitsPage103_96, 255, 255},
    {"LockBitsPage111_104", &g_setup.LockBitsPage111_104, 255, 255},
    {"LockBitsPage119_112", &g_setup.LockBitsPage119_112, 255, 255},
    {"LockBitsPage127_120", &g_setup.LockBitsPage127_120, 255, 255},
    {"LockBitsFromCodeEnable", &g_setup.LockBitsFromCodeEnable, 1, 1},
    {"ApplicationStartEnable", &g_setup.ApplicationStartEnable, 3, 0},
    {"SNInfoMode", &g_setup.SNInfoMode, 15, 15},
    {"SNExistWarnEn", &g_setup.SNExistWarnEn, 1, 1},
    {"RemoveCodefromSNlocationEn", &g_setup.RemoveCodefromSNlocationEn, 1, 0},
    {"IEEEInfoMode", &g_setup.IEEEInfoMode, 15, 15},
    {"CodeFileReload", &g_setup.CodeFileReload, 1, 0},
    {"BankedPlacementCode", &g_setup.BankedPlacementCode, 1, 0},
    {"Custom_SN_size", &g_setup.Custom_SN_size, 256, 256},
    {"BarCodeReaderEnable", &g_setup.BarCodeReaderEnable, 1, 0},
    {"BarCodeAutoStartEnable", &g_setup.BarCodeAutoStartEnable, 1, 1},
    {"PostAmbleIndex", &g_setup.PostAmbleIndex, 100, 0},
    {"VccIndex", &g_setup.VccIndex, 7, 5},
    {"Vcc_in_mV", &g_setup.Vcc_in_mV, 3600, 3200},
    {"ReportHistory", &g_setup.ReportHistory, 1, 1},
    {"EnableBlankCheck", &g_setup.EnableBlankCheck, 1, 1},
    {"TwoMCUEnable", &g_setup.TwoMCUEnable, 1, 0},
    {"Reset3stEn", &g_setup.Reset3stEn, 1, 1},
    {"ReleaseIOstate", &g_setup.ReleaseIOstate, 2, 0},
    {"CS1_Enable", &g_setup.CS1_Enable, 3, 0},
    {"CS2_Enable", &g_setup.CS2_Enable, 3, 0},
    {"CS3_Enable", &g_setup.CS3_Enable, 3, 0},
    {"CS4_Enable", &g_setup.CS4_Enable, 3, 0},
    {"CS_type_index", &g_setup.CS_type_index, 8, 0},
    {"CS_Init_index", &g_setup.CS_Init_index, 2, 0},
    {"CS_Result_index", &g_setup.CS_Result_index, 1, 0},
    {"CS_code_overwrite_en", &g_setup.CS_code_overwrite_en, 1, 0},
    {nullptr, nullptr, 0, 0},
};

const SetupHexKeyRow SetupHexKey[] = {
    {"EraseFlashStart1", &g_setup.EraseFlashStart1, 0x0, 0x3FFFF, 0x0},
    {"EraseFlashStart2", &g_setup.EraseFlashStart2, 0x0, 0x3FFFF, 0x0},
    {"EraseFlashStart3", &g_setup.EraseFlashStart3, 0x0, 0x3FFFF, 0x0},
    {"EraseFlashStart4", &g_setup.EraseFlashStart4, 0x0, 0x3FFFF, 0x0},
    {"EraseFlashStop1", &g_setup.EraseFlashStop1, 0x0, 0x3FFFF, 0x3FFFF},
    {"EraseFlashStop2", &g_setup.EraseFlashStop2, 0x0, 0x3FFFF, 0x3FFFF},
    {"EraseFlashStop3", &g_setup.EraseFlashStop3, 0x0, 0x3FFFF, 0x3FFFF},
    {"EraseFlashStop4", &g_setup.EraseFlashStop4, 0x0, 0x3FFFF, 0x3FFFF},
    {"ReadStartAddr1", &g_setup.ReadStartAddr1, 0x0, 0x3FFFF, 0x0},
    {"ReadStartAddr2", &g_setup.ReadStartAddr2, 0x0, 0x3FFFF, 0x0},
    {"ReadStartAddr3", &g_setup.ReadStartAddr3, 0x0, 0x3FFFF, 0x0},
    {"ReadStartAddr4", &g_setup.ReadStartAddr4, 0x0, 0x3FFFF, 0x0},
    {"ReadStopAddr1", &g_setup.ReadStopAddr1, 0x0, 0x3FFFF, 0x3FFFF},
    {"ReadStopAddr2", &g_setup.ReadStopAddr2, 0x0, 0x3FFFF, 0x3FFFF},
    {"ReadStopAddr3", &g_setup.ReadStopAddr3, 0x0, 0x3FFFF, 0x3FFFF},
    {"ReadStopAddr4", &g_setup.ReadStopAddr4, 0x0, 0x3FFFF, 0x3FFFF},
    {"RetainStartAddr", &g_setup.RetainStartAddr, 0x0, 0x3FFFF, 0x0},
    {"RetainStopAddr", &g_setup.RetainStopAddr, 0x0, 0x3FFFF, 0x0},
    {"SNStartAddress", &g_setup.SNStartAddress, 0x0, 0x3FFFF, 0x0},
    {"ModelTextStartAddr", &g_setup.ModelTextStartAddr, 0x0, 0x3FFFF, 0x0},
    {"Starting_SN", &g_setup.Starting_SN, 0x0, 0x5F5E0FF, 0x0},
    {"SN_increment", &g_setup.SN_increment, 0x1, 0x3E8, 0x1},
    {"IEEEAddrLocation", &g_setup.IEEEAddrLocation, 0x0, 0x3FFFF, 0x0},
    {"XTAL_freq_kHz", &g_setup.XTAL_freq_kHz, 0xBB8, 0x5DC0, 0x3994},
    {"CS_Polynominal", &g_setup.CS_Polynominal, 0x0, 0xFFFFFFFF, 0x0},
    {"CS1_StartAddress", &g_setup.CS1_StartAddress, 0x0, 0x3FFFF, 0x0},
    {"CS1_EndAddress", &g_setup.CS1_EndAddress, 0x0, 0x3FFFF, 0x0},
    {"CS1_ResultAddress", &g_setup.CS1_ResultAddress, 0x0, 0x3FFFF, 0x0},
    {"CS2_StartAddress", &g_setup.CS2_StartAddress, 0x0, 0x3FFFF, 0x0},
    {"CS2_EndAddress", &g_setup.CS2_EndAddress, 0x0, 0x3FFFF, 0x0},
    {"CS2_ResultAddress", &g_setup.CS2_ResultAddress, 0x0, 0x3FFFF, 0x0},
    {"CS3_StartAddress", &g_setup.CS3_StartAddress, 0x0, 0x3FFFF, 0x0},
    {"CS3_EndAddress", &g_setup.CS3_EndAddress, 0x0, 0x3FFFF, 0x0},
    {"CS3_ResultAddress", &g_setup.CS3_ResultAddress, 0x0, 0x3FFFF, 0x0},
    {"CS4_StartAddress", &g_setup.CS4_StartAddress, 0x0, 0x3FFFF, 0x0},
    {"CS4_EndAddress", &g_setup.CS4_EndAddress, 0x0, 0x3FFFF, 0x0},
    {"CS4_ResultAddress", &g_setup.CS4_ResultAddress, 0x0, 0x3FFFF, 0x0},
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
