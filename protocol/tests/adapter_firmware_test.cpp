/*
 * Holds the adapter firmware data to fixed expectations. For hardware versions 21 and 17 it
 * compares the flash and RAM image descriptors, and the header bytes inside each image, with a
 * table of known values, then checks the 48-bit id joined from them. The older record tables are
 * laid out on a map of adapter memory, which exposes overlaps and shows who writes the firmware
 * header. The tests share no state, so their order does not matter.
 */
#include "protocol/adapter_firmware.h"

#include <gtest/gtest.h>

#include "protocol/adapter_identity.h"

namespace protocol {
namespace {

struct ExpectedImage {
  int hwVersion;
  bool flash;
  int slot;
  uint16_t imageId;
  uint16_t version;
  uint32_t loadAddress;
  uint32_t size;
};

TEST(AdapterFirmware, ImageDescriptorsAreTheShippedOnes) {
  const ExpectedImage expected[] = {
      {21, true, 1, 0xC111, 0x157, 0x1A00C000, 65800},
      {21, false, 2, 0xA521, 0x106, 0x20000000, 4120},
      {21, false, 3, 0xA121, 0x106, 0x10080000, 5576},
      {17, true, 1, 0xC011, 0x157, 0x1A006000, 17960},
      {17, false, 2, 0xA421, 0x106, 0x20000000, 4072},
      {17, false, 3, 0xA021, 0x106, 0x10080000, 5480},
  };
  for (const auto& e : expected) {
    auto set = e.flash ? FlashImageSet(e.hwVersion) : RamImageSet(e.hwVersion);
    ASSERT_EQ(set.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      const auto& d = set[i];
      // A RAM set fills both slots 2 and 3, so the row for one must not expect the other to be
      // empty; each has its own row.
      bool inUse = i == e.slot || (!e.flash && (i == 2 || i == 3));
      if (!inUse) {
        EXPECT_EQ(d.imageId, 0);
        EXPECT_EQ(d.data, nullptr);
        EXPECT_EQ(d.size, 0u);
      }
    }
    const auto& d = set[e.slot];
    EXPECT_EQ(d.bootTarget, 1);
    EXPECT_EQ(d.imageId, e.imageId);
    EXPECT_EQ(d.version, e.version);
    EXPECT_EQ(d.loadAddress, e.loadAddress);
    EXPECT_EQ(d.size, e.size);
    // ADP_BOOT_LOAD carries 4 bytes a word, so an image has to be whole words.
    EXPECT_EQ(d.size % 4, 0u);
    ASSERT_NE(d.data, nullptr);
    // The image declares itself in its header.
    uint32_t magic = d.data[0] | d.data[1] << 8 | d.data[2] << 16 | uint32_t{d.data[3]} << 24;
    EXPECT_EQ(magic, kImageMagic);
    EXPECT_EQ(d.data[4] | d.data[5] << 8, e.imageId);
  }
  EXPECT_TRUE(FlashImageSet(2).empty());
  EXPECT_TRUE(RamImageSet(1).empty());
}

TEST(AdapterFirmware, ShippedIdsJoinTheImageIds) {
  // Flash slot 1 gives the top 16 bits, RAM slot 2 the middle and RAM slot 3 the low ones: C111,
  // A521, A121.
  EXPECT_EQ(ShippedFirmwareId(21), 0xC111A521A121ull);
  EXPECT_EQ(ShippedFirmwareId(17), 0xC011A421A021ull);
  EXPECT_EQ(ShippedFirmwareId(2), 0u);
}

TEST(AdapterFirmware, ImagesDifferFromEachOther) {
  auto a = FlashImageSet(21)[1];
  auto b = FlashImageSet(17)[1];
  int same = 0;
  // The bound is the smaller image, 17960 bytes, so the index stays inside both. Evenly spread
  // bytes would agree about once in 256, some 70 times, well below the limit of 280.
  for (uint32_t i = kImageHeaderSize; i < b.size; ++i) same += a.data[i] == b.data[i];
  EXPECT_LT(same, static_cast<int>(b.size) / 64);
}

TEST(AdapterFirmware, RecordTablesAreWellFormed) {
  for (int t = 0; t < kOldFirmwareTableCount; ++t) {
    auto id = static_cast<OldFirmwareTableId>(t);
    auto table = OldFirmwareTable(id);
    ASSERT_GE(table.size(), 2u) << t;
    EXPECT_EQ(table.back().length, 0) << t;
    // Maps each address to the index of the record that writes it, -1 for none.
    std::vector<int> owner(kAdapterMemorySize, -1);
    // Stops before the last row, the terminator of length 0.
    for (size_t r = 0; r + 1 < table.size(); ++r) {
      const auto& rec = table[r];
      ASSERT_GE(rec.length, 1);
      ASSERT_LE(rec.length, 16);
      EXPECT_EQ(rec.type, 0);
      // Must stop the test on failure, because the loop below indexes owner with these addresses.
      ASSERT_LT(rec.address + rec.length, static_cast<uint32_t>(kAdapterMemorySize));
      for (uint32_t a = rec.address; a < rec.address + rec.length; ++a) {
        EXPECT_EQ(owner[a], -1) << "overlap at " << a;
        owner[a] = static_cast<int>(r);
        // The identity block belongs to the host.
        EXPECT_FALSE(a >= kInfoBlockAddress && a < kInfoBlockAddress + kInfoBlockSize);
      }
    }
    // Relies on the enum order: base tables first, configuration tables from kType4Config2 on.
    bool config = t >= static_cast<int>(OldFirmwareTableId::kType4Config2);
    // Configuration tables carry the firmware header; base tables leave it alone.
    EXPECT_EQ(owner[kOldFirmwareHeaderAddress] >= 0, config) << t;
    if (config) {
      const auto& h = table[owner[kOldFirmwareHeaderAddress]];
      EXPECT_EQ(h.data[0], OldFirmwareId(id));
    } else {
      EXPECT_EQ(OldFirmwareId(id), 0);
    }
  }
  EXPECT_EQ(OldFirmwareId(OldFirmwareTableId::kType4Config2), 136);
  EXPECT_EQ(OldFirmwareId(OldFirmwareTableId::kType4Config1), 137);
  EXPECT_EQ(OldFirmwareId(OldFirmwareTableId::kType5Config2), 140);
  EXPECT_EQ(OldFirmwareId(OldFirmwareTableId::kType5Config1), 141);
  EXPECT_EQ(OldFirmwareId(OldFirmwareTableId::kType6Config2), 138);
  EXPECT_EQ(OldFirmwareId(OldFirmwareTableId::kType6Config1), 139);
}

}  // namespace
}  // namespace protocol
