/*
 * Holds the table of supported chips and answers three questions about it by record index: which
 * record a name selects, which one a chip ID selects, and what a field of a record contains.
 * Hil_Identify asks by name first and turns to the chip ID when that record does not fit. Row
 * order is part of the behaviour, because the name search takes the first match and the ID search
 * the last of equal size. Both searches start at record 1, while the field look-up also accepts
 * record 0.
 */
#include "debuglib/hil_devices.h"

#include <cctype>
#include <cstring>

// clang-format off
const HilDeviceRecord g_hilDeviceTable[kHilDeviceCount + 1] = {
    // name          fam start size     RAM@    RAM     word page   lock   bp bank chip  match name
    {"CC1010",       2, 0, 0x8000,  0x0,    0x800,  1, 0x80,  0x200, 4, 0, 0x95, "CC1010"},
    {"CC1110F8",     1, 0, 0x2000,  0xF000, 0x400,  2, 0x400, 0x200, 4, 0, 0x01, "CC1110F8"},
    {"CC1110F16",    1, 0, 0x4000,  0xF000, 0x800,  2, 0x400, 0x200, 4, 0, 0x01, "CC1110F16"},
    {"CC1110F32",    1, 0, 0x8000,  0xF000, 0x1000, 2, 0x400, 0x200, 4, 0, 0x01, "CC1110F32"},
    {"CC2430F32",    1, 0, 0x8000,  0xF000, 0x1000, 4, 0x800, 0x800, 4, 0, 0x85, "CC2430F32"},
    {"CC2430F64",    1, 0, 0x10000, 0xF000, 0x1000, 4, 0x800, 0x800, 4, 0, 0x85, "CC2430F64"},
    {"CC2430F128",   1, 0, 0x20000, 0xE000, 0x2000, 4, 0x800, 0x800, 4, 0, 0x85, "CC2430F128"},
    {"CC2431F32",    1, 0, 0x8000,  0xF000, 0x1000, 4, 0x800, 0x800, 4, 0, 0x89, "CC2431F32"},
    {"CC2431F64",    1, 0, 0x10000, 0xF000, 0x1000, 4, 0x800, 0x800, 4, 0, 0x89, "CC2431F64"},
    {"CC2431F128",   1, 0, 0x20000, 0xE000, 0x2000, 4, 0x800, 0x800, 4, 0, 0x89, "CC2431F128"},
    {"CC2510F8",     1, 0, 0x2000,  0xF000, 0x400,  2, 0x400, 0x200, 4, 0, 0x81, "CC2510F8"},
    {"CC2510F16",    1, 0, 0x4000,  0xF000, 0x800,  2, 0x400, 0x200, 4, 0, 0x81, "CC2510F16"},
    {"CC2510F32",    1, 0, 0x8000,  0xF000, 0x1000, 2, 0x400, 0x200, 4, 0, 0x81, "CC2510F32"},
    {"CC2511F8",     1, 0, 0x2000,  0xF000, 0x400,  2, 0x400, 0x200, 4, 0, 0x91, "CC2511F8"},
    {"CC2511F16",    1, 0, 0x4000,  0xF000, 0x800,  2, 0x400, 0x200, 4, 0, 0x91, "CC2511F16"},
    {"CC2511F32",    1, 0, 0x8000,  0xF000, 0x1000, 2, 0x400, 0x200, 4, 0, 0x91, "CC2511F32"},
    {"CC1111F8",     1, 0, 0x2000,  0xF000, 0x400,  2, 0x400, 0x200, 4, 0, 0x11, "CC1111F8"},
    {"CC1111F16",    1, 0, 0x4000,  0xF000, 0x800,  2, 0x400, 0x200, 4, 0, 0x11, "CC1111F16"},
    {"CC1111F32",    1, 0, 0x8000,  0xF000, 0x1000, 2, 0x400, 0x200, 4, 0, 0x11, "CC1111F32"},
    {"RC11xx-8kB",   1, 0, 0x2000,  0xF000, 0x400,  2, 0x400, 0x200, 4, 0, 0x01, "CC1110F8"},
    {"RC11xx-16kB",  1, 0, 0x4000,  0xF000, 0x800,  2, 0x400, 0x200, 4, 0, 0x01, "CC1110F16"},
    {"RC11xx-32kB",  1, 0, 0x8000,  0xF000, 0x1000, 2, 0x400, 0x200, 4, 0, 0x01, "CC1110F32"},
    {"RC2300",       1, 0, 0x20000, 0xE000, 0x2000, 4, 0x800, 0x800, 4, 0, 0x85, "CC2430F128"},
    {"CC2530F32",    1, 0, 0x8000,  0x8000, 0x2000, 4, 0x800, 0x800, 4, 1, 0xA5, "CC2530F32"},
    {"CC2530F64",    1, 0, 0x10000, 0x8000, 0x2000, 4, 0x800, 0x800, 4, 1, 0xA5, "CC2530F64"},
    {"CC2530F128",   1, 0, 0x20000, 0x8000, 0x2000, 4, 0x800, 0x800, 4, 1, 0xA5, "CC2530F128"},
    {"CC2530F256",   1, 0, 0x40000, 0x8000, 0x2000, 4, 0x800, 0x800, 4, 1, 0xA5, "CC2530F256"},
    {"CC2531F256",   1, 0, 0x40000, 0x8000, 0x2000, 4, 0x800, 0x800, 4, 1, 0xB5, "CC2531F256"},
    {"CC2533F32",    1, 0, 0x8000,  0x8000, 0x1000, 4, 0x400, 0x400, 4, 1, 0x95, "CC2533F32"},
    {"CC2533F64",    1, 0, 0x10000, 0x8000, 0x1000, 4, 0x400, 0x400, 4, 1, 0x95, "CC2533F64"},
    {"CC2533F96",    1, 0, 0x18000, 0x8000, 0x1800, 4, 0x400, 0x400, 4, 1, 0x95, "CC2533F96"},
    {"CC2540F256",   1, 0, 0x40000, 0x8000, 0x2000, 4, 0x800, 0x800, 4, 1, 0x8D, "CC2540F256"},
    {"CC2540F128",   1, 0, 0x20000, 0x8000, 0x2000, 4, 0x800, 0x800, 4, 1, 0x8D, "CC2540F128"},
    {"",             0, 0, 0,       0,      0,      0, 0,     0,     0, 0, 0x00, ""},
};
// clang-format on

