// The bench file's target line: a CC debug-interface chip on the adapter
// above it, with its flash file, IEEE address and faults. The target's own
// supply is the adapter line's vtarget.
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "sim/bench.h"
#include "sim/bench_file.h"
#include "sim/cc/chip.h"
#include "sim/cc/figures.h"
#include "sim/flash_file.h"
#include "sim/spi_port.h"
#include "sim/target_port.h"

namespace sim {

namespace {

bool ParseNumber(const std::string& text, unsigned long long* out) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* start = text.c_str() + (hex ? 2 : 0);
  char* end = nullptr;
  errno = 0;
  *out = std::strtoull(start, &end, hex ? 16 : 10);
  return !text.empty() && errno == 0 && end != start && *end == '\0';
}

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, sep);)
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// addr:mask:value[,addr:mask:value...]
bool ParseStuck(const std::string& text, std::vector<cc::StuckBits>* out, std::string* error) {
  for (const std::string& item : Split(text, ',')) {
    std::vector<std::string> f = Split(item, ':');
    unsigned long long addr = 0, mask = 0, value = 0;
    if (f.size() != 3 || !ParseNumber(f[0], &addr) || !ParseNumber(f[1], &mask) ||
        !ParseNumber(f[2], &value) || mask > 0xFF || value > 0xFF) {
      *error = "stuck bits are addr:mask:value, found " + item;
      return false;
    }
    out->push_back(
        {static_cast<uint32_t>(addr), static_cast<uint8_t>(mask), static_cast<uint8_t>(value)});
  }
  return true;
}

bool FileExists(const std::string& path) {
  return std::ifstream(path).good();
}

void ApplyReplyFaults(Adapter& adapter, long lost, long garbled, long busy) {
  AdapterFaults f = adapter.faults();
  f.lostReplies += static_cast<int>(lost);
  f.garbledChecks += static_cast<int>(garbled);
  f.busyReplies += static_cast<int>(busy);
  adapter.SetFaults(f);
}

}  // namespace

bool TargetBenchLine(Bench& bench, const BenchLine& line, std::string* error) {
  Adapter* adapter = bench.LastAdapter();
  if (!adapter) {
    *error = "a target needs an adapter line above it";
    return false;
  }
  const bool spiChip = IsSpiPortChip(line.Text("chip", ""));
  const cc::ChipFigures* figures = spiChip ? nullptr : cc::FindChip(line.Text("chip", ""));
  if (!figures && !spiChip) {
    *error = line.Has("chip") ? "unknown chip " + line.Text("chip", "") : "a target needs a chip";
    return false;
  }
  bool absent = false, unpowered = false, locked = false;
  for (const std::string& fault : Split(line.Text("faults", ""), ',')) {
    if (fault == "absent") {
      absent = true;
    } else if (fault == "unpowered") {
      unpowered = true;
    } else if (fault == "locked") {
      locked = true;
    } else {
      *error = "unknown fault " + fault;
      return false;
    }
  }
  cc::ChipFaults faults;
  if (!ParseStuck(line.Text("stuck", ""), &faults.stuck, error)) return false;
  long slow = 1, chipId = -1, lost = 0, garbled = 0, busy = 0;
  if (!line.Int("slowerase", 1, &slow, error) || !line.Int("chipid", -1, &chipId, error) ||
      !line.Int("lost", 0, &lost, error) || !line.Int("garbled", 0, &garbled, error) ||
      !line.Int("busy", 0, &busy, error)) {
    return false;
  }
  if (slow < 1 || chipId > 0xFF || lost < 0 || garbled < 0 || busy < 0) {
    *error = "target value out of range";
    return false;
  }
  faults.eraseSlowdown = static_cast<double>(slow);
  faults.chipIdOverride = static_cast<int>(chipId);
  if (spiChip && !AttachSpiPortTarget(bench, *adapter, line, absent, faults.stuck, error)) {
    return false;
  }

  if (spiChip) {
    ApplyReplyFaults(*adapter, lost, garbled, busy);
    return true;
  }
  auto chip = std::make_unique<cc::CcChip>(*figures, faults);
  if (line.Has("flash")) {
    const std::string path = bench.ResolvePath(line.Text("flash", ""));
    if (FileExists(path)) {
      std::string why;
      if (!LoadFlashFile(path, chip->Flash().main, &why)) {
        *error = why;
        return false;
      }
      chip->Flash().ApplyStuck();
    }
  }
  if (line.Has("ieee")) {
    unsigned long long ieee = 0;
    if (!ParseNumber(line.Text("ieee", ""), &ieee)) {
      *error = "ieee is not a number: " + line.Text("ieee", "");
      return false;
    }
    chip->SetIeeeAddress(ieee);
  }
  if (locked) chip->LockDebug();

  bool twice = false;
  adapter->WithPart<TargetPort>([&](TargetPort& port) {
    if (port.described) {
      twice = true;
      return;
    }
    port.described = true;
    port.Attach(absent ? nullptr : std::move(chip));
    port.unpowered = unpowered;
    if (line.Has("save")) port.SaveFlashTo(bench.ResolvePath(line.Text("save", "")));
  });
  if (twice) {
    *error = "one target per adapter";
    return false;
  }
  ApplyReplyFaults(*adapter, lost, garbled, busy);
  return true;
}

}  // namespace sim
