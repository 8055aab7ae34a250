/*
 * Models the memories into which adapter firmware is loaded: a flat byte array for older adapters,
 * and flash plus two RAM areas behind a boot loader for newer ones. On a newer adapter Guard sets
 * the mode, Erase clears flash, LoadWords fills a buffer and Program moves that buffer into
 * memory. Run then validates the three image places and keeps what it found, which FirmwareIdWord
 * reports. A refused step returns false or nullopt and describes the breach in the caller's
 * string.
 */
#include "sim/adapter/adapter_firmware.h"

#include <algorithm>
#include <cstring>

#include "protocol/gang_firmware.h"

namespace sim {
namespace {

// Bytes 78 56 34 12 give 0x12345678. The top byte is widened first because shifting an int of 0x80
// or more by 24 would reach the sign bit.
uint32_t LeWord(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24;
}

void PutLeWord(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The boot loader's own code below the application area; its bytes do not
// matter, only that an erase must not reach them.
constexpr uint8_t kLoaderFill = 0x5B;

}  // namespace

// ---- Older adapters ----

bool OlderMemory::Write(uint32_t address, const uint8_t* data, size_t n) {
  // Checked before the first byte is stored, so a write that does not fit changes nothing.
  if (address + n > bytes_.size()) return false;
  for (size_t i = 0; i < n; ++i) {
    // The stuck byte keeps its old value while the call still reports success; only reading it
    // back shows the fault.
    if (static_cast<int>(address + i) != stuckAddress) bytes_[address + i] = data[i];
  }
  return true;
}

bool OlderMemory::Read(uint32_t address, uint8_t* out, size_t n) const {
  if (address + n > bytes_.size()) return false;
  std::memcpy(out, &bytes_[address], n);
  return true;
}

// A record of length 0 ends the table. A record that does not fit is left out whole, and loading
// goes on with the next.
void OlderMemory::Load(std::span<const protocol::FirmwareRecord> table) {
  for (const auto& record : table) {
    if (record.length == 0) break;
    Write(record.address, record.data, record.length);
  }
}

// ---- Newer adapters ----

BootLoader::BootLoader(int hwVersion)
    : hwVersion_(hwVersion), flashApp_(hwVersion == 21 ? 0x1A00C000u : 0x1A006000u) {
  // The loader's share below flashApp_ is 48 KB (0xC000) on version 21 and 24 KB (0x6000) on the
  // others.
  const size_t flashSize = hwVersion == 21 ? 512 * 1024 : 256 * 1024;
  // Flash has to stay the first region, as the loader fill below addresses it by index. It starts
  // erased at 0xFF, the RAM areas at 0.
  regions_.push_back({0x1A000000u, std::vector<uint8_t>(flashSize, 0xFF), true});
  regions_.push_back({kRamAppAddressA, std::vector<uint8_t>(64 * 1024, 0), false});
  regions_.push_back({kRamAppAddressB, std::vector<uint8_t>(40 * 1024, 0), false});
  std::fill(regions_[0].bytes.begin(), regions_[0].bytes.begin() + (flashApp_ - 0x1A000000u),
            kLoaderFill);
  buffer_.fill(0xFF);
}

// Gives nullptr when no single region accepts the range, so callers must test the result before
// using its bytes.
AdapterRegion* BootLoader::RegionOf(uint32_t address, size_t n) {
  for (auto& region : regions_) {
    if (region.Contains(address, n)) return &region;
  }
  return nullptr;
}

const AdapterRegion* BootLoader::RegionOf(uint32_t address, size_t n) const {
  for (const auto& region : regions_) {
    if (region.Contains(address, n)) return &region;
  }
  return nullptr;
}

// Places images straight into memory, without guard, erase or buffer. With no image set for the
// hardware version nothing is placed, and only Run has an effect.
void BootLoader::Preset(FirmwarePreset preset) {
  auto place = [this](const protocol::FirmwareImageDescriptor& d, uint16_t version) {
    AdapterRegion* region = RegionOf(d.loadAddress, d.size);
    if (!region) return;
    uint8_t* at = &region->bytes[d.loadAddress - region->base];
    std::memcpy(at, d.data, d.size);
    if (version != d.version) {
      // An older release: same image, another version and so another sum.
      uint32_t head = LeWord(at + 4);
      // The low half of this word is the image id and stays; only the version in the high half
      // changes. 0x00120034 with version 11 becomes 0x000B0034.
      PutLeWord(at + 4, (head & 0xFFFF) | uint32_t{version} << 16);
      uint32_t sum = 0;
      // Adds up every word but the last, which holds the sum. For 64 bytes the loop ends with the
      // word at 56 and the result goes to 60. Without the new sum Validate would reject the image.
      for (uint32_t i = 0; i + 4 < d.size; i += 4) sum += LeWord(at + i);
      PutLeWord(at + d.size - 4, sum);
    }
  };
  auto flash = protocol::FlashImageSet(hwVersion_);
  auto ram = protocol::RamImageSet(hwVersion_);
  if (preset == FirmwarePreset::kCurrent && !flash.empty()) {
    place(flash[protocol::kFlashImageSlot], flash[protocol::kFlashImageSlot].version);
    place(ram[protocol::kRamImageSlotA], ram[protocol::kRamImageSlotA].version);
    place(ram[protocol::kRamImageSlotB], ram[protocol::kRamImageSlotB].version);
  } else if (preset == FirmwarePreset::kGang && !flash.empty()) {
    auto gang = protocol::GangRamImageSet(hwVersion_);
    // The flash image is the same as for kCurrent; only the two RAM images differ.
    place(flash[protocol::kFlashImageSlot], flash[protocol::kFlashImageSlot].version);
    place(gang[protocol::kRamImageSlotA], gang[protocol::kRamImageSlotA].version);
    place(gang[protocol::kRamImageSlotB], gang[protocol::kRamImageSlotB].version);
  } else if (preset == FirmwarePreset::kOld && !flash.empty()) {
    const auto& d = flash[protocol::kFlashImageSlot];
    // Only flash gets an image here, with a version 7 lower than the current one; the RAM areas
    // are left as they are.
    place(d, static_cast<uint16_t>(d.version - 7));
  }
  Run();
}

// Returns an empty RunningImage as soon as one test fails. The header holds the magic at 0, id and
// version at 4, the size at 8 and the image's own address at 12; the last word of the image is the
// sum.
RunningImage BootLoader::Validate(uint32_t address) const {
  const AdapterRegion* region = RegionOf(address, protocol::kImageHeaderSize);
  if (!region) return {};
  const uint8_t* at = &region->bytes[address - region->base];
  if (LeWord(at) != protocol::kImageMagic) return {};
  uint32_t size = LeWord(at + 8);
  // The size comes from the image itself, so it is bounded before the loop relies on it: room for
  // the header and a sum word, whole words, and all within the region.
  if (size < protocol::kImageHeaderSize + 4 || size % 4 || !region->Contains(address, size)) {
    return {};
  }
  // An image copied to another address than its own is not accepted.
  if (LeWord(at + 12) != address) return {};
  uint32_t sum = 0;
  for (uint32_t i = 0; i + 4 < size; i += 4) sum += LeWord(at + i);
  if (sum != LeWord(at + size - 4)) return {};
  uint32_t head = LeWord(at + 4);
  return {static_cast<uint16_t>(head), static_cast<uint16_t>(head >> 16), size, sum};
}

// The results are a snapshot: bytes programmed later do not show in the ids until Run is called
// again.
void BootLoader::Run() {
  mode_ = Mode::kRunning;
  flash_ = Validate(flashApp_);
  ramA_ = Validate(kRamAppAddressA);
  ramB_ = Validate(kRamAppAddressB);
}

std::optional<uint32_t> BootLoader::Guard(uint8_t target, uint32_t word, uint64_t nowUs,
                                          std::string* breach) {
  // neverReady keeps the status busy even after the erase time has passed.
  const bool ready = nowUs >= busyUntilUs_ && !neverReady;
  const uint32_t status = ready ? protocol::kBootReadyStatus : protocol::kBootBusyStatus;
  // Target 0 takes only the start word; with any other word it falls through to the target breach
  // below.
  if (target == 0 && word == protocol::kBootGuardStart) {
    if (nowUs < busyUntilUs_) {
      *breach = "start while the flash is being erased";
      return std::nullopt;
    }
    Run();
    return status;
  }
  if (target != 1) {
    *breach = "boot target " + std::to_string(target);
    return std::nullopt;
  }
  switch (word) {
    case protocol::kBootGuardEnter:
      mode_ = Mode::kLoader;
      // Words loaded but not yet programmed no longer count, so Program refuses until LoadWords is
      // called again.
      bufferUsed_ = 0;
      return status;
    case protocol::kBootGuardReadyQuery:
      // RAM-load mode does not count as the loader here: a ready query is refused there too.
      if (mode_ != Mode::kLoader) {
        *breach = "ready query outside the boot loader";
        return std::nullopt;
      }
      return status;
    case protocol::kBootGuardRamLoad:
      mode_ = Mode::kRamLoad;
      bufferUsed_ = 0;
      return status;
    default:
      *breach = "unknown guard word";
      return std::nullopt;
  }
}

// Both ends of the range are included, so first equal to last erases one byte.
bool BootLoader::Erase(uint32_t first, uint32_t last, uint64_t nowUs, std::string* breach) {
  if (mode_ != Mode::kLoader) {
    *breach = "erase outside the boot loader";
    return false;
  }
  if (last < first) {
    *breach = "erase range ends before it starts";
    return false;
  }
  AdapterRegion* region = RegionOf(first, last - first + 1);
  // The lower bound keeps the loader's own code out of reach.
  if (!region || !region->flash || first < flashApp_) {
    *breach = "erase outside the application flash";
    return false;
  }
  std::fill_n(region->bytes.begin() + (first - region->base), last - first + 1, 0xFF);
  ApplyStuckBit();
  ++erases;
  // The bytes change at once and only the time is simulated. 4096 bytes give 4095 / 1024 + 1 = 4
  // KB, and a single byte counts as 1 KB.
  busyUntilUs_ = nowUs + eraseUsPerKb * ((last - first) / 1024 + 1);
  // Even a partial erase forgets the flash image until the next Run validates it again.
  flash_ = {};
  return true;
}

bool BootLoader::LoadWords(int count, int offset, const uint8_t* wire, std::string* breach) {
  if (mode_ == Mode::kRunning) {
    *breach = "boot buffer load outside the boot loader";
    return false;
  }
  if (count < 1 || offset < 0 || (offset + count) * 4 > static_cast<int>(buffer_.size())) {
    *breach =
        "boot buffer load of " + std::to_string(count) + " words at word " + std::to_string(offset);
    return false;
  }
  for (int w = 0; w < count; ++w) {
    // Words arrive high byte first and are kept low byte first, the order LeWord reads: 12 34 56
    // 78 on the wire becomes 78 56 34 12.
    for (int j = 0; j < 4; ++j) buffer_[4 * (offset + w) + j] = wire[4 * w + 3 - j];
  }
  // Keeps the highest end reached, so loads may come in any order. Three words at word 2 make 20
  // bytes, counting the two words before them.
  bufferUsed_ = std::max(bufferUsed_, static_cast<size_t>(4 * (offset + count)));
  return true;
}

bool BootLoader::Program(uint32_t address, uint64_t nowUs, std::string* breach) {
  const size_t n = bufferUsed_;
  // Cleared before the checks, so a refused program also uses up the buffer and the words must be
  // loaded again.
  bufferUsed_ = 0;
  if (n == 0) {
    *breach = "program of an empty boot buffer";
    return false;
  }
  AdapterRegion* region = RegionOf(address, n);
  if (!region) {
    *breach = "program outside the adapter's memories";
    return false;
  }
  if (region->flash) {
    if (mode_ != Mode::kLoader || address < flashApp_) {
      *breach = "flash program outside the boot loader or into it";
      return false;
    }
    if (nowUs < busyUntilUs_) {
      *breach = "flash program while the erase runs";
      return false;
    }
    // Flash programs by AND: a 0 bit stays 0 until erased.
    uint8_t* at = &region->bytes[address - region->base];
    // For example, 0xF0 in flash and 0x3C in the buffer leave 0x30.
    for (size_t i = 0; i < n; ++i) at[i] &= buffer_[i];
    ApplyStuckBit();
  } else {
    if (mode_ != Mode::kRamLoad) {
      *breach = "RAM program without the RAM-load guard";
      return false;
    }
    // RAM is overwritten directly, with no erase needed and no wait for a running one.
    std::memcpy(&region->bytes[address - region->base], buffer_.data(), n);
  }
  // Back to the erased pattern: a word skipped by the next load is then 0xFF, which leaves flash
  // bits unchanged.
  buffer_.fill(0xFF);
  return true;
}

// Forces bit 0 of one byte to 0 after each erase or flash program, so an erased 0xFF reads 0xFE.
// Address 0 means no stuck bit.
void BootLoader::ApplyStuckBit() {
  if (AdapterRegion* region = stuckBitAddress ? RegionOf(stuckBitAddress, 1) : nullptr) {
    region->bytes[stuckBitAddress - region->base] &= 0xFE;
  }
}

uint16_t BootLoader::FirmwareIdWord(int which) const {
  // No id is reported in loader mode, even if valid images are in memory; RAM-load mode still
  // reports the last snapshot.
  if (mode_ == Mode::kLoader) return 0;
  switch (which) {
    case 0:
      return flash_.imageId;
    case 1:
      return ramA_.imageId;
    case 2:
      return ramB_.imageId;
    default:
      return 0;
  }
}

// Flash keeps its contents and RAM is zeroed. A zeroed header has size 0, which Validate rejects,
// so RAM images must be loaded again after each power cycle.
void BootLoader::PowerCycle() {
  for (auto& region : regions_) {
    if (!region.flash) std::fill(region.bytes.begin(), region.bytes.end(), 0);
  }
  busyUntilUs_ = 0;
  bufferUsed_ = 0;
  Run();
}

// Returns a copy, or an empty vector when the range does not lie in one region.
std::vector<uint8_t> BootLoader::Bytes(uint32_t address, size_t n) const {
  const AdapterRegion* region = RegionOf(address, n);
  if (!region) return {};
  auto first = region->bytes.begin() + (address - region->base);
  return std::vector<uint8_t>(first, first + n);
}

}  // namespace sim