namespace {

// The terminator of a short text differs from the prefix character, so the loop stops before
// reading past it. An empty prefix fits any text, so the end record with its empty name must stay
// outside the search. The casts keep negative char values away from toupper, where they are
// undefined.
bool BeginsWith(const char* text, const char* prefix) {
  for (size_t i = 0; prefix[i] != 0; ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(prefix[i])))
      return false;  // also at the end of text
  }
  return true;
}

}  // namespace

// The record's name must begin the caller's text, not the reverse: "cc2530f256 board" selects
// CC2530F256, but "CC2530" is shorter than the names it resembles and falls back to record 1. A
// null name counts as empty and gives 0. A new record whose name extends an existing one has to
// stand before it, or the shorter name wins.
int Hil_Select_By_Name(const char* name) {
  char given[17] = {};
  if (name != nullptr) std::strncpy(given, name, 16);
  int selected = std::strlen(given) >= 4 ? 1 : kHilNoDevice;
  for (int i = 1; i < kHilDeviceCount; ++i) {
    if (BeginsWith(given, g_hilDeviceTable[i].name)) return i;
  }
  return selected;
}

int Hil_Find_By_Chip(uint8_t chipId) {
  int found = -1;
  uint32_t best = 0;
  // Starting at 1 matters for ID 0x95, which record 0 shares with the CC2533 records.
  for (int i = 1; i < kHilDeviceCount; ++i) {
    const HilDeviceRecord& r = g_hilDeviceTable[i];
    if (r.chipId != chipId || r.flashSize < 256) continue;
    // For ID 0x85 both CC2430F128 and RC2300 have 0x20000 bytes, and the later RC2300 wins; its
    // match name still reports CC2430F128. For 0x8D the order does not matter, as CC2540F256 is
    // larger than the CC2540F128 after it.
    if (found < 0 || r.flashSize >= best) {
      found = i;
      best = r.flashSize;
    }
  }
  return found;
}

int Hil_Device_Field(int index, int field) {
  if (index < 0 || index >= kHilDeviceCount) return -1;
  const HilDeviceRecord& r = g_hilDeviceTable[index];
  // Fields 0 to 19 are the name, one character per call, with 0 after its end. The cast keeps a
  // character from coming back negative and being taken for the -1 of a bad index or field.
  if (field >= 0 && field < 20) {
    if (r.flashSize < 11) return 0;
    return static_cast<unsigned char>(field < static_cast<int>(sizeof r.name) ? r.name[field] : 0);
  }
  switch (field) {
    case 20:
      return static_cast<int>(r.flashStart);
    case 21:
      // The last flash address, not the one after it: 0x3FFFF for a size of 0x40000 from 0.
      return static_cast<int>(r.flashStart + r.flashSize - 1);
    case 22:
      return static_cast<int>(r.pageSize);
    case 23:
      return r.chipId;
    case 24:
      return static_cast<int>(r.breakpoints);
    case 25:
      return static_cast<int>(r.ramSize);
    default:
      return -1;
  }
}
