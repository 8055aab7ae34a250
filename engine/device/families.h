// The family numbers that the device table gives each record: which row of
// the family table reaches a target of that record.
#pragma once

#include <cstdint>

enum TargetFamilyNumber : int32_t {
  kFamilyNone = 0,   // a record without a family is reached as kFamilyDebug
  kFamilyDebug = 1,  // CC debug interface
  kFamilySpi = 2,    // CC1010 over SPI
  kFamilyBoot = 3,   // CC85xx boot-command master and slave pair
};

// Family numbers that a row of the family table may take (0 included).
inline constexpr int32_t kFamilySlots = 8;
