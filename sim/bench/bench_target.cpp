// The bench file's target lines: a chip on the adapter above. Each kind of
// chip is one row of kTargetKinds: the part numbers it answers to, the keys
// and faults it takes beyond the common ones, and how its line is read. The
// common keys (flash and save, faults, stuck bits, slow erase, chip ID and
// the reply faults) are read once for every kind, and every kind reads its
// flash file the same way. A line is read into a TargetDescription; the
// chip is made and wired to the adapter when the bench is built.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <variant>

#include "protocol/cc1010.h"
#include "protocol/cc85xx.h"
#include "sim/bench/bench_file.h"
#include "sim/bench/flash_file.h"
#include "sim/cc/cc1010.h"
#include "sim/cc/cc85xx.h"
#include "sim/cc/chip.h"
#include "sim/cc/figures.h"
#include "sim/ports/gang_port.h"
#include "sim/ports/spi_port.h"
#include "sim/ports/target_port.h"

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

// The largest count a target line gives (after=, lost=, garbled=, busy=),
// and the largest sum of an adapter's lines for each reply fault.
constexpr long kMostCount = 1000000000;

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

// Reads the line's flash file, when there is one, for a flash of
// `flashSize` bytes whose byte 0 is chip address `base`. Stuck bits must
// lie in the flash.
bool ReadFlash(const TargetOptions& o, size_t flashSize, uint32_t base, FlashImage* image,
               std::string* error) {
  for (const cc::StuckBits& s : o.stuck) {
    if (s.addr < base || s.addr - base >= flashSize) {
      *error = "stuck bits outside the flash of " + o.chip;
      return false;
    }
  }
  if (o.flashPath.empty() || !std::ifstream(o.flashPath).good()) return true;
  return ReadFlashFile(o.flashPath, flashSize, image, error, base);
}

