/*
 * Holds the current setup and the tables that tie each setting's key to a member of Setup and its
 * default. Defaults are built in two layers, first from the tables here and then from the tables
 * asked for, so another table needs rows only for what differs. Each pair of tables is built once
 * and kept, and later calls get a reference to the same result. Setup_Reset_Defaults copies the
 * result for the tables in use over g_setup, which is how the defaults reach the current setup.
 */
#include "engine/setup/setup_keys.h"

#include <memory>
#include <mutex>
#include <vector>

#include "engine/setup/setup_line.h"

// Initialized at compile time, so other static initializers can use it in any order. The table
// defaults come in with Setup_Reset_Defaults.
constinit Setup g_setup;
// These two names lie outside Setup, so Setup_Reset_Defaults leaves them as they are.
std::string g_ieeeSnFileName;
std::string g_ieeeSnDataFile;

// The order of rows does not matter to the defaults as long as no member is named twice; with two
// rows for one member, the later would win. New rows go before the null row, which ends the walk
// in Apply_Defaults, as no row count is passed along.
const SetupIntKeyRow SetupIntKey[] = {
    {"SelectedProcessorIndex", &Setup::SelectedProcessorIndex, 99, 0},
    {"PowerFromPODEnable", &Setup::PowerFromPODEnable, 1, 0},
    {"SoCSpeedIndex", &Setup::SoCSpeedIndex, 2, 1},
    {"ResetTimeIndex", &Setup::ResetTimeIndex, 5, 0},
    {"ResetPulseTime", &Setup::ResetPulseTime, 1000, 10},
    {"ResetIdleTime", &Setup::ResetIdleTime, 2000, 10},
    {"VccAsResetOffTime", &Setup::VccAsResetOffTime, 5000, 500},
    {"ApplProgramRunTime", &Setup::ApplProgramRunTime, 120, 0},
    {"FlashEraseModeIndex", &Setup::FlashEraseModeIndex, 3, 1},
    {"FlashReadModeIndex", &Setup::FlashReadModeIndex, 3, 0},
    {"FlashLockProtectionBits", &Setup::FlashLockProtectionBits, 31, 31},
    {"RetainFlashDataEn", &Setup::RetainFlashDataEn, 1, 0},
    {"ReadDefMainMemEn1", &Setup::ReadDefMainMemEn1, 1, 0},
    {"ReadDefMainMemEn2", &Setup::ReadDefMainMemEn2, 1, 0},
    {"ReadDefMainMemEn3", &Setup::ReadDefMainMemEn3, 1, 0},
    {"ReadDefMainMemEn4", &Setup::ReadDefMainMemEn4, 1, 0},
    {"EraseDefMainMemEn1", &Setup::EraseDefMainMemEn1, 1, 0},
    {"EraseDefMainMemEn2", &Setup::EraseDefMainMemEn2, 1, 0},
    {"EraseDefMainMemEn3", &Setup::EraseDefMainMemEn3, 1, 0},
    {"EraseDefMainMemEn4", &Setup::EraseDefMainMemEn4, 1, 0},
    {"InfoMemoryReadEn", &Setup::InfoMemoryReadEn, 1, 0},
    {"UnblockDebugEn", &Setup::UnblockDebugEn, 1, 0},
    {"VerifyModeIndex", &Setup::VerifyModeIndex, 2, 2},
    {"IEEEAddressOption", &Setup::IEEEAddressOption, 6, 0},
    {"IEEEAddr_Sel", &Setup::IEEEAddr_Sel, 1, 0},
    {"IEEEAddrLSBfirst", &Setup::IEEEAddrLSBfirst, 1, 1},
    {"ManualIEEEAddressOption", &Setup::ManualIEEEAddressOption, 3, 0},
    {"SerializationEnable", &Setup::SerializationEnable, 1, 0},
    {"SNDispFormatIndex", &Setup::SNDispFormatIndex, 7, 0},
    {"SNMemFormatIndex", &Setup::SNMemFormatIndex, 4, 0},
    {"ModelTextEnable", &Setup::ModelTextEnable, 1, 0},
    {"ModelTextSize", &Setup::ModelTextSize, 32, 32},
    {"ModelDataType", &Setup::ModelDataType, 1, 0},
    {"LockSecurityBitsEnable", &Setup::LockSecurityBitsEnable, 1, 0},
    {"LockBitsPage7_0", &Setup::LockBitsPage7_0, 255, 255},
    {"LockBitsPage15_8", &Setup::LockBitsPage15_8, 255, 255},
    {"LockBitsPage23_16", &Setup::LockBitsPage23_16, 255, 255},
    {"LockBitsPage31_24", &Setup::LockBitsPage31_24, 255, 255},
    {"LockBitsPage39_32", &Setup::LockBitsPage39_32, 255, 255},
    {"LockBitsPage47_40", &Setup::LockBitsPage47_40, 255, 255},
    {"LockBitsPage55_48", &Setup::LockBitsPage55_48, 255, 255},
    {"LockBitsPage63_56", &Setup::LockBitsPage63_56, 255, 255},
    {"LockBitsPage71_64", &Setup::LockBitsPage71_64, 255, 255},
    {"LockBitsPage79_72", &Setup::LockBitsPage79_72, 255, 255},
    {"LockBitsPage87_80", &Setup::LockBitsPage87_80, 255, 255},
    {"LockBitsPage95_88", &Setup::LockBitsPage95_88, 255, 255},
    {"LockBitsPage103_96", &Setup::LockBitsPage103_96, 255, 255},
    {"LockBitsPage111_104", &Setup::LockBitsPage111_104, 255, 255},
    {"LockBitsPage119_112", &Setup::LockBitsPage119_112, 255, 255},
    {"LockBitsPage127_120", &Setup::LockBitsPage127_120, 255, 255},
    {"LockBitsFromCodeEnable", &Setup::LockBitsFromCodeEnable, 1, 1},
    {"ApplicationStartEnable", &Setup::ApplicationStartEnable, 3, 0},
    {"SNInfoMode", &Setup::SNInfoMode, 15, 15},
    {"SNExistWarnEn", &Setup::SNExistWarnEn, 1, 1},
    {"RemoveCodefromSNlocationEn", &Setup::RemoveCodefromSNlocationEn, 1, 0},
    {"IEEEInfoMode", &Setup::IEEEInfoMode, 15, 15},
    {"CodeFileReload", &Setup::CodeFileReload, 1, 0},
    {"BankedPlacementCode", &Setup::BankedPlacementCode, 1, 0},
    {"Custom_SN_size", &Setup::Custom_SN_size, 256, 256},
    {"BarCodeReaderEnable", &Setup::BarCodeReaderEnable, 1, 0},
    {"BarCodeAutoStartEnable", &Setup::BarCodeAutoStartEnable, 1, 1},
    {"PostAmbleIndex", &Setup::PostAmbleIndex, 100, 0},
    {"VccIndex", &Setup::VccIndex, 7, 5},
    {"Vcc_in_mV", &Setup::Vcc_in_mV, 3600, 3200},
    {"ReportHistory", &Setup::ReportHistory, 1, 1},
    {"EnableBlankCheck", &Setup::EnableBlankCheck, 1, 1},
    {"TwoMCUEnable", &Setup::TwoMCUEnable, 1, 0},
    {"Reset3stEn", &Setup::Reset3stEn, 1, 1},
    {"ReleaseIOstate", &Setup::ReleaseIOstate, 2, 0},
    {"CS1_Enable", &Setup::CS1_Enable, 3, 0},
    {"CS2_Enable", &Setup::CS2_Enable, 3, 0},
    {"CS3_Enable", &Setup::CS3_Enable, 3, 0},
    {"CS4_Enable", &Setup::CS4_Enable, 3, 0},
    {"CS_type_index", &Setup::CS_type_index, 8, 0},
    {"CS_Init_index", &Setup::CS_Init_index, 2, 0},
    {"CS_Result_index", &Setup::CS_Result_index, 1, 0},
    {"CS_code_overwrite_en", &Setup::CS_code_overwrite_en, 1, 0},
    {nullptr, nullptr, 0, 0},
};

