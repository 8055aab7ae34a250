// The gang firmware, built like the single firmware from fixed seeds (see
// protocol/firmware_build.h).
#include "protocol/gang_firmware.h"

#include <array>
#include <vector>

#include "protocol/firmware_build.h"

namespace protocol {
namespace {

using firmware_build::ImageSpec;
using firmware_build::OldTableSpec;

// Turns fixed seeds and ids into the gang adapters' firmware bytes and answers lookups on them.
// The first call that needs built data constructs one static object, which builds every RAM image
// and record table from the two spec arrays. Later calls hand out spans into that object, so
// callers own nothing and the data stays put. Unknown versions, types or configurations yield an
// empty span, zero or false.
constexpr std::array<ImageSpec, 4> kGangImageSpecs = {{
    {21, false, kRamImageSlotA, 0xA529, 0x106, 0x20000000u, 0xEA8},
    {21, false, kRamImageSlotB, 0xA129, 0x106, 0x10080000u, 0x18E8},
    {17, false, kRamImageSlotA, 0xA429, 0x106, 0x20000000u, 0xE58},
    {17, false, kRamImageSlotB, 0xA029, 0x106, 0x10080000u, 0x1898},
}};

// Types 5 and 6, configurations 2 and 1; type 3 has configuration 1 only.
constexpr std::array<OldTableSpec, 5> kOldGangSpecs = {{
    {0x6A463001u, 3, 1, kOldGangFirmwareIdConfig1},
    {0x6A465002u, 5, 2, kOldGangFirmwareIdConfig2},
    {0x6A465001u, 5, 1, kOldGangFirmwareIdConfig1},
    {0x6A466002u, 6, 2, kOldGangFirmwareIdConfig2},
    {0x6A466001u, 6, 1, kOldGangFirmwareIdConfig1},
}};

// The larger configuration carries a second block of code above the first.
constexpr uint32_t kConfig1ExtraFirst = 0x2800;
// Exclusive bound: 0x2E00 - 0x2800 is 0x600 bytes, which makes 96 records of 16.
constexpr uint32_t kConfig1ExtraEnd = 0x2E00;

std::vector<FirmwareRecord> BuildOldGangTable(const OldTableSpec& spec) {
  std::vector<FirmwareRecord> records = firmware_build::BuildOldTable(spec);
  if (spec.configuration != 1) return records;
  records.pop_back();  // the end record goes back on after the extra block
  // The generator state runs on across all the records, so changing the seed, the shifts or the
  // loop order changes every later byte. It must not start at zero, because xorshift would then
  // yield only zeros.
  uint32_t state = spec.seed ^ 0x5EED1111u;
  for (uint32_t at = kConfig1ExtraFirst; at < kConfig1ExtraEnd; at += 16) {
    FirmwareRecord r{};
    r.address = at;
    r.length = 16;
    for (int i = 0; i < r.length; ++i) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      r.data[i] = static_cast<uint8_t>(state >> 11);
    }
    records.push_back(r);
  }
  records.push_back(FirmwareRecord{});
  return records;
}

// The descriptors point into the vectors in `images`, so those must not be resized once built, and
// a copy of this object would still point at the original's bytes.
struct GangShipped {
  std::array<std::vector<uint8_t>, kGangImageSpecs.size()> images;
  std::array<FirmwareImageDescriptor, kImageSetSize> ram21{}, ram17{};
  std::array<std::vector<FirmwareRecord>, kOldGangSpecs.size()> oldTables;

  GangShipped() {
    for (size_t i = 0; i < kGangImageSpecs.size(); ++i) {
      const ImageSpec& s = kGangImageSpecs[i];
      images[i] = firmware_build::BuildImage(s);
      // Any version other than 21 lands in the set for 17, so a spec row for a third version needs
      // its own branch here.
      auto& set = s.hwVersion == 21 ? ram21 : ram17;
      set[s.slot] = FirmwareImageDescriptor{
          1, s.imageId, s.version, 0, s.loadAddress, images[i].data(), s.size};
    }
    for (size_t i = 0; i < kOldGangSpecs.size(); ++i)
      oldTables[i] = BuildOldGangTable(kOldGangSpecs[i]);
  }
};

const GangShipped& TheGangShipped() {
  static const GangShipped shipped;
  return shipped;
}

}  // namespace

std::span<const FirmwareImageDescriptor> GangRamImageSet(int hwVersion) {
  if (hwVersion == 21) return TheGangShipped().ram21;
  if (hwVersion == 17) return TheGangShipped().ram17;
  return {};
}

uint64_t GangFirmwareId(int hwVersion) {
  auto flash = GangFlashImageSet(hwVersion);
  auto ram = GangRamImageSet(hwVersion);
  if (flash.empty() || ram.empty()) return 0;
  // Widening comes before the shifts because a 16-bit id promotes only to int. For version 21, ids
  // 0xA529 and 0xA129 fill the low 32 bits as 0xA529A129.
  return (uint64_t{flash[kFlashImageSlot].imageId} << 32) |
         (uint64_t{ram[kRamImageSlotA].imageId} << 16) | ram[kRamImageSlotB].imageId;
}

bool IsGangRamImage(int hwVersion, uint16_t imageIdA, uint16_t imageIdB) {
  auto ram = GangRamImageSet(hwVersion);
  return !ram.empty() && ram[kRamImageSlotA].imageId == imageIdA &&
         ram[kRamImageSlotB].imageId == imageIdB;
}

std::span<const FirmwareRecord> OldGangFirmwareTable(int adapterType, int configuration) {
  for (size_t i = 0; i < kOldGangSpecs.size(); ++i) {
    if (kOldGangSpecs[i].adapterType == adapterType &&
        kOldGangSpecs[i].configuration == configuration) {
      // Tables are built in spec order, so the index of the matching spec also selects its table.
      return TheGangShipped().oldTables[i];
    }
  }
  return {};
}

uint8_t OldGangFirmwareId(int configuration) {
  return configuration == 2   ? kOldGangFirmwareIdConfig2
         : configuration == 1 ? kOldGangFirmwareIdConfig1
                              : 0;
}

bool IsOldGangFirmwareId(uint8_t id) {
  return id == kOldGangFirmwareIdConfig1 || id == kOldGangFirmwareIdConfig2;
}

}  // namespace protocol