// Whether an earlier line of the adapter put a chip of kind T on the
// connector `port` for which `same(target, chip)` holds.
template <typename T, typename Same>
bool Described(const AdapterDescription& adapter, int port, Same same) {
  return std::any_of(adapter.targets.begin(), adapter.targets.end(),
                     [&](const TargetDescription& target) {
                       const T* chip = std::get_if<T>(&target.chip);
                       return chip != nullptr && target.port == port && same(target, *chip);
                     });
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

// --- CC debug-interface chips ------------------------------------------

bool IsCcDebugChip(const std::string& name) {
  return cc::FindChip(name) != nullptr;
}

size_t FlashSizeOf(const CcDebugTarget& chip) {
  return chip.figures->flashSize;
}

// The RAM cell that the badram fault spoils: the one a gang adapter tests
// each target's RAM with.
constexpr int kBadRamCell = 0x70;

bool ReadCcChip(const AdapterDescription& adapter, const BenchLine& line, const TargetOptions& o,
                TargetDescription* target, std::string* error) {
  CcDebugTarget chip;
  chip.figures = cc::FindChip(o.chip);
  chip.faults.eraseSlowdown = static_cast<double>(o.slowErase);
  chip.faults.chipIdOverride = static_cast<int>(o.chipId);
  if (o.Fault("badram")) chip.faults.badIdata = kBadRamCell;
  if (line.Has("clock")) {
    long khz = 0;
    if (!line.Int("clock", 0, &khz, error)) return false;
    if (khz < 1000 || khz > 64000) {
      *error = "clock out of range: " + std::to_string(khz) + " kHz";
      return false;
    }
    chip.faults.clockKhz = static_cast<uint32_t>(khz);
  }
  if (!ReadFlash(o, FlashSizeOf(chip), 0, &target->flash, error)) return false;
  if (line.Has("ieee")) {
    unsigned long long ieee = 0;
    if (!ParseNumber(line.Text("ieee", ""), &ieee)) {
      *error = "ieee is not a number: " + line.Text("ieee", "");
      return false;
    }
    chip.ieee = ieee;
  }
  chip.locked = o.Fault("locked");
  if (Described<CcDebugTarget>(adapter, o.port, [](const auto&, const auto&) { return true; })) {
    *error = "one CC debug-interface chip per target port";
    return false;
  }
  target->chip = chip;
  return true;
}

void Attach(Adapter& adapter, const TargetDescription& target, const CcDebugTarget& d) {
  std::unique_ptr<cc::CcChip> chip;
  if (!target.absent) {
    cc::ChipFaults faults = d.faults;
    faults.stuck = target.stuck;
    chip = std::make_unique<cc::CcChip>(*d.figures, faults);
    target.flash.ApplyTo(chip->Flash().main);
    chip->Flash().ApplyStuck();
    if (d.ieee) chip->SetIeeeAddress(*d.ieee);
    if (d.locked) chip->LockDebug();
  }
  OnDebugPort(adapter, target.port, [&](TargetPort& port) {
    port.described = true;
    port.Attach(std::move(chip));
    port.SaveFlashTo(target.savePath);
  });
}

// --- the CC1010 on the SPI port ------------------------------------------

bool IsCc1010(const std::string& name) {
  return SameName(name, "CC1010");
}

size_t FlashSizeOf(const Cc1010Target&) {
  return protocol::cc1010::kFlashSize;
}

bool ReadCc1010(const AdapterDescription& adapter, const BenchLine& line, const TargetOptions& o,
                TargetDescription* target, std::string* error) {
  Cc1010Target chip;
  Cc1010Config& config = chip.config;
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
  chip.lockBits = static_cast<uint8_t>(lock);
  if (!ReadFlash(o, FlashSizeOf(chip), 0, &target->flash, error)) return false;
  // A line whose chip is absent leaves the port free for another.
  if (Described<Cc1010Target>(adapter, o.port,
                              [](const TargetDescription& t, const auto&) { return !t.absent; })) {
    *error = "one CC1010 per adapter";
    return false;
  }
  target->chip = chip;
  return true;
}

void Attach(Adapter& adapter, const TargetDescription& target, const Cc1010Target& d) {
  std::unique_ptr<Cc1010> chip;
  if (!target.absent) {
    chip = std::make_unique<Cc1010>(d.config);
    chip->SetLockBits(d.lockBits);
    target.flash.ApplyTo(chip->Flash());
    for (const cc::StuckBits& s : target.stuck) chip->StickBits(s.addr, s.mask, s.value);
  }
  adapter.WithPart<SpiPort>([&](SpiPort& port) {
    if (chip) port.AttachCc1010(std::move(chip));
    port.SaveCc1010FlashTo(target.savePath);
  });
}

// --- the CC85xx boot loaders on the SPI port ------------------------------

bool IsCc85xx(const std::string& name) {
  for (const char* part : {"CC8520", "CC8521", "CC8530", "CC8531"}) {
    if (SameName(name, part)) return true;
  }
  return false;
}

size_t FlashSizeOf(const Cc85xxTarget&) {
  return protocol::cc85xx::kFlashEnd - protocol::cc85xx::kFlashStart;
}

bool ReadCc85xx(const AdapterDescription& adapter, const BenchLine& line, const TargetOptions& o,
                TargetDescription* target, std::string* error) {
  Cc85xxTarget chip;
  Cc85xxConfig& config = chip.config;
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
  chip.mcu = static_cast<int>(mcu);
  if (!ReadFlash(o, FlashSizeOf(chip), protocol::cc85xx::kFlashStart, &target->flash, error)) {
    return false;
  }
  // A line whose chip is absent leaves the MCU free for another.
  if (Described<Cc85xxTarget>(adapter, o.port, [&](const TargetDescription& t, const auto& other) {
        return !t.absent && other.mcu == chip.mcu;
      })) {
    *error = "MCU " + std::to_string(chip.mcu) + " described twice";
    return false;
  }
  target->chip = chip;
  return true;
}

void Attach(Adapter& adapter, const TargetDescription& target, const Cc85xxTarget& d) {
  std::unique_ptr<Cc85xx> chip;
  if (!target.absent) {
    chip = std::make_unique<Cc85xx>(d.config);
    target.flash.ApplyTo(chip->Flash());
    for (const cc::StuckBits& s : target.stuck) chip->StickBits(s.addr, s.mask, s.value);
  }
  OnSpiPort(adapter, target.port, [&](SpiPort& port) {
    if (chip) port.AttachCc85xx(d.mcu, std::move(chip));
    port.SaveMcuFlashTo(d.mcu, target.savePath);
  });
}

// One row per kind of chip a target line can name.
struct TargetKind {
  const char* what;  // for messages
  bool (*matches)(const std::string& chip);
  const char* keys;    // the kind's own keys, beside kCommonKeys
  const char* faults;  // the words faults= takes
  long chipIdMax;      // the largest chipid=
  // Reads the kind's own keys into target->chip and the flash file into
  // target->flash, and checks the line against the adapter's earlier ones.
  bool (*read)(const AdapterDescription& adapter, const BenchLine& line, const TargetOptions& o,
               TargetDescription* target, std::string* error);
};

const TargetKind kTargetKinds[] = {
    {"CC debug-interface chip", &IsCcDebugChip, "ieee clock", "absent unpowered locked badram",
     0xFF, &ReadCcChip},
    {"CC1010", &IsCc1010, "xtal lock revision", "absent unpowered", 0xFF, &ReadCc1010},
    {"CC85xx boot loader", &IsCc85xx, "mcu id revision", "absent unpowered", 0xFFFF, &ReadCc85xx},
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

// A file name of the bench file, resolved against its folder.
std::string ResolvePath(const std::string& folder, const std::string& name) {
  if (name.empty() || name[0] == '/' || folder.empty()) return name;
  return folder + "/" + name;
}

// Reads the common keys of a line whose chip is of `kind`.
bool ReadOptions(const std::string& folder, const BenchLine& line, const TargetKind& kind,
                 TargetOptions* o, std::string* error) {
  for (const auto& [key, value] : line.values) {
    if (InList(kCommonKeys, key) || InList(kind.keys, key)) continue;
    *error = IsAnyKindsKey(key) ? key + " does not apply to a " + kind.what
                                : "unknown key " + key + " for target";
    return false;
  }
  o->chip = line.Text("chip", "");
  if (line.Has("flash")) o->flashPath = ResolvePath(folder, line.Text("flash", ""));
  if (line.Has("save")) o->savePath = ResolvePath(folder, line.Text("save", ""));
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
      o->lost < 0 || o->lost > kMostCount || o->garbled < 0 || o->garbled > kMostCount ||
      o->busy < 0 || o->busy > kMostCount || o->after < 0 || o->after > kMostCount ||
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
bool AddReplyFaults(AdapterFaults& f, const BenchLine& line, const TargetOptions& o,
                    std::string* error) {
  if (line.Has("after") || line.Has("at")) {
    const bool placed = f.afterTransfers != 0 || f.atCommand != -1;
    if (placed && (f.afterTransfers != o.after || f.atCommand != o.at)) {
      *error = "the reply faults of one adapter begin at one place";
      return false;
    }
    f.afterTransfers = static_cast<int>(o.after);
    f.atCommand = static_cast<int>(o.at);
  }
  if (f.lostReplies + o.lost > kMostCount || f.garbledChecks + o.garbled > kMostCount ||
      f.busyReplies + o.busy > kMostCount) {
    *error = "the reply faults of one adapter add up to more than " + std::to_string(kMostCount);
    return false;
  }
  f.lostReplies += static_cast<int>(o.lost);
  f.garbledChecks += static_cast<int>(o.garbled);
  f.busyReplies += static_cast<int>(o.busy);
  return true;
}

}  // namespace

size_t FlashSize(const TargetDescription& target) {
  return std::visit([](const auto& chip) { return FlashSizeOf(chip); }, target.chip);
}

bool ReadTargetLine(BenchDescription& bench, const BenchLine& line, std::string* error) {
  if (bench.adapters.empty()) {
    *error = "a target needs an adapter line above it";
    return false;
  }
  AdapterDescription& adapter = bench.adapters.back();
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
  if (!ReadOptions(bench.folder, line, *kind, &o, error)) return false;
  if (o.port > 1 && !IsGangType(adapter.config.type)) {
    *error = "target ports 2 to 6 are on gang adapters (types 3 and 5 to 8)";
    return false;
  }
  TargetDescription target;
  if (!kind->read(adapter, line, o, &target, error)) return false;
  target.port = o.port;
  target.absent = o.Fault("absent");
  target.unpowered = o.Fault("unpowered");
  target.stuck = o.stuck;
  target.savePath = o.savePath;
  if (!AddReplyFaults(adapter.faults, line, o, error)) return false;
  adapter.targets.push_back(std::move(target));
  return true;
}

void BuildTarget(Adapter& adapter, const TargetDescription& target) {
  std::visit([&](const auto& chip) { Attach(adapter, target, chip); }, target.chip);
  // The connector's supply line feeds every chip on it.
  if (target.unpowered) {
    OnDebugPort(adapter, target.port, [](TargetPort& port) { port.unpowered = true; });
  }
}

}  // namespace sim
