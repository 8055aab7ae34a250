/*
 * Checks the device table record by record, then the lookups that turn a record or a chip ID into
 * the engine's global flash map. A test sets g_setup.SelectedProcessorIndex and calls
 * Devtable_Select, which fills both the selected map (g_selectedDevice) and the target map
 * (g_flashStart, g_flashEnd, g_targetName and others). Devtable_Match_Chip then works from that
 * selection and may move the target map to another record while the selected map stays. Selection
 * therefore has to come before matching or range tests.
 */
#include "engine/device/device_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/setup/setup_keys.h"

namespace {

// The setup is global, so it is reset on both sides of a test: a processor index left behind would
// otherwise steer the next test's selection and chip match.
class DeviceTable : public ::testing::Test {
 protected:
  void SetUp() override { Setup_Reset_Defaults(); }
  void TearDown() override { Setup_Reset_Defaults(); }

  // A failed ASSERT here leaves only this helper, not the calling test, which would then run on
  // with the previous device's maps.
  static void Select(int32_t index) {
    g_setup.SelectedProcessorIndex = index;
    ASSERT_GT(Devtable_Select(), 0);
  }
};

// The table is data that the whole engine trusts: check it as a whole.
TEST_F(DeviceTable, RecordsAreConsistent) {
  // The table holds one more entry after the last record, with no flash size and an empty name, so
  // index kDeviceCount can be read but is no device.
  EXPECT_EQ(g_deviceTable[kDeviceCount].flashSize, 0);
  EXPECT_EQ(g_deviceTable[kDeviceCount].name[0], 0);
  std::set<std::string> names;
  for (int i = 0; i < kDeviceCount; ++i) {
    const DeviceRecord& r = g_deviceTable[i];
    SCOPED_TRACE(r.name);
    // Strictly less, so that the terminating zero fits into the array as well.
    ASSERT_LT(std::strlen(r.name), sizeof r.name);
    ASSERT_LT(std::strlen(r.matchName), sizeof r.matchName);
    EXPECT_TRUE(names.insert(r.name).second) << "duplicate name";
    EXPECT_GE(r.family, 1);
    EXPECT_LE(r.family, 3);
    EXPECT_GT(r.flashSize, 0);
    // The end is exclusive: a record at 0x8000 with 0x8000 bytes gives 0x10000, within the 256 KB
    // address space.
    EXPECT_LE(r.flashStart + r.flashSize, 0x40000);
    EXPECT_TRUE(r.flashWordSize == 1 || r.flashWordSize == 2 || r.flashWordSize == 4);
    EXPECT_GT(r.pageSize, 0);
    EXPECT_LE(r.pageSize, 2048);
    // A power of two shares no bit with the number below it: 0x400 & 0x3FF is 0, while 0x600 &
    // 0x5FF is 0x400.
    EXPECT_EQ(r.pageSize & (r.pageSize - 1), 0) << "page size is a power of two";
    EXPECT_EQ(r.flashSize % r.pageSize, 0) << "flash is whole pages";
    EXPECT_EQ(r.flashStart % r.pageSize, 0);
    EXPECT_EQ(r.pageSize % r.flashWordSize, 0);
    EXPECT_EQ(r.reserved, r.family == 3 ? 0 : 4);
    EXPECT_LE(r.ieeeSize, 8);
    EXPECT_LE(r.ieeeOffset + r.ieeeSize, r.infoSize);
    EXPECT_TRUE(r.newGeneration == 0 || r.newGeneration == 1);
    if (r.newGeneration) {
      EXPECT_EQ(r.infoSize, 2048) << "newer chips have an information page";
    }
    // Family 3 is matched on the whole 16-bit ID word, the others on its high byte alone, so the
    // ranges of chipId must not mix.
    if (r.family == 3) {
      EXPECT_GT(r.chipId, 0xFF) << "16-bit device ID";
      EXPECT_EQ(r.lockUnit, 0);
    } else {
      EXPECT_LE(r.chipId, 0xFF) << "8-bit chip ID";
      EXPECT_GT(r.lockUnit, 0);
      EXPECT_EQ(r.flashSize % r.lockUnit, 0);
    }
    // The match name is a record of the same chip ID.
    bool found = false;
    // A chip match can report the match name in place of the record's own, so both must stand for
    // the same ID and flash size.
    for (int j = 0; j < kDeviceCount; ++j) {
      if (std::strcmp(g_deviceTable[j].name, r.matchName) == 0) {
        found = true;
        EXPECT_EQ(g_deviceTable[j].chipId, r.chipId);
        EXPECT_EQ(g_deviceTable[j].flashSize, r.flashSize);
      }
    }
    EXPECT_TRUE(found) << "match name " << r.matchName;
  }
}

// The lock location is the start of the last 16 bytes of flash: 0x3FFFF - 15 = 0x3FFF0 for the
// CC2530F256. Apart from the CC1010, these rows have one lock group per 8 pages: the CC2533F96 has
// 96 pages of 1 KB, hence 12 groups.
TEST_F(DeviceTable, SelectSetsSelectedAndTargetMaps) {
  struct Case {
    int32_t index;
    int32_t family, start, end, page, word, groups, newer, lockLocation;
    const char* name;
  } cases[] = {
      {0, 2, 0, 0x7FFF, 128, 1, 2, 0, 0x7FF0, "CC1010"},
      {3, 1, 0, 0x7FFF, 1024, 2, 4, 0, 0x7FF0, "CC1110F32"},
      {6, 1, 0, 0x1FFFF, 2048, 4, 8, 0, 0x1FFF0, "CC2430F128"},
      {26, 1, 0, 0x3FFFF, 2048, 4, 16, 1, 0x3FFF0, "CC2530F256"},
      {30, 1, 0, 0x17FFF, 1024, 4, 12, 1, 0x17FF0, "CC2533F96"},
      {41, 3, 0x8000, 0xFFFF, 1024, 4, 4, 0, 0xFFF0, "CC8530"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_setup.SelectedProcessorIndex = c.index;
    // The result is the number of lock groups, which doubles as the success flag because 0 means a
    // refused index.
    EXPECT_EQ(Devtable_Select(), c.groups);
    EXPECT_EQ(g_targetFamily, c.family);
    EXPECT_EQ(g_selectedDevice.start, c.start);
    EXPECT_EQ(g_selectedDevice.end, c.end);
    EXPECT_STREQ(g_selectedDevice.name, c.name);
    EXPECT_EQ(g_flashStart, c.start);
    EXPECT_EQ(g_flashEnd, c.end);
    EXPECT_EQ(g_pageSize, c.page);
    EXPECT_EQ(g_flashWordSize, c.word);
    EXPECT_EQ(g_lockGroups, c.groups);
    EXPECT_EQ(g_newGeneration, c.newer);
    EXPECT_EQ(g_lockLocation, c.lockLocation);
    EXPECT_STREQ(g_targetName, c.name);
  }
}

TEST_F(DeviceTable, SelectRefusesAnIndexThatIsNoRecord) {
  Select(5);
  // Below the table, the empty end entry, and far past it. A refusal must leave both maps as the
  // last valid selection set them.
  for (int32_t bad : {-1, kDeviceCount, 99}) {
    g_setup.SelectedProcessorIndex = bad;
    EXPECT_EQ(Devtable_Select(), 0);
    EXPECT_EQ(Devtable_Apply_Target(), 0);
    EXPECT_STREQ(g_selectedDevice.name, "CC2430F64");
    EXPECT_EQ(g_flashEnd, 0xFFFF);
  }
}

TEST_F(DeviceTable, FindByNameComparesTheFirstWordWithoutCase) {
  EXPECT_EQ(Devtable_Find_By_Name("cc2530f256"), 26);
  EXPECT_EQ(g_setup.SelectedProcessorIndex, 26);
  EXPECT_EQ(Devtable_Find_By_Name("  RC11XX-16KB   some comment"), 20);
  // Neither a prefix of a record's name nor a name with an extra character counts as a match.
  EXPECT_EQ(Devtable_Find_By_Name("CC2530"), -1);
  EXPECT_EQ(Devtable_Find_By_Name("CC2530F2567"), -1);
  EXPECT_EQ(Devtable_Find_By_Name(""), -1);
  // A successful search selects the record it found; the three failed ones since index 20 have
  // left that selection alone.
  EXPECT_EQ(g_setup.SelectedProcessorIndex, 20);
}

TEST_F(DeviceTable, SetGenerationChoosesRamMapping) {
  EXPECT_EQ(Devtable_Set_Generation(0xA5), 1);
  EXPECT_EQ(g_newGeneration, 1);
  EXPECT_EQ(g_ramLoadAddr, 0x0000);
  EXPECT_EQ(g_ramRunAddr, 0x8000);
  EXPECT_EQ(Devtable_Set_Generation(0x85), 1);
  EXPECT_EQ(g_newGeneration, 0);
  EXPECT_EQ(g_ramLoadAddr, 0xF000);
  EXPECT_EQ(g_ramRunAddr, 0xF000);
  // 0x95 is the CC1010's ID and the CC2533's: which one depends on the
  // selection.
  g_setup.SelectedProcessorIndex = 0;
  EXPECT_EQ(Devtable_Set_Generation(0x95), 1);
  EXPECT_EQ(g_newGeneration, 0);
  g_setup.SelectedProcessorIndex = 29;
  EXPECT_EQ(Devtable_Set_Generation(0x95), 1);
  EXPECT_EQ(g_newGeneration, 1);
  EXPECT_EQ(Devtable_Set_Generation(0x77), 0);
  // The call before left the generation at 1, so an unknown ID does not keep the old state but
  // falls back to the older mapping.
  EXPECT_EQ(g_newGeneration, 0);
  EXPECT_EQ(g_ramRunAddr, 0xF000);
}

// One end inside the flash is enough. From -0x10, a length of 0x11 has its last byte at 0 and
// counts, while 0x10 ends at -1 and does not. A length of zero or less is never in flash, even at
// a valid address, and the last row's end lies beyond 32 bits.
TEST_F(DeviceTable, RangeInFlashTestsFirstAndLastByte) {
  Select(3);  // 0..0x7FFF
  struct Case {
    int32_t addr, len, expected;
  } cases[] = {
      {0, 1, 1},      {0x7FFF, 1, 1},   {0x7FF0, 0x20, 1},
      {0x8000, 1, 0}, {-0x10, 0x11, 1}, {-0x10, 0x10, 0},
      {0x100, 0, 0},  {0x100, -4, 0},   {0x7FFFFFF0, 0x7FFFFFFF, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Devtable_Range_In_Flash(1, c.addr, c.len), c.expected) << c.addr << "+" << c.len;
    EXPECT_EQ(Devtable_Range_In_Flash(0, c.addr, c.len), c.expected) << c.addr << "+" << c.len;
  }
  // The target map may differ from the selection after a connect.
  Devtable_Match_Chip(0xA500, 8192, 0x40000);
  // The first argument picks the map: 1 the target's, which the match moved to a 256 KB chip, 0
  // the selection's, which still ends at 0x7FFF.
  EXPECT_EQ(Devtable_Range_In_Flash(1, 0x20000, 4), 1);
  EXPECT_EQ(Devtable_Range_In_Flash(0, 0x20000, 4), 0);
}

// Chip matching: the selected record first, then a search of the table.
TEST_F(DeviceTable, MatchChip) {
  struct Case {
    const char* what;
    int32_t selected, id, ram, flash;
    int32_t result, match;
    int32_t flashEnd;
    const char* targetName;
  } cases[] = {
      {"selected CC2533F64 fits", 29, 0x9501, 4096, 0x10000, 1, 1, 0xFFFF, "CC2533F64"},
      {"CC1010 selected: search finds the CC2533, flag stays", 0, 0x9501, 4096, 0x10000, 1, 1,
       0xFFFF, "CC2533F64"},
      {"RC11xx-16kB fits a CC1110 with equal RAM", 20, 0x0102, 2048, 0, 1, 1, 0x3FFF,
       "RC11xx-16kB"},
      {"CC2510 without RAM detection", 12, 0x8104, 1234, 0, 1, 1, 0x7FFF, "CC2510F32"},
      {"RAM unknown fits the selection", 5, 0x8503, 0, 0x40000, 1, 1, 0xFFFF, "CC2430F64"},
      {"other size: the record that fits, no match", 24, 0xA500, 8192, 0x40000, 1, 0, 0x3FFFF,
       "CC2530F256"},
      {"all unknown: the largest record of the ID", 36, 0xA500, 0, 0, 1, 0, 0x3FFFF, "CC2530F256"},
      {"equal sizes: the later record wins", 1, 0x0101, 2048, 0, 1, 0, 0x3FFF, "CC1110F16"},
      {"the match name is reported", 22, 0x8500, 4096, 0x8000, 1, 0, 0x7FFF, "CC2430F32"},
      {"a family-3 device ID", 40, 0x8530, 0, 0, 1, 0, 0xFFFF, "CC8530"},
      {"family-3 selection fits", 41, 0x8530, 28672, 0x8000, 1, 1, 0xFFFF, "CC8530"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select(c.selected);
    EXPECT_EQ(Devtable_Match_Chip(c.id, c.ram, c.flash), c.result);
    EXPECT_EQ(g_chipMatch, c.match);
    EXPECT_EQ(g_flashEnd, c.flashEnd);
    EXPECT_STREQ(g_targetName, c.targetName);
    // The lock location has to follow the matched flash end, not the selected one.
    EXPECT_EQ(g_lockLocation, g_flashEnd - 15);
  }
}

TEST_F(DeviceTable, MatchChipReportsIdText) {
  Select(26);
  Devtable_Match_Chip(0xA512, 8192, 0x40000);
  EXPECT_STREQ(g_chipIdText, "0xA5  0x12");
  EXPECT_EQ(g_chipIdRead, 0xA5);
  EXPECT_EQ(g_lastIdWord, 0xA512);
  Select(39);
  Devtable_Match_Chip(0x8520, 0, 0);
  EXPECT_STREQ(g_chipIdText, "0x8520");
  EXPECT_EQ(g_chipIdRead, 0x8520);
  // A family-3 match leaves g_lastIdWord alone, so it still holds the word from the CC2530 match
  // above.
  EXPECT_EQ(g_lastIdWord, 0xA512);
}

// Here the sizes are known but wrong for the ID. Passing 0 for them instead would let the search
// accept a record, as in the test above.
TEST_F(DeviceTable, UnknownChipIsNoMatch) {
  struct Case {
    int32_t selected, id, ram, flash;
  } cases[] = {
      {26, 0x7700, 8192, 0x40000},  // no record carries the ID
      {26, 0xA500, 1024, 0x40000},  // no CC2530 record has this RAM
      {26, 0xA500, 8192, 0x30000},  // nor this flash
      {39, 0x1234, 0, 0},
  };
  for (const Case& c : cases) {
    Select(c.selected);
    EXPECT_EQ(Devtable_Match_Chip(c.id, c.ram, c.flash), 0);
    EXPECT_EQ(g_chipMatch, 0) << std::hex << c.id;
  }
}

TEST_F(DeviceTable, ListText) {
  std::string text = Devtable_List_Text();
  // With a start position of 0, rfind can match only at the very beginning, which makes this a
  // prefix test.
  EXPECT_EQ(text.rfind("List of supported CCxx microcontrollers.\r\n"
                       "Index - used in the Multi-YQD API-DLL \r\n\r\n"
                       "--------------------------------\r\n"
                       "Index,  MCU Name\r\n"
                       "--------------------------------\r\n"
                       "  1  -  CC1110F8 \r\n"
                       "  2  -  CC1110F16 \r\n",
                       0),
            0u);
  // The printed number is the table index itself, and the list begins at 1, so the CC1010 at index
  // 0 does not appear.
  EXPECT_NE(text.find(" 42  -  CC8531 \r\n"), std::string::npos);
  EXPECT_EQ(text.find("CC1010"), std::string::npos);
}

TEST_F(DeviceTable, IeeeOptions) {
  // Mask 2 lists the manual options only; mask 1 all seven.
  EXPECT_EQ(Ieee_Option_Position(1, 6), 6);
  EXPECT_EQ(Ieee_Option_Position(2, 2), 2);
  EXPECT_EQ(Ieee_Option_Value(2, 1), 1);
  // A position past the end of the list yields option 0: position 3 with the manual options,
  // position 7 with all seven, whose positions run from 0 to 6.
  EXPECT_EQ(Ieee_Option_Value(2, 3), 0);
  EXPECT_EQ(Ieee_Option_Value(1, 4), 4);
  EXPECT_EQ(Ieee_Option_Value(1, 7), 0);
  EXPECT_STREQ(g_ieeeOptions[3].text, "Autoprogram -> Enforce BLANK flash in IEEE location");
}

}  // namespace
