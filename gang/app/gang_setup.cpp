/*
 * Derives the gang's setup key tables from the single-target ones by copying their rows, dropping,
 * changing or inserting a few by name. The copies are made once during static initialization, and
 * Gang_Key_Tables hands out pointers to them. The remaining functions translate between the
 * per-target enable flags and a bit mask.
 */
#include "gang/app/gang_setup.h"

#include <array>
#include <string_view>

#include "engine/device/families.h"
#include "gang/engine/gang_state.h"

namespace gang {

namespace {

// The single-target rows in their order, with the gang's rows added after
// the rows they follow, FlashEraseModeIndex reaching 5 and TwoMCUEnable
// left out.
std::array<SetupIntKeyRow, kGangIntKeyRows + 1> Build_Int_Keys() {
  std::array<SetupIntKeyRow, kGangIntKeyRows + 1> rows{};
  size_t n = 0;
  auto add = [&](const SetupIntKeyRow& row) {
    // Rows beyond the count are dropped, which keeps the last slot free for the end row. A row
    // added to SetupIntKey therefore needs kGangIntKeyRows raised as well.
    if (n < kGangIntKeyRows) rows[n++] = row;
  };
  for (const SetupIntKeyRow* row = SetupIntKey; row->setting != nullptr; ++row) {
    const std::string_view name = row->name;
    if (name == "TwoMCUEnable") continue;
    SetupIntKeyRow copy = *row;
    if (name == "FlashEraseModeIndex") copy.maximum = 5;
    add(copy);
    // The gang's rows go in after their neighbour was copied, so table order follows the order of
    // these calls.
    if (name == "ResetIdleTime") add({"VccSettleTime", &Setup::VccSettleTime, 5000, 0});
    if (name == "CodeFileReload") add({"SNFileReloadEn", &Setup::SNFileReloadEn, 1, 0});
    if (name == "Vcc_in_mV") add({"TargetsEnableMask", &Setup::TargetsEnableMask, 63, 63});
  }
  // The null setting ends the table; the loop above stops at the same mark in its source.
  rows[n] = {nullptr, nullptr, 0, 0};
  return rows;
}

std::array<SetupHexKeyRow, kGangHexKeyRows + 1> Build_Hex_Keys() {
  std::array<SetupHexKeyRow, kGangHexKeyRows + 1> rows{};
  size_t n = 0;
  for (const SetupHexKeyRow* row = SetupHexKey; row->setting != nullptr; ++row) {
    if (std::string_view(row->name) == "XTAL_freq_kHz") continue;
    if (n < kGangHexKeyRows) rows[n++] = *row;
  }
  rows[n] = {nullptr, nullptr, 0, 0, 0};
  return rows;
}

// The source tables must hold their rows before this runs, since nothing rebuilds the copies
// later.
const std::array<SetupIntKeyRow, kGangIntKeyRows + 1> kIntKeys = Build_Int_Keys();
const std::array<SetupHexKeyRow, kGangHexKeyRows + 1> kHexKeys = Build_Hex_Keys();

}  // namespace

SetupKeyTables Gang_Key_Tables() {
  return {kIntKeys.data(), kHexKeys.data()};
}

const DeviceRecord kGangRecord0 = {.name = ".---.",
                                   .family = kFamilyDebug,
                                   .flashStart = 0,
                                   .flashSize = 8192,
                                   .ramStart = 0xF000,
                                   .ramSize = 1024,
                                   .infoAddr = 0,
                                   .infoSize = 0,
                                   .ieeeOffset = 0,
                                   .ieeeSize = 0,
                                   .flashWordSize = 2,
                                   .pageSize = 512,
                                   .lockUnit = 512,
                                   .reserved = 2,
                                   .newGeneration = 0,
                                   .chipId = 0,
                                   .matchName = ""};

// Targets 0 and 2 enabled give 1 | 4 = 5, and all six give 63. A flag counts when it is exactly 1.
int32_t Gang_Enable_Mask_From_Flags() {
  int32_t mask = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (g_gangState.enable[t] == 1) mask |= 1 << t;
  }
  return mask;
}

void Gang_Enable_Flags_From_Mask() {
  Gang_State_Take_Enable_Mask();
}

}  // namespace gang
