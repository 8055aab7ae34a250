// The shipped adapter firmware. Its contents are the adapters' own code; the
// host treats them as opaque bytes. They are built here from fixed seeds, so
// every build and both sides of the wire hold the same bytes.
#include "protocol/adapter_firmware.h"

#include <array>
#include <vector>

#include "protocol/firmware_build.h"

namespace protocol {
namespace firmware_build {

// Small deterministic generator for the payload bytes.
class Xorshift {
 public:
  // A zero state would make every later value zero, since shifts and xors of zero give zero; a
  // zero seed is therefore replaced.
  explicit Xorshift(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }

 private:
  uint32_t state_;
};

// A run of records covering [first, end), mostly 16 bytes long; every
// `shortEvery`-th record is cut to `shortLength` bytes, which leaves a gap
// behind it in the memory image.
void AddRun(std::vector<FirmwareRecord>& records, Xorshift& gen, uint32_t first, uint32_t end,
            int shortEvery, uint8_t shortLength) {
  int n = 0;
  // The address advances by 16 whatever length the record gets, so a shortened record leaves its
  // remaining bytes uncovered: cut to 7 at 0x10C0, it leaves 0x10C7 to 0x10CF without data.
  for (uint32_t at = first; at < end; at += 16, ++n) {
    FirmwareRecord r{};
    r.address = at;
    r.type = 0;
    uint32_t left = end - at;
    // The last record takes only what is left: the run 0x0600 to 0x0BBB ends with 11 bytes at
    // 0x0BB0.
    r.length = static_cast<uint8_t>(left < 16 ? left : 16);
    // Testing `shortEvery` first avoids a modulo by zero; 0 turns shortening off. With 13, the
    // records n = 12, 25, 38 and so on are cut.
    if (shortEvery > 0 && n % shortEvery == shortEvery - 1 && r.length > shortLength) {
      r.length = shortLength;
    }
    // One value is drawn per byte kept, so changing a run's length or cuts changes all bytes
    // generated after it from the same generator.
    for (int i = 0; i < r.length; ++i) r.data[i] = static_cast<uint8_t>(gen.Next() >> 11);
    records.push_back(r);
  }
}

// Indexed by the OldFirmwareTableId value, so the rows must keep the enum's order. Adapter type 0
// marks a base loader.
constexpr std::array<OldTableSpec, kOldFirmwareTableCount> kOldTableSpecs = {{
    {0x0B1A5E01u, 0, 0, 0},
    {0x0B1A5E02u, 0, 0, 0},
    {0x0B1A5E03u, 0, 0, 0},
    {0xC0F14002u, 4, 2, 136},
    {0xC0F14001u, 4, 1, 137},
    {0xC0F15002u, 5, 2, 140},
    {0xC0F15001u, 5, 1, 141},
    {0xC0F16002u, 6, 2, 138},
    {0xC0F16001u, 6, 1, 139},
}};

std::vector<FirmwareRecord> BuildOldTable(const OldTableSpec& spec) {
  std::vector<FirmwareRecord> records;
  // One generator feeds all runs of a table in turn; reordering them would change the bytes.
  Xorshift gen(spec.seed);
  if (spec.adapterType == 0) {
    // Base loader: vectors and the command interpreter below the firmware
    // header, and its tables above it, clear of the identity block.
    AddRun(records, gen, 0x0000, kOldFirmwareHeaderAddress, 0, 0);
    AddRun(records, gen, 0x0600, 0x0BBB, 11, 9);
  } else {
    FirmwareRecord header{};
    header.length = kOldFirmwareHeaderSize;
    header.address = kOldFirmwareHeaderAddress;
    header.data[0] = spec.firmwareId;
    header.data[1] = static_cast<uint8_t>(spec.adapterType);
    header.data[2] = static_cast<uint8_t>(spec.configuration);
    records.push_back(header);
    AddRun(records, gen, 0x1000, 0x2000, 13, 7);
    AddRun(records, gen, 0x2400, 0x2405, 0, 0);
  }
  records.push_back(FirmwareRecord{});  // end of table
  return records;
}

// Sizes must be multiples of four, with room for the header and the closing sum, because
// BuildImage fills whole words.
constexpr std::array<ImageSpec, 6> kImageSpecs = {{
    {21, true, kFlashImageSlot, 0xC111, 0x157, 0x1A00C000u, 65800},
    {21, false, kRamImageSlotA, 0xA521, 0x106, 0x20000000u, 4120},
    {21, false, kRamImageSlotB, 0xA121, 0x106, 0x10080000u, 5576},
    {17, true, kFlashImageSlot, 0xC011, 0x157, 0x1A006000u, 17960},
    {17, false, kRamImageSlotA, 0xA421, 0x106, 0x20000000u, 4072},
    {17, false, kRamImageSlotB, 0xA021, 0x106, 0x10080000u, 5480},
}};

// Stores the low byte first whatever the host's byte order; the caller guarantees four bytes from
// `at`.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t word) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(word >> (8 * i));
}

std::vector<uint8_t> BuildImage(const ImageSpec& spec) {
  std::vector<uint8_t> bytes(spec.size);
  PutWord(bytes, 0, kImageMagic);
  // Id 0xC111 with version 0x157 gives 0x0157C111.
  PutWord(bytes, 4, spec.imageId | (uint32_t{spec.version} << 16));
  PutWord(bytes, 8, spec.size);
  PutWord(bytes, 12, spec.loadAddress);
  Xorshift gen(0x1A6E0000u ^ (uint32_t{spec.imageId} << 8) ^ spec.size);
  // The strict bound leaves the last word free for the sum.
  for (size_t at = kImageHeaderSize; at + 4 < bytes.size(); at += 4) PutWord(bytes, at, gen.Next());
  // The sum wraps modulo 2^32 and covers the header too, so it is taken after every other word is
  // in place.
  uint32_t sum = 0;
  for (size_t at = 0; at + 4 < bytes.size(); at += 4) {
    sum +=
        bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (uint32_t{bytes[at + 3]} << 24);
  }
  PutWord(bytes, bytes.size() - 4, sum);
  return bytes;
}

struct Shipped {
  std::array<std::vector<FirmwareRecord>, kOldFirmwareTableCount> oldTables;
  std::array<std::vector<uint8_t>, kImageSpecs.size()> images;
  // The descriptors point into `images`, so those vectors must not be resized or replaced after
  // construction. Slots that no spec names stay zero.
  std::array<FirmwareImageDescriptor, kImageSetSize> flash21{}, ram21{}, flash17{}, ram17{};

