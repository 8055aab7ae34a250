/*
 * Checks the firmware that the protocol layer hands out for gang adapters, by comparing lookups
 * with fixed ids, sizes and addresses. The newer adapters, hardware 17 and 21, get a set of whole
 * images, and the test walks the bytes of each RAM image from its header to its closing sum. The
 * older types 5 and 6 get a table of address records instead, which must hold a header record and
 * finish with an empty one. The flash image is compared by pointer, so both firmware kinds must
 * share the very same bytes.
 */
#include "protocol/gang_firmware.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds a 32-bit word from four bytes, lowest first, so the result does not depend on the host's
// byte order: 29 A5 06 01 gives 0x0106A529. The top byte is widened to uint32_t before its shift,
// because as a promoted int a value of 0x80 or more would be shifted into the sign bit. Four bytes
// must be readable at p.
uint32_t LeWord(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24;
}

TEST(GangFirmware, NewerAdaptersReportTheGangIds) {
  // The low 32 bits of the id are the two RAM image ids, slot A's above slot B's: 0xA529 and
  // 0xA129 for hardware 21, 0xA429 and 0xA029 for hardware 17. These are the same ids that the
  // image test below expects in the image headers.
  EXPECT_EQ(protocol::GangFirmwareId(21), 0xC111A529A129ull);
  EXPECT_EQ(protocol::GangFirmwareId(17), 0xC011A429A029ull);
  // Hardware without a gang id gives 0 instead of an error.
  EXPECT_EQ(protocol::GangFirmwareId(2), 0u);
  // The single firmware's RAM images are not the gang's.
  EXPECT_FALSE(protocol::IsGangRamImage(21, 0xA521, 0xA121));
  // Both ids have to belong to the given hardware, so the pair accepted for 21 is refused for 17
  // on the next line.
  EXPECT_TRUE(protocol::IsGangRamImage(21, 0xA529, 0xA129));
  EXPECT_FALSE(protocol::IsGangRamImage(17, 0xA529, 0xA129));
}

// Runs the same checks over both RAM slots of both hardware numbers. The expected sizes and load
// addresses are written out here, so a replaced image needs its row changed too.
TEST(GangFirmware, RamImagesAreWholeImagesForTheBootLoader) {
  struct Case {
    int hw;
    int slot;
    uint16_t id;
    uint32_t load;
    uint32_t size;
  };
  const Case cases[] = {
      {21, protocol::kRamImageSlotA, 0xA529, 0x20000000u, 0xEA8},
      {21, protocol::kRamImageSlotB, 0xA129, 0x10080000u, 0x18E8},
      {17, protocol::kRamImageSlotA, 0xA429, 0x20000000u, 0xE58},
      {17, protocol::kRamImageSlotB, 0xA029, 0x10080000u, 0x1898},
  };
  for (const Case& c : cases) {
    // Adds the image id to each failure message of this round. It prints in decimal, so 0xA529
    // shows as 42281.
    SCOPED_TRACE(c.id);
    const auto set = protocol::GangRamImageSet(c.hw);
    // An assertion and not an expectation, because the next line indexes the set by slot. A
    // failure leaves the whole test, so the later cases and the flash comparison do not run
    // either.
    ASSERT_EQ(set.size(), size_t(protocol::kImageSetSize));
    const auto& d = set[c.slot];
    EXPECT_EQ(d.imageId, c.id);
    EXPECT_EQ(d.version, 0x106);
    EXPECT_EQ(d.loadAddress, c.load);
    // The size has to be right before any byte is read, since it bounds the sum loop and places
    // the last word.
    ASSERT_EQ(d.size, c.size);
    EXPECT_EQ(LeWord(d.data), protocol::kImageMagic);
    // The second header word holds the image id in its low half and the version in its high half:
    // 0x0106A529 for id 0xA529 and version 0x106.
    EXPECT_EQ(LeWord(d.data + 4), c.id | 0x106u << 16);
    EXPECT_EQ(LeWord(d.data + 8), c.size);
    EXPECT_EQ(LeWord(d.data + 12), c.load);
    uint32_t sum = 0;
    // Adds up every word but the last, the header included, wrapping at 32 bits. With size 0xEA8
    // the last word added is at 0xEA0, and the stored sum is read from 0xEA4. Taking the final
    // word into the loop would count the sum itself.
    for (uint32_t at = 0; at + 4 < d.size; at += 4) sum += LeWord(d.data + at);
    EXPECT_EQ(LeWord(d.data + d.size - 4), sum);
  }
  // The flash image is the single firmware's.
  EXPECT_EQ(protocol::GangFlashImageSet(21)[protocol::kFlashImageSlot].data,
            protocol::FlashImageSet(21)[protocol::kFlashImageSlot].data);
}

// Walks all four pairs of type and configuration, checks the header record's content and adds up
// the record lengths, so that the two configurations of one type can be compared afterwards.
TEST(GangFirmware, OlderTablesCarryTheGangHeader) {
  for (int type : {5, 6}) {
    // Indexed directly by configuration 1 or 2, so element 0 stays unused. It starts at zero again
    // for each type, because sizes are compared only within a type.
    size_t bytes[3] = {};
    for (int config : {1, 2}) {
      // Packs both loop values into one decimal number for failure messages: type 5 with
      // configuration 2 shows as 52.
      SCOPED_TRACE(type * 10 + config);
      const auto table = protocol::OldGangFirmwareTable(type, config);
      // Must stop the test on an empty table, since back() on an empty container is undefined.
      ASSERT_FALSE(table.empty());
      EXPECT_EQ(table.back().length, 0);  // end record
      bool header = false;
      for (const auto& r : table) {
        bytes[config] += r.length;
        if (r.address == protocol::kOldFirmwareHeaderAddress) {
          header = true;
          // The header record starts with the firmware id, the adapter type and the configuration,
          // in that order, which ties each table to the arguments it was asked for.
          EXPECT_EQ(r.data[0], protocol::OldGangFirmwareId(config));
          EXPECT_EQ(r.data[1], type);
          EXPECT_EQ(r.data[2], config);
        }
      }
      // Without this flag a table that lacks the header record would pass, because the checks
      // inside the loop would not run at all.
      EXPECT_TRUE(header);
    }
    EXPECT_LT(bytes[2], bytes[1]);  // configuration 2 is the smaller table
  }
  // The ids run against the configuration numbers: configuration 2 has the lower id, 128, and
  // configuration 1 has 129.
  EXPECT_EQ(protocol::OldGangFirmwareId(2), 128);
  EXPECT_EQ(protocol::OldGangFirmwareId(1), 129);
  // A type without an old gang firmware gives an empty table, which callers can test for before
  // using back().
  EXPECT_TRUE(protocol::OldGangFirmwareTable(4, 1).empty());
}

}  // namespace
