// The chip figure table is consistent: names, sizes, page and lock
// multiples, and what the newer chips' CHIPINFO registers say.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sim/cc/figures.h"

namespace sim::cc {
namespace {

TEST(ChipFigures, RowsAreConsistent) {
  std::set<std::string> names;
  for (const ChipFigures& c : ChipTable()) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(names.insert(c.name).second) << "name twice";
    EXPECT_EQ(FindChip(c.name), &c);
    EXPECT_TRUE(c.flashWord == 2 || c.flashWord == 4);
    EXPECT_EQ(c.flashSize % c.pageSize, 0u);
    EXPECT_EQ(c.pageSize % c.flashWord, 0);
    EXPECT_EQ(c.pageSize % c.lockUnit, 0);
    EXPECT_EQ(c.ramSize % 1024, 0u);
    EXPECT_LE(c.flashSize, 0x40000u);
    EXPECT_NE(c.chipId, 0x00);
    EXPECT_NE(c.chipId, 0xFF);
    EXPECT_NE(c.revision, 0x00);
    EXPECT_NE(c.revision, 0xFF);
    EXPECT_GE(c.hwBreakpoints, 1);
    EXPECT_LE(c.hwBreakpoints, 4);
    if (c.generation == Generation::kNewer) {
      EXPECT_EQ(c.flashWord, 4);
      EXPECT_LE(c.ramSize, 8192u);
      EXPECT_LE(c.ieeeOffset + c.ieeeSize, c.infoSize);
      EXPECT_LE(c.flashSize / c.lockUnit, 128u);  // one bit each, bit 127 the debug lock
      // CHIPINFO0 flash size codes as the data sheets give them.
      uint32_t kb = c.flashSize / 1024;
      int code = c.chipId == 0x44   ? int(kb / 4 - 1)  // 4 KB steps, code 1 for 8 KB
                 : c.chipId == 0x95 ? int(kb / 32)
                                    : (kb == 32    ? 1
                                       : kb == 64  ? 2
                                       : kb == 128 ? 3
                                                   : 4);
      EXPECT_EQ(c.flashSizeCode, code);
    } else {
      EXPECT_GE(c.infoSize, c.flashWord);
      EXPECT_LE(c.flashSize, 0x20000u);
    }
  }
  EXPECT_EQ(FindChip("cc2530f256"), FindChip("CC2530F256"));
  EXPECT_EQ(FindChip("CC2530"), nullptr);
}

}  // namespace
}  // namespace sim::cc