  Shipped() {
    for (size_t i = 0; i < oldTables.size(); ++i) oldTables[i] = BuildOldTable(kOldTableSpecs[i]);
    for (size_t i = 0; i < kImageSpecs.size(); ++i) {
      const ImageSpec& s = kImageSpecs[i];
      // The image must be stored before its descriptor takes the data pointer.
      images[i] = BuildImage(s);
      auto& set = s.hwVersion == 21 ? (s.flash ? flash21 : ram21) : (s.flash ? flash17 : ram17);
      set[s.slot] = FirmwareImageDescriptor{
          1, s.imageId, s.version, 0, s.loadAddress, images[i].data(), s.size};
    }
  }
};

const Shipped& TheShipped() {
  // Built once, on the first call, and kept until program exit, so the spans handed out stay
  // valid; initialization of a local static is thread-safe.
  static const Shipped shipped;
  return shipped;
}

}  // namespace firmware_build

using namespace firmware_build;

std::span<const FirmwareRecord> OldFirmwareTable(OldFirmwareTableId id) {
  return TheShipped().oldTables[static_cast<size_t>(id)];
}

// Reads the spec row directly, without building the tables.
uint8_t OldFirmwareId(OldFirmwareTableId id) {
  return kOldTableSpecs[static_cast<size_t>(id)].firmwareId;
}

std::span<const FirmwareImageDescriptor> FlashImageSet(int hwVersion) {
  if (hwVersion == 21) return TheShipped().flash21;
  if (hwVersion == 17) return TheShipped().flash17;
  return {};
}

std::span<const FirmwareImageDescriptor> RamImageSet(int hwVersion) {
  if (hwVersion == 21) return TheShipped().ram21;
  if (hwVersion == 17) return TheShipped().ram17;
  return {};
}

uint64_t ShippedFirmwareId(int hwVersion) {
  auto flash = FlashImageSet(hwVersion);
  auto ram = RamImageSet(hwVersion);
  // Unknown versions yield empty spans, which must not be indexed below.
  if (flash.empty() || ram.empty()) return 0;
  // Widened before shifting so the high id is not lost; version 21 gives 0xC111A521A121.
  return (uint64_t{flash[kFlashImageSlot].imageId} << 32) |
         (uint64_t{ram[kRamImageSlotA].imageId} << 16) | ram[kRamImageSlotB].imageId;
}

}  // namespace protocol
