/*
 * Turns bench text into a BenchDescription line by line; no adapter or chip is made here.
 * ReadBenchText cuts off comments, splits a line into a keyword and its pairs, checks the keys
 * against the keyword's row in kBenchKeywords and passes the line to that row's handler. The
 * handlers check values and add to the description, so line order matters: a target line joins the
 * adapter pushed last. The first failure ends the reading, and its message gets the line number in
 * front.
 */
#include "sim/bench/bench_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "sim/adapter/adapter_identity.h"
#include "sim/adapter/personality.h"
#include "sim/ports/gang_port.h"

namespace sim {

namespace {

// Further keys of an adapter line, one row each; their values are kept in
// AdapterConfig::options for the adapter's parts.
struct AdapterOption {
  const char* key;
  const char* meaning;
};
const AdapterOption kAdapterOptions[] = {
    {"name", "a label for reports"},
    {"aux", "1: an older adapter with the auxiliary measurement channel"},
    {"vtarget", "the target's own supply in mV"},
    {"load", "the target's load on the supply in ohms"},
    {"vmax", "a weak supply: the most it reaches in mV"},
    {"short", "1: the target's supply line is shorted"},
    {"switch", "neveron or neveroff: the supply switch is stuck open or closed"},
    {"vdelta", "the supply's level is off by this many mV (signed)"},
};

// The line is gathered in a local config and pushed only after the last check, so a refused line
// adds no adapter.
bool AdapterLine(BenchDescription& bench, const BenchLine& line, std::string* error) {
  AdapterConfig config;
  long serial = 0, type = 0, hw = 0, pid = 0, version = 0;
  if (!line.Has("serial")) {
    *error = "an adapter needs a serial number";
    return false;
  }
  if (!line.Int("serial", 0, &serial, error) || !line.Int("type", config.type, &type, error) ||
      !line.Int("hw", 0, &hw, error) || !line.Int("pid", 0, &pid, error) ||
      !line.Int("version", config.version, &version, error)) {
    return false;
  }
  // The range is checked while the value is still a long, before it is narrowed to int below.
  if (serial < 20000001 || serial > 20999999) {
    *error = "serial number out of range: " + std::to_string(serial);
    return false;
  }
  if (!FindPersonality(static_cast<int>(type))) {
    *error = "unknown adapter type " + std::to_string(type);
    return false;
  }
  if (hw != 0 && hw != 1 && hw != 2 && hw != 17 && hw != 21) {
    *error = "unknown hardware version " + std::to_string(hw);
    return false;
  }
  config.serial = static_cast<int>(serial);
  config.type = static_cast<int>(type);
  config.hwVersion = static_cast<int>(hw);
  // Only the low 16 bits are kept: pid=0x12345 becomes 0x2345.
  config.productId = static_cast<int>(pid & 0xFFFF);
  config.version = static_cast<int>(version & 0xFFFF);
  config.firmware = line.Text("firmware", "current");
  if (config.firmware != "current" && config.firmware != "old" && config.firmware != "none" &&
      config.firmware != "gang") {
    *error = "firmware state must be current, old, none or gang";
    return false;
  }
  if (config.firmware == "gang" && !IsGangType(config.type)) {
    *error = "the gang firmware runs on adapter types 3 and 5 to 8";
    return false;
  }
  // Only keys that the line carries get an entry, so an absent key stays distinct from an empty
  // value.
  for (const AdapterOption& option : kAdapterOptions) {
    if (line.Has(option.key)) config.options[option.key] = line.Text(option.key, "");
  }
  const auto fault = config.options.find("switch");
  if (fault != config.options.end() && fault->second != "neveron" && fault->second != "neveroff") {
    *error = "switch must be neveron or neveroff";
    return false;
  }
  if (!AdapterIdentity::SerialFits(config.type, config.serial)) {
    *error = "serial number " + std::to_string(serial) + " does not fit an adapter of type " +
             std::to_string(type);
    return false;
  }
  for (const AdapterDescription& other : bench.adapters) {
    if (other.config.serial == config.serial) {
      *error = "two adapters with serial number " + std::to_string(serial);
      return false;
    }
  }
  bench.adapters.push_back({config, {}, {}});
  return true;
}

bool TimingLine(BenchDescription& bench, const BenchLine& line, std::string* error) {
  if (!timing::ParseModel(line.Text("model", ""), &bench.model)) {
    *error = "timing model must be realistic or optimistic";
    return false;
  }
  return true;
}

// One row per keyword of the bench file.
const BenchKeyword kBenchKeywords[] = {
    {"adapter", &AdapterLine, "serial type hw firmware pid version"},
    {"timing", &TimingLine, "model"},
    {"target", &ReadTargetLine, nullptr},  // keys by chip kind (bench_target.cpp)
};

// Whole words are compared, so "ver" does not pass for "version". For adapter lines the rows of
// kAdapterOptions count too, so a new row there is accepted without touching kBenchKeywords.
bool KeyAllowed(const BenchKeyword& row, const std::string& key) {
  if (!row.keys) return true;  // the handler checks them
  std::istringstream keys(row.keys);
  for (std::string k; keys >> k;) {
    if (k == key) return true;
  }
  if (row.handler == &AdapterLine) {
    for (const AdapterOption& option : kAdapterOptions) {
      if (key == option.key) return true;
    }
  }
  return false;
}

}  // namespace

bool BenchLine::Int(const std::string& key, long fallback, long* out, std::string* error) const {
  const auto it = values.find(key);
  if (it == values.end()) {
    *out = fallback;
    return true;
  }
  const std::string& text = it->second;
  // "0x1F" skips two characters and is read in base 16 as 31; "010" is read in base 10 as ten, not
  // as octal.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  char* end = nullptr;
  // strtol leaves errno alone on success, so an old error would otherwise look like an overflow of
  // this value.
  errno = 0;
  const long value = std::strtol(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  // Refuses an empty value, an overflow, trailing characters as in "12k", and text without digits.
  if (text.empty() || errno != 0 || *end != '\0' || end == text.c_str() + (hex ? 2 : 0)) {
    *error = key + " is not a number: " + text;
    return false;
  }
  *out = value;
  return true;
}

std::string BenchLine::Text(const std::string& key, const std::string& fallback) const {
  const auto it = values.find(key);
  return it == values.end() ? fallback : it->second;
}

bool ReadBenchText(std::string_view text, const std::string& folder, BenchDescription* bench,
                   std::string* error) {
  *bench = BenchDescription();
  // Set before any line is read, because the target handler resolves file names against it.
  bench->folder = folder;
  std::istringstream in{std::string(text)};
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    const size_t hash = raw.find('#');
    if (hash != std::string::npos) raw.resize(hash);
    std::istringstream words(raw);
    BenchLine line;
    line.number = number;
    // Blank and comment-only lines are skipped after being counted, so reported numbers match the
    // file.
    if (!(words >> line.keyword)) continue;
    std::string failure;
    const BenchKeyword* row = nullptr;
    for (const BenchKeyword& k : kBenchKeywords) {
      if (line.keyword == k.keyword) row = &k;
    }
    if (!row) failure = "unknown keyword " + line.keyword;
    std::string pair;
    while (failure.empty() && words >> pair) {
      // The first '=' splits the pair, so name=a=b gives the value "a=b".
      const size_t eq = pair.find('=');
      if (eq == std::string::npos || eq == 0) {
        failure = "expected key=value, found " + pair;
        break;
      }
      const std::string key = pair.substr(0, eq);
      if (!KeyAllowed(*row, key)) {
        failure = "unknown key " + key + " for " + line.keyword;
        break;
      }
      // When a key is repeated on a line, the last value wins.
      line.values[key] = pair.substr(eq + 1);
    }
    // The first test also guards row, which is null after an unknown keyword. The last one keeps
    // the handler's own message and lets the general one stand in only when it left none.
    if (failure.empty() && !row->handler(*bench, line, &failure) && failure.empty()) {
      failure = "invalid " + line.keyword + " line";
    }
    if (!failure.empty()) {
      *error = "line " + std::to_string(number) + ": " + failure;
      return false;
    }
  }
  return true;
}

}  // namespace sim
