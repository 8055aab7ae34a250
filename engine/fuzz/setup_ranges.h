// What every setup reader must leave behind, whatever it read: each keyed
// setting inside its row's range.
#pragma once

#include <cstdint>

#include "engine/setup/setup_keys.h"

namespace fuzz {

inline bool KeyedSettingsInRange() {
  for (const SetupIntKeyRow* row = SetupIntKey; row->setting != nullptr; ++row) {
    if (row->setting == &Vcc_in_mV) continue;  // also set from VccIndex
    if (*row->setting < 0 || *row->setting > row->maximum) return false;
  }
  for (const SetupHexKeyRow* row = SetupHexKey; row->setting != nullptr; ++row) {
    const uint32_t v = static_cast<uint32_t>(*row->setting);
    if (v < row->minimum || v > row->maximum) return false;
  }
  return true;
}

}  // namespace fuzz
