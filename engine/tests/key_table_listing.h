// An edition's setup key tables as text, one row a line in table order:
// the key's name, its range and its default; and (StoresListing,
// DefaultsListing) the setting each row stores into and the settings a
// reset to the defaults leaves. The tests of each edition
// compare the listing with one checked in under its tests/golden/keys, so a row that moves, goes,
// or changes its range or default shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/setup/setup_line.h"
#include "engine/tests/sequence_traces.h"

namespace keylisting {

inline std::string Listing(const SetupKeyTables& tables) {
  std::string text;
  char line[160];
  for (const SetupIntKeyRow* row = tables.intKeys; row->setting != nullptr; ++row) {
    std::snprintf(line, sizeof line, "int %s 0..%d default %d\n", row->name,
                  static_cast<int>(row->maximum), static_cast<int>(row->defaultValue));
    text += line;
  }
  for (const SetupHexKeyRow* row = tables.hexKeys; row->setting != nullptr; ++row) {
    std::snprintf(line, sizeof line, "hex %s 0x%X..0x%X default 0x%X\n", row->name,
                  static_cast<unsigned>(row->minimum), static_cast<unsigned>(row->maximum),
                  static_cast<unsigned>(row->defaultValue));
    text += line;
  }
  return text;
}

// The settings a row's line changes, over a setup whose every byte is
// 0xA5: each changed 32-bit setting as its offset in the setup and the
// value it took. The row is given its maximum, alone in a table of its
// own (no other row's name can take the line).
template <typename Row>
std::vector<std::pair<size_t, int32_t>> Stores(const Row& row) {
  const Setup kept = g_setup;
  std::memset(static_cast<void*>(&g_setup), 0xA5, sizeof g_setup);
  const Setup before = g_setup;
  const Row rows[2] = {row, {}};
  SetupKeyTables table;
  char line[160];
  if constexpr (std::is_same_v<Row, SetupIntKeyRow>) {
    table.intKeys = rows;
    std::snprintf(line, sizeof line, "%s %d", row.name, static_cast<int>(row.maximum));
  } else {
    table.hexKeys = rows;
    std::snprintf(line, sizeof line, "%s 0x%X", row.name, static_cast<unsigned>(row.maximum));
  }
  Setup_Parse_Key_Line(line, table);
  std::vector<std::pair<size_t, int32_t>> changed;
  for (size_t at = 0; at + sizeof(int32_t) <= sizeof(Setup); at += sizeof(int32_t)) {
    int32_t was = 0;
    int32_t now = 0;
    std::memcpy(&was, reinterpret_cast<const char*>(&before) + at, sizeof was);
    std::memcpy(&now, reinterpret_cast<const char*>(&g_setup) + at, sizeof now);
    if (was != now) changed.emplace_back(at, now);
  }
  g_setup = kept;
  return changed;
}

// The settings of the setup by offset, named by the single-target rows
// that store into them, and the gang's two settings no such row keeps.
inline std::map<size_t, std::string> SettingNames() {
  std::map<size_t, std::string> names;
  auto name = [&names](const auto& row, int32_t maximum) {
    for (const auto& [at, value] : Stores(row)) {
      if (value == maximum) names[at] = row.name;
    }
  };
  for (const SetupIntKeyRow* row = SetupIntKey; row->setting != nullptr; ++row) {
    name(*row, row->maximum);
  }
  for (const SetupHexKeyRow* row = SetupHexKey; row->setting != nullptr; ++row) {
    name(*row, static_cast<int32_t>(row->maximum));
  }
  auto offset = [](const int32_t& setting) {
    return static_cast<size_t>(reinterpret_cast<const char*>(&setting) -
                               reinterpret_cast<const char*>(&g_setup));
  };
  names[offset(g_setup.TargetsEnableMask)] = "TargetsEnableMask";
  names[offset(g_setup.VccSettleTime)] = "VccSettleTime";
  return names;
}

// Per row of `tables`, in order: the setting its line stores into, then
// any other setting the line changes ("VccIndex -> VccIndex Vcc_in_mV").
// A setting no single-target row keeps (an edition's own key) is "(own)".
inline std::string StoresListing(const SetupKeyTables& tables) {
  const std::map<size_t, std::string> names = SettingNames();
  std::string text;
  auto list = [&](const char* kind, const auto& row, int32_t maximum) {
    std::string first = "(own)";
    std::string others;
    for (const auto& [at, value] : Stores(row)) {
      const auto found = names.find(at);
      const std::string name = found == names.end() ? "(own)" : found->second;
      if (value == maximum && first == "(own)") {
        first = name;
      } else {
        others += " " + name;
      }
    }
    text += std::string(kind) + " " + row.name + " -> " + first + others + "\n";
  };
  for (const SetupIntKeyRow* row = tables.intKeys; row->setting != nullptr; ++row) {
    list("int", *row, row->maximum);
  }
  for (const SetupHexKeyRow* row = tables.hexKeys; row->setting != nullptr; ++row) {
    list("hex", *row, static_cast<int32_t>(row->maximum));
  }
  return text;
}

// The key settings after Setup_Reset_Defaults with `tables` in use, as
// their key lines write them: the single-target tables' and `tables'`.
inline std::string DefaultsListing(const SetupKeyTables& tables) {
  const Setup kept = g_setup;
  const SetupKeyTables installed = Setup_Key_Tables();
  std::memset(static_cast<void*>(&g_setup), 0xA5, sizeof g_setup);
  Setup_Set_Key_Tables(tables);
  Setup_Reset_Defaults();
  std::string text;
  const auto sink = [&text](const std::string& line) { text += line + "\n"; };
  Setup_Write_Key_Table({SetupIntKey, SetupHexKey}, sink);
  text += "--\n";
  Setup_Write_Key_Table(tables, sink);
  Setup_Set_Key_Tables(installed);
  g_setup = kept;
  return text;
}

// The listings of `editions` (name and tables) against the golden file
// `path` (from the top of the source tree); YQD_WRITE_GOLDEN=1 writes it.
inline void ExpectListing(const std::string& path,
                          const std::vector<std::pair<std::string, SetupKeyTables>>& editions) {
  std::vector<seqtrace::Section> sections;
  for (const auto& [name, tables] : editions) sections.push_back({name, Listing(tables)});
  seqtrace::ExpectGolden(path, sections);
}

// The stores and defaults listings of `editions` against the golden file
// `path`: a section "<name> stores" and "<name> defaults" an edition.
inline void ExpectStores(const std::string& path,
                         const std::vector<std::pair<std::string, SetupKeyTables>>& editions) {
  std::vector<seqtrace::Section> sections;
  for (const auto& [name, tables] : editions) {
    sections.push_back({name + " stores", StoresListing(tables)});
    sections.push_back({name + " defaults", DefaultsListing(tables)});
  }
  seqtrace::ExpectGolden(path, sections);
}

}  // namespace keylisting