// Works like SetupIntKey, with its own null row at the end. The figures are unsigned, so that a
// bound such as 0xFFFFFFFF can be written, although the members are set as signed 32-bit values.
const SetupHexKeyRow SetupHexKey[] = {
    {"EraseFlashStart1", &Setup::EraseFlashStart1, 0x0, 0x3FFFF, 0x0},
    {"EraseFlashStart2", &Setup::EraseFlashStart2, 0x0, 0x3FFFF, 0x0},
    {"EraseFlashStart3", &Setup::EraseFlashStart3, 0x0, 0x3FFFF, 0x0},
    {"EraseFlashStart4", &Setup::EraseFlashStart4, 0x0, 0x3FFFF, 0x0},
    {"EraseFlashStop1", &Setup::EraseFlashStop1, 0x0, 0x3FFFF, 0x3FFFF},
    {"EraseFlashStop2", &Setup::EraseFlashStop2, 0x0, 0x3FFFF, 0x3FFFF},
    {"EraseFlashStop3", &Setup::EraseFlashStop3, 0x0, 0x3FFFF, 0x3FFFF},
    {"EraseFlashStop4", &Setup::EraseFlashStop4, 0x0, 0x3FFFF, 0x3FFFF},
    {"ReadStartAddr1", &Setup::ReadStartAddr1, 0x0, 0x3FFFF, 0x0},
    {"ReadStartAddr2", &Setup::ReadStartAddr2, 0x0, 0x3FFFF, 0x0},
    {"ReadStartAddr3", &Setup::ReadStartAddr3, 0x0, 0x3FFFF, 0x0},
    {"ReadStartAddr4", &Setup::ReadStartAddr4, 0x0, 0x3FFFF, 0x0},
    {"ReadStopAddr1", &Setup::ReadStopAddr1, 0x0, 0x3FFFF, 0x3FFFF},
    {"ReadStopAddr2", &Setup::ReadStopAddr2, 0x0, 0x3FFFF, 0x3FFFF},
    {"ReadStopAddr3", &Setup::ReadStopAddr3, 0x0, 0x3FFFF, 0x3FFFF},
    {"ReadStopAddr4", &Setup::ReadStopAddr4, 0x0, 0x3FFFF, 0x3FFFF},
    {"RetainStartAddr", &Setup::RetainStartAddr, 0x0, 0x3FFFF, 0x0},
    {"RetainStopAddr", &Setup::RetainStopAddr, 0x0, 0x3FFFF, 0x0},
    {"SNStartAddress", &Setup::SNStartAddress, 0x0, 0x3FFFF, 0x0},
    {"ModelTextStartAddr", &Setup::ModelTextStartAddr, 0x0, 0x3FFFF, 0x0},
    {"Starting_SN", &Setup::Starting_SN, 0x0, 0x5F5E0FF, 0x0},
    {"SN_increment", &Setup::SN_increment, 0x1, 0x3E8, 0x1},
    {"IEEEAddrLocation", &Setup::IEEEAddrLocation, 0x0, 0x3FFFF, 0x0},
    {"XTAL_freq_kHz", &Setup::XTAL_freq_kHz, 0xBB8, 0x5DC0, 0x3994},
    {"CS_Polynominal", &Setup::CS_Polynominal, 0x0, 0xFFFFFFFF, 0x0},
    {"CS1_StartAddress", &Setup::CS1_StartAddress, 0x0, 0x3FFFF, 0x0},
    {"CS1_EndAddress", &Setup::CS1_EndAddress, 0x0, 0x3FFFF, 0x0},
    {"CS1_ResultAddress", &Setup::CS1_ResultAddress, 0x0, 0x3FFFF, 0x0},
    {"CS2_StartAddress", &Setup::CS2_StartAddress, 0x0, 0x3FFFF, 0x0},
    {"CS2_EndAddress", &Setup::CS2_EndAddress, 0x0, 0x3FFFF, 0x0},
    {"CS2_ResultAddress", &Setup::CS2_ResultAddress, 0x0, 0x3FFFF, 0x0},
    {"CS3_StartAddress", &Setup::CS3_StartAddress, 0x0, 0x3FFFF, 0x0},
    {"CS3_EndAddress", &Setup::CS3_EndAddress, 0x0, 0x3FFFF, 0x0},
    {"CS3_ResultAddress", &Setup::CS3_ResultAddress, 0x0, 0x3FFFF, 0x0},
    {"CS4_StartAddress", &Setup::CS4_StartAddress, 0x0, 0x3FFFF, 0x0},
    {"CS4_EndAddress", &Setup::CS4_EndAddress, 0x0, 0x3FFFF, 0x0},
    {"CS4_ResultAddress", &Setup::CS4_ResultAddress, 0x0, 0x3FFFF, 0x0},
    {nullptr, nullptr, 0, 0, 0},
};

