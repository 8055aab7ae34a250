// Shared by the session tests that run the sdcc-compiled test program
// (session.c): the symbol addresses from its map file and the values the
// program computes from its inputs.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "debuglib/tests/program/session_inputs.h"

namespace programtest {

// Symbol addresses from the linker's map file ("C:   0000009F  _checkpoint").
inline std::map<std::string, int> ReadMap(const std::string& path) {
  std::map<std::string, int> symbols;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    for (size_t i = 1; i < w.size(); ++i) {
      if (w[i].size() > 1 && w[i][0] == '_' && w[i - 1].size() == 8 &&
          w[i - 1].find_first_not_of("0123456789ABCDEF") == std::string::npos) {
        symbols.emplace(w[i], std::stoi(w[i - 1], nullptr, 16));
      }
    }
  }
  return symbols;
}

// What the program computes, from the same inputs.
struct Expected {
  uint16_t crc = 0xFFFF;
  uint8_t array[SESSION_ARRAY_SIZE] = {};
  uint8_t sfr = 0;
  Expected() {
    const uint8_t table[SESSION_TABLE_SIZE] = SESSION_TABLE;
    for (uint8_t b : table) {
      crc ^= static_cast<uint16_t>(b << 8);
      for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                             : static_cast<uint16_t>(crc << 1);
    }
    for (int i = 0; i < SESSION_ARRAY_SIZE; ++i)
      array[i] = static_cast<uint8_t>((i * 7 + 3) ^ (crc & 0xFF));
    sfr = static_cast<uint8_t>((crc >> 8) ^ 0x5A);
  }
};

}  // namespace programtest
