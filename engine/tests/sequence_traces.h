// The link traffic of whole procedures against golden files: a run records
// every transfer out and reply in (and the results and simulated time it
// notes), scenario by scenario, and compares each scenario's record with
// its section of the golden file. With YQD_WRITE_GOLDEN set the golden
// file is written from the run instead.
//
// A golden file holds one section a scenario: a line "== <scenario>", then
// one line a 64-byte packet, ">" out or "<" in and its bytes in hex (a run
// of four or more equal bytes written "XX*<count>"), and "# " lines with
// what the scenario noted.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/link/link_trace.h"
#include "protocol/link.h"

namespace seqtrace {

// The image byte that the faulty gang target's stuck bit spoils (bit 0 held
// at 0): the images have it at 1.
inline constexpr int32_t kStuckAt = 0x121;

// The small debug-interface image: 0x180 bytes in page 0 and 0x80 in
// page 2, random from a fixed seed.
inline void LoadSmallImage() {
  std::mt19937 random(38);
  for (const auto& [start, size] : {std::pair{0x100, 0x180}, std::pair{0x1000, 0x80}}) {
    for (int32_t a = start; a < start + size; ++a) {
      Code_Image_Put(g_code.image, a, static_cast<uint8_t>(random()));
    }
  }
  g_code.image.data[kStuckAt] |= 0x01;
  g_code.loaded = 1;
}

// One transfer as golden-file lines, one a packet: the direction, then
// the bytes in hex, a run of four or more equal bytes written "XX*<count>".
inline std::string TransferLines(const char* direction, const uint8_t* data, size_t length) {
  std::string out;
  char hex[16];
  for (size_t at = 0; at < length; at += protocol::kPacketSize) {
    const size_t end = std::min(length, at + protocol::kPacketSize);
    out += direction;
    bool literal = false;  // within a run of literal bytes
    for (size_t i = at; i < end;) {
      size_t same = i + 1;
      while (same < end && data[same] == data[i]) ++same;
      if (same - i >= 4) {
        std::snprintf(hex, sizeof hex, " %02X*%zu", data[i], same - i);
        out += hex;
        literal = false;
        i = same;
        continue;
      }
      std::snprintf(hex, sizeof hex, literal ? "%02X" : " %02X", data[i]);
      out += hex;
      literal = true;
      ++i;
    }
    out += "\n";
  }
  return out;
}

// One scenario's section: the link's traffic from Record() on, the results
// the scenario notes, and at the end the simulated time since Record().
class Scenario {
 public:
  explicit Scenario(std::function<uint64_t()> nowUs) : nowUs_(std::move(nowUs)) {
    previous_ = Link_Set_Trace_Hook(&Hook);
  }
  ~Scenario() {
    Link_Set_Trace_Hook(previous_);
    sink_ = nullptr;
  }
  Scenario(const Scenario&) = delete;
  Scenario& operator=(const Scenario&) = delete;

  void Record() {
    sink_ = &text_;
    startUs_ = nowUs_();
  }
  void Note(const std::string& what, int64_t value) {
    text_ += "# " + what + " = " + std::to_string(value) + "\n";
  }
  void NoteHex(const std::string& what, uint64_t value) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "0x%016llX", static_cast<unsigned long long>(value));
    text_ += "# " + what + " = " + hex + "\n";
  }
  void NoteLine(const std::string& line) { text_ += "# " + line + "\n"; }
  // Stops recording; the section's text.
  std::string End() {
    sink_ = nullptr;
    text_ += "# simulated us = " + std::to_string(nowUs_() - startUs_) + "\n";
    return text_;
  }

 private:
  static void Hook(const char* direction, const uint8_t* data, size_t length) {
    if (sink_) *sink_ += TransferLines(direction, data, length);
  }
  static inline std::string* sink_ = nullptr;
  LinkTraceHook previous_ = nullptr;
  std::function<uint64_t()> nowUs_;
  std::string text_;
  uint64_t startUs_ = 0;
};

struct Section {
  std::string scenario;
  std::string text;
};

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The golden file `path` (from the top of the source tree) against the
// sections of a run: written when YQD_WRITE_GOLDEN is set, else each
// section that differs fails with its scenario and first differing line.
inline void ExpectGolden(const std::string& path, const std::vector<Section>& sections) {
  const std::filesystem::path file = std::filesystem::path(YQD_SOURCE_DIR) / path;
  if (std::getenv("YQD_WRITE_GOLDEN")) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    for (const Section& s : sections) out << "== " << s.scenario << "\n" << s.text;
    return;
  }
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << "no golden file " << path << " (YQD_WRITE_GOLDEN=1 writes it)";
  std::map<std::string, std::string> golden;
  std::string* current = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("== ", 0) == 0) {
      current = &golden[line.substr(3)];
    } else if (current) {
      *current += line + "\n";
    }
  }
  for (const Section& s : sections) {
    const auto found = golden.find(s.scenario);
    if (found == golden.end()) {
      ADD_FAILURE() << path << ": scenario \"" << s.scenario << "\" is not in the golden file";
      continue;
    }
    const std::vector<std::string> want = Lines(found->second);
    const std::vector<std::string> got = Lines(s.text);
    for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
      const std::string w = i < want.size() ? want[i] : "(end)";
      const std::string g = i < got.size() ? got[i] : "(end)";
      if (w != g) {
        ADD_FAILURE() << path << ", scenario \"" << s.scenario << "\", line " << i + 1
                      << " of its section differs:\n  golden: " << w << "\n  now:    " << g;
        break;
      }
    }
    golden.erase(found);
  }
  for (const auto& [scenario, text] : golden)
    ADD_FAILURE() << path << ": the run has no scenario \"" << scenario << "\"";
}

}  // namespace seqtrace