namespace {

// Writes just the members that the tables name and leaves the others alone, which is what lets one
// set of tables be laid over another. Limits are not looked at here, so a default must already lie
// within its own row's range.
void Apply_Defaults(const SetupKeyTables& tables, Setup& setup) {
  // A null table counts as empty, so a set may bring integer keys, hex keys or both. A row without
  // a member ends the walk even if more rows follow.
  for (const SetupIntKeyRow* row = tables.intKeys; row != nullptr && row->setting != nullptr;
       ++row) {
    setup.*row->setting = row->defaultValue;
  }
  for (const SetupHexKeyRow* row = tables.hexKeys; row != nullptr && row->setting != nullptr;
       ++row) {
    // The cast keeps the bit pattern: 0x3FFFF stays 262143, while a default above 0x7FFFFFFF would
    // turn negative.
    setup.*row->setting = static_cast<int32_t>(row->defaultValue);
  }
}

}  // namespace

// The returned reference stays good until the program's statics are destroyed, since entries are
// neither removed nor changed once stored. Callers can therefore read it after the lock is
// released.
const Setup& Setup_Defaults(const SetupKeyTables& tables) {
  struct Built {
    SetupKeyTables tables;
    Setup defaults;
  };
  // Being local, these are constructed at the first call, so a static initializer elsewhere may
  // already ask for defaults.
  static std::mutex mutex;
  // Held by pointer because the vector moves its elements when it grows; entries stored by value
  // would leave earlier callers with dangling references.
  static std::vector<std::unique_ptr<Built>> built;
  const std::lock_guard<std::mutex> lock(mutex);
  for (const auto& set : built) {
    // Tables are compared by address, not by content. They must outlive the cache and stay
    // unchanged: an edited table would still get its old defaults, and a new table at a reused
    // address would match the old entry.
    if (set->tables.intKeys == tables.intKeys && set->tables.hexKeys == tables.hexKeys) {
      return set->defaults;
    }
  }
  auto set = std::make_unique<Built>(Built{tables, Setup{}});
  // The common tables go first so that the given ones override them. If a given table sets
  // FlashEraseModeIndex to 2, the member goes from 1 to 2; in the reverse order it would end at 1.
  // When the given tables are the common ones, the second pass just writes the same values again.
  Apply_Defaults({SetupIntKey, SetupHexKey}, set->defaults);
  Apply_Defaults(tables, set->defaults);
  built.push_back(std::move(set));
  // The move has left the local pointer null, so the entry is reached through the vector.
  return built.back()->defaults;
}

// The tables are looked up at every call, so a change of the tables in use shows at the next call
// without clearing the cache.
const Setup& Setup_Defaults() {
  return Setup_Defaults(Setup_Key_Tables());
}

// Replaces the whole structure, so members without a row are reset too and earlier changes to
// g_setup are lost. The mutex guards the cache and not g_setup, so no other thread may use g_setup
// during the copy.
void Setup_Reset_Defaults() {
  g_setup = Setup_Defaults();
}
