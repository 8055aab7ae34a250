// What every setup reader must leave behind, whatever it read: each keyed
// setting inside its row's range, and VccIndex naming the supply level of
// Vcc_in_mV; and a snapshot of the settings, for readers whose failed
// load must change nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/setup/setup_keys.h"
#include "engine/setup/setup_line.h"

namespace fuzz {

inline bool KeyedSettingsInRange() {
  for (const SetupIntKeyRow* row = SetupIntKey; row->setting != nullptr; ++row) {
    if (g_setup.*row->setting < 0 || g_setup.*row->setting > row->maximum) return false;
  }
  for (const SetupHexKeyRow* row = SetupHexKey; row->setting != nullptr; ++row) {
    const uint32_t v = static_cast<uint32_t>(g_setup.*row->setting);
    if (v < row->minimum || v > row->maximum) return false;
  }
  return g_setup.VccIndex == Setup_Vcc_Index(g_setup.Vcc_in_mV);
}

// Every keyed setting's value, in table order, into `out` (kept by the
// caller, so that a snapshot costs no allocation once it has its room).
inline void KeyedSettings(std::vector<int32_t>& out) {
  out.clear();
  for (const SetupIntKeyRow* row = SetupIntKey; row->setting != nullptr; ++row) {
    out.push_back(g_setup.*row->setting);
  }
  for (const SetupHexKeyRow* row = SetupHexKey; row->setting != nullptr; ++row) {
    out.push_back(g_setup.*row->setting);
  }
}

}  // namespace fuzz
