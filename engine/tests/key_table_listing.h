// An edition's setup key tables as text, one row a line in table order:
// the key's name, its range and its default. The tests of each edition
// compare the listing with one checked in under its tests/golden/keys, so a row that moves, goes,
// or changes its range or default shows.
#pragma once

#include <cstdio>
#include <string>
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

// The listings of `editions` (name and tables) against the golden file
// `path` (from the top of the source tree); YQD_WRITE_GOLDEN=1 writes it.
inline void ExpectListing(const std::string& path,
                          const std::vector<std::pair<std::string, SetupKeyTables>>& editions) {
  std::vector<seqtrace::Section> sections;
  for (const auto& [name, tables] : editions) sections.push_back({name, Listing(tables)});
  seqtrace::ExpectGolden(path, sections);
}

}  // namespace keylisting
