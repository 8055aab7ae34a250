// The bench file's target lines: a chip on the adapter above. Each kind of
// chip is one row of kTargetKinds: the part numbers it answers to, the keys
// and faults it takes beyond the common ones, and how it is made and wired
// to the adapter. The common keys (flash and save, faults, stuck bits, slow
// erase, chip ID and the reply faults) are read once for every kind, and
// every kind loads and saves its flash the same way.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "protocol/cc1010.h"
#include "protocol/cc85xx.h"
#include "sim/bench.h"
#include "sim/bench_file.h"
#include "sim/cc/chip.h"
#include "sim/cc/figures.h"
#include "sim/cc1010.h"
#include "sim/cc85xx.h"
#include "sim/flash_file.h"
#include "sim/gang_port.h"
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

bool InList(const char* list, const std::string& word) {
  std::istringstream words(list);
  for (std::string w; words >> w;) {
    if (w == word) return true;
  }
  return false;
}

bool SameName(const std::string& a, const char* b) {
  const std::string_view other(b);
  return a.size() == other.size() &&
         std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// addr:mask:value[,addr:mask:value...]
bool ParseStuck(const std::string& text, std::vector<cc::StuckBits>* out, std::string* error) {
  for (const std::string& item : Split(text, ',')) {
    std::vector<std::string> f = Split(item, ':');
    unsigned long long addr = 0, mask = 0, value = 0;
    if (f.size() != 3 || !ParseNumber(f[0], &addr) || !ParseNumber(f[1], &mask) ||
        !ParseNumber(f[2], &value) || addr > 0xFFFFFFFF || mask > 0xFF || value > 0xFF) {
      *error = "stuck bits are addr:mask:value, found " + item;
      return false;
    }
    out->push_back(
        {static_cast<uint32_t>(addr), static_cast<uint8_t>(mask), static_cast<uint8_t>(value)});
  }
  return true;
}

// The keys every target line may carry, whatever its chip.
constexpr const char* kCommonKeys =
    "chip port flash save faults stuck slowerase chipid lost garbled busy after at";

// What a target line says in its common keys.
struct TargetOptions {
  std::string chip;
  std::string flashPath;  // resolved against the bench file's folder; "" none
  std::string savePath;
  std::set<std::string> faults;  // the words of faults=
  std::vector<cc::StuckBits> stuck;
  long slowErase = 1;
  long chipId = -1;  // -1: the part's own
  long lost = 0, garbled = 0, busy = 0;
  long after = 0, at = -1;  // where the reply faults begin
  int port = 1;             // the target connector, 1..6 on a gang adapter

  bool Fault(const char* word) const { return faults.count(word) != 0; }
};

// Fills a new chip's flash (`flash`, whose byte 0 is chip address `base`)
// from the line's flash file, when there is one. Stuck bits must lie in the
// flash.
bool LoadFlash(const TargetOptions& o, std::vector<uint8_t>& flash, uint32_t base,
               std::string* error) {
  for (const cc::StuckBits& s : o.stuck) {
    if (s.addr < base || s.addr - base >= flash.size()) {
      *error = "stuck bits outside the flash of " + o.chip;
      return false;
    }
  }
  if (o.flashPath.empty() || !std::ifstream(o.flashPath).good()) return true;
  return LoadFlashFile(o.flashPath, flash, error, base);
}

// --- CC debug-interface chips ------------------------------------------

bool IsCcDebugChip(const std::string& name) {
  return cc::FindChip(name) != nullptr;
}

// The debug connector of the line's port: the adapter's own, or one of a
// gang adapter's ports 2 to 6.
template <typename Fn>
auto OnDebugPort(Adapter& adapter, int port, Fn fn) {
  if (port <= 1) return adapter.WithPart<TargetPort>(fn);
  return adapter.WithPart<GangPort>([&](GangPort& gang) { return fn(gang.Debug(port)); });
}

template <typename Fn>
auto OnSpiPort(Adapter& adapter, int port, Fn fn) {
  if (port <= 1) return adapter.WithPart<SpiPort>(fn);
  return adapter.WithPart<GangPort>([&](GangPort& gang) { return fn(gang.Spi(port)); });
}

// The RAM cell that the badram fault spoils: the one a gang adapter tests
// each target's RAM with.
constexpr int kBadRamCell = 0x70;

bool AttachCcChip(Adapter& adapter, const BenchLine& line, const TargetOptions& o,
                  std::string* error) {
  cc::ChipFaults faults;
  faults.stuck = o.stuck;
  faults.eraseSlowdown = static_cast<double>(o.slowErase);
  faults.chipIdOverride = static_cast<int>(o.chipId);
  if (o.Fault("badram")) faults.badIdata = kBadRamCell;
  if (line.Has("clock")) {
    long khz = 0;
    if (!line.Int("clock", 0, &khz, error)) return false;
    if (khz < 1000 || khz > 64000) {
      *error = "clock out of range: " + std::to_string(khz) + " kHz";
      return false;
    }
    faults.clockKhz = static_cast<uint32_t>(khz);
  }
  auto chip = std::make_unique<cc::CcChip>(*cc::FindChip(o.chip), faults);
  if (!LoadFlash(o, chip->Flash().main, 0, error)) return false;
  chip->Flash().ApplyStuck();
  if (line.Has("ieee")) {
    unsigned long long ieee = 0;
    if (!ParseNumber(line.Text("ieee", ""), &ieee)) {
      *error = "ieee is not a number: " + line.Text("ieee", "");
      return false;
    }
    chip->SetIeeeAddress(ieee);
  }
  if (o.Fault("locked")) chip->LockDebug();
  return OnDebugPort(adapter, o.port, [&](TargetPort& port) {
    if (port.described) {
      *error = "one CC debug-interface chip per target port";
      return false;
    }
    port.described = true;
    port.Attach(o.Fault("absent") ? nullptr : std::move(chip));
    port.SaveFlashTo(o.savePath);
    return true;
  });
}

// --- the CC1010 on the SPI port ------------------------------------------

bool IsCc1010(const std::string& name) {
  return SameName(name, "CC1010");
}

bool AttachCc1010(Adapter& adapter, const BenchLine& line, const TargetOptions& o,
                  std::string* error) {
  Cc1010Config config;
  long xtal = 0, revision = 0, lock = 0;
  if (!line.Int("xtal", config.xtalKhz, &xtal, error) ||
      !line.Int("revision", config.signature[5], &revision, error) ||
      !line.Int("lock", protocol::cc1010::kLockMask, &lock, error)) {
    return false;
  }
  if (xtal < 1000 || xtal > 30000) {
    *error = "CC1010 crystal out of range: " + std::to_string(xtal) + " kHz";
    return false;
  }
  if (revision < 0 || revision > 0xFF || lock < 0 || lock > 0xFF) {
    *error = "CC1010 revision and lock bits are bytes";
    return false;
  }
  config.xtalKhz = static_cast<uint32_t>(xtal);
  config.signature[5] = static_cast<uint8_t>(revision);
  if (o.chipId >= 0) config.signature[4] = static_cast<uint8_t>(o.chipId);
  config.timing.chipEraseUs *= static_cast<uint64_t>(o.slowErase);
  if (o.port != 1) {
    *error = "a CC1010 sits on target port 1";
    return false;
  }
  auto chip = std::make_unique<Cc1010>(config);
  chip->SetLockBits(static_cast<uint8_t>(lock));
  if (!LoadFlash(o, chip->Flash(), 0, error)) return false;
  for (const cc::StuckBits& s : o.stuck) chip->StickBits(s.addr, s.mask, s.value);
  return adapter.WithPart<SpiPort>([&](SpiPort& port) {
    if (port.cc1010()) {
      *error = "one CC1010 per adapter";
      return false;
    }
    if (!o.Fault("absent")) port.AttachCc1010(std::move(chip));
    port.SaveCc1010FlashTo(o.savePath);
    return true;
  });
}

// --- the CC85xx boot loaders on the SPI port ------------------------------

bool IsCc85xx(const std::string& name) {
  for (const char* part : {"CC8520", "CC8521", "CC8530", "CC8531"}) {
    if (SameName(name, part)) return true;
  }
  return false;
}

bool AttachCc85xx(Adapter& adapter, const BenchLine& line, const TargetOptions& o,
                  std::string* error) {
  Cc85xxConfig config;
  config.chipId = static_cast<uint16_t>(std::strtoul(o.chip.c_str() + 2, nullptr, 16));
  long mcu = 0, revision = 0, id = 0;
  if (!line.Int("mcu", 0, &mcu, error) ||
      !line.Int("revision", config.revision, &revision, error) ||
      !line.Int("id", config.deviceId, &id, error)) {
    return false;
  }
  if (mcu != 0 && mcu != 1) {
    *error = "mcu must be 0 (master) or 1 (slave)";
    return false;
  }
  if (mcu != 0 && o.port != 1) {
    *error = "a gang port's boot loader is MCU 0";
    return false;
  }
  if (revision < 0 || revision > 0xFFFF) {
    *error = "CC85xx revision out of range";
    return false;
  }
  config.revision = static_cast<uint16_t>(revision);
  config.deviceId = static_cast<uint32_t>(id);
  if (o.chipId >= 0) config.chipId = static_cast<uint16_t>(o.chipId);
  config.timing.eraseUs *= static_cast<uint64_t>(o.slowErase);
  auto chip = std::make_unique<Cc85xx>(config);
  if (!LoadFlash(o, chip->Flash(), protocol::cc85xx::kFlashStart, error)) return false;
  for (const cc::StuckBits& s : o.stuck) chip->StickBits(s.addr, s.mask, s.value);
  const int n = static_cast<int>(mcu);
  return OnSpiPort(adapter, o.port, [&](SpiPort& port) {
    if (port.mcu(n)) {
      *error = "MCU " + std::to_string(n) + " described twice";
      return false;
    }
    if (!o.Fault("absent")) port.AttachCc85xx(n, std::move(chip));
    port.SaveMcuFlashTo(n, o.savePath);
    return true;
  });
}

// One row per kind of chip a target line can name.
struct TargetKind {
  const char* what;  // for messages
  bool (*matches)(const std::string& chip);
  const char* keys;    // the kind's own keys, beside kCommonKeys
  const char* faults;  // the words faults= takes
  long chipIdMax;      // the largest chipid=
  // Makes the chip from the line, fills its flash, wires it to the adapter
  // (or leaves it off for faults=absent) and arranges its save.
  bool (*attach)(Adapter& adapter, const BenchLine& line, const TargetOptions& o,
                 std::string* error);
};

const TargetKind kTargetKinds[] = {
    {"CC debug-interface chip", &IsCcDebugChip, "ieee clock", "absent unpowered locked badram",
     0xFF, &AttachCcChip},
    {"CC1010", &IsCc1010, "xtal lock revision", "absent unpowered", 0xFF, &AttachCc1010},
    {"CC85xx boot loader", &IsCc85xx, "mcu id revision", "absent unpowered", 0xFFFF, &AttachCc85xx},
};

const TargetKind* FindKind(const std::string& chip) {
  for (const TargetKind& kind : kTargetKinds) {
    if (kind.matches(chip)) return &kind;
  }
  return nullptr;
}

bool IsAnyKindsKey(const std::string& key) {
  return std::any_of(std::begin(kTargetKinds), std::end(kTargetKinds),
                     [&](const TargetKind& kind) { return InList(kind.keys, key); });
}

// Reads the common keys of a line whose chip is of `kind`.
bool ReadOptions(const Bench& bench, const BenchLine& line, const TargetKind& kind,
                 TargetOptions* o, std::string* error) {
  for (const auto& [key, value] : line.values) {
    if (InList(kCommonKeys, key) || InList(kind.keys, key)) continue;
    *error = IsAnyKindsKey(key) ? key + " does not apply to a " + kind.what
                                : "unknown key " + key + " for target";
    return false;
  }
  o->chip = line.Text("chip", "");
  if (line.Has("flash")) o->flashPath = bench.ResolvePath(line.Text("flash", ""));
  if (line.Has("save")) o->savePath = bench.ResolvePath(line.Text("save", ""));
  for (const std::string& fault : Split(line.Text("faults", ""), ',')) {
    if (!InList(kind.faults, fault)) {
      *error = "unknown fault " + fault + " for a " + kind.what;
      return false;
    }
    o->faults.insert(fault);
  }
  if (!ParseStuck(line.Text("stuck", ""), &o->stuck, error)) return false;
  long port = 1;
  if (!line.Int("port", 1, &port, error)) return false;
  if (port < 1 || port > GangPort::kPorts) {
    *error = "target port out of range: " + std::to_string(port);
    return false;
  }
  o->port = static_cast<int>(port);
  if (!line.Int("slowerase", 1, &o->slowErase, error) ||
      !line.Int("chipid", -1, &o->chipId, error) || !line.Int("lost", 0, &o->lost, error) ||
      !line.Int("garbled", 0, &o->garbled, error) || !line.Int("busy", 0, &o->busy, error) ||
      !line.Int("after", 0, &o->after, error) || !line.Int("at", -1, &o->at, error)) {
    return false;
  }
  if (o->slowErase < 1 || o->slowErase > 1000 || o->chipId < -1 || o->chipId > kind.chipIdMax ||
      o->lost < 0 || o->garbled < 0 || o->busy < 0 || o->after < 0 || o->after > 1000000000 ||
      (line.Has("at") && (o->at < 1 || o->at > 0xFF))) {
    *error = "target value out of range";
    return false;
  }
  if ((line.Has("after") || line.Has("at")) && o->lost + o->garbled + o->busy == 0) {
    *error = "after= and at= place reply faults: give lost=, garbled= or busy=";
    return false;
  }
  return true;
}

// The reply faults belong to the adapter; the lines of one adapter add up
// their counts, and where they begin is said once.
bool ApplyReplyFaults(Adapter& adapter, const BenchLine& line, const TargetOptions& o,
                      std::string* error) {
  AdapterFaults f = adapter.faults();
  if (line.Has("after") || line.Has("at")) {
    const bool placed = f.afterTransfers != 0 || f.atCommand != -1;
    if (placed && (f.afterTransfers != o.after || f.atCommand != o.at)) {
      *error = "the reply faults of one adapter begin at one place";
      return false;
    }
    f.afterTransfers = static_cast<int>(o.after);
    f.atCommand = static_cast<int>(o.at);
  }
  f.lostReplies += static_cast<int>(o.lost);
  f.garbledChecks += static_cast<int>(o.garbled);
  f.busyReplies += static_cast<int>(o.busy);
  adapter.SetFaults(f);
  return true;
}

}  // namespace

bool TargetBenchLine(Bench& bench, const BenchLine& line, std::string* error) {
  Adapter* adapter = bench.LastAdapter();
  if (!adapter) {
    *error = "a target needs an adapter line above it";
    return false;
  }
  if (!line.Has("chip")) {
    *error = "a target needs a chip";
    return false;
  }
  const TargetKind* kind = FindKind(line.Text("chip", ""));
  if (!kind) {
    *error = "unknown chip " + line.Text("chip", "");
    return false;
  }
  TargetOptions o;
  if (!ReadOptions(bench, line, *kind, &o, error)) return false;
  if (o.port > 1 && !IsGangType(adapter->config().type)) {
    *error = "target ports 2 to 6 are on gang adapters (types 3 and 5 to 8)";
    return false;
  }
  if (!kind->attach(*adapter, line, o, error)) return false;
  // The connector's supply line feeds every chip on it.
  if (o.Fault("unpowered"))
    OnDebugPort(*adapter, o.port, [](TargetPort& p) { p.unpowered = true; });
  return ApplyReplyFaults(*adapter, line, o, error);
}

}  // namespace sim
