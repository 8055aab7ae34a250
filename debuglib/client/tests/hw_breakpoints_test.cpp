// The hardware-breakpoint table: which row a breakpoint takes, what is
// written to the target, and when the table is full.
#include "debuglib/client/hw_breakpoints.h"

#include <gtest/gtest.h>

#include <vector>

namespace hilclient {
namespace {

struct Row {
  int enabled, bank;
  uint32_t address;
  bool operator==(const Row&) const = default;
};

class HwBreakpointRows : public testing::Test {
 protected:
  HwBreakpointRows()
      : table_([this](const HwBreakpointSlot* rows) {
          std::vector<Row> written;
          for (int i = 0; i < kHwBreakpointRows; ++i)
            written.push_back({rows[i].enabled, rows[i].bank, rows[i].address});
          writes_.push_back(written);
          return answer_;
        }) {}
  std::vector<std::vector<Row>> writes_;
  int answer_ = 1;
  HwBreakpointTable table_;
};

TEST_F(HwBreakpointRows, BanksFollowTheAddress) {
  struct Case {
    int bank;
    uint32_t address;
    int rowBank;
  } cases[] = {{0, 0x1234, 0}, {3, 0x1234, 0}, {0, 0x9234, 1}, {1, 0x9234, 1},
               {2, 0x8000, 2}, {0, 0x7FFF, 0}, {7, 0xFFFF, 7}};
  for (const Case& c : cases)
    EXPECT_EQ(HwBreakpointTable::RowBank(c.bank, c.address), c.rowBank)
        << c.bank << " " << std::hex << c.address;
}

TEST_F(HwBreakpointRows, RowsAreReusedTakenInOrderAndLimitedToTheUsableCount) {
  EXPECT_EQ(table_.Set(0, 0x1234), 1);
  EXPECT_EQ(table_.Set(0, 0x1234), 1);  // the same one again: one row
  EXPECT_EQ(table_.Set(0, 0x9234), 1);
  EXPECT_EQ(table_.Set(1, 0x9234), 1);  // bank 0 there counts as 1: the same row
  ASSERT_EQ(writes_.size(), 4u);
  EXPECT_EQ(writes_.back(),
            (std::vector<Row>{{1, 0, 0x1234}, {1, 1, 0x9234}, {0, 0, 0}, {0, 0, 0}}));
  EXPECT_EQ(table_.Set(2, 0x8100), 1);
  EXPECT_EQ(table_.Set(0, 0x0100), 1);
  writes_.clear();
  EXPECT_EQ(table_.Set(0, 0x0200), kAllBreakpointsUsed);  // a fifth
  EXPECT_TRUE(writes_.empty());

  // A cleared row is the first free one again.
  EXPECT_EQ(table_.Clear(1, 0x9234), 1);
  EXPECT_EQ(table_.Set(0, 0x0200), 1);
  EXPECT_EQ(writes_.back(),
            (std::vector<Row>{{1, 0, 0x1234}, {1, 0, 0x0200}, {1, 2, 0x8100}, {1, 0, 0x0100}}));

  // A device with two breakpoints: the third is refused.
  HwBreakpointTable two([](const HwBreakpointSlot*) { return 1; });
  two.SetUsable(2);
  EXPECT_EQ(two.Set(0, 0x10), 1);
  EXPECT_EQ(two.Set(0, 0x20), 1);
  EXPECT_EQ(two.Set(0, 0x30), kAllBreakpointsUsed);
  two.SetUsable(9);
  EXPECT_EQ(two.Usable(), kHwBreakpointRows);
}

TEST_F(HwBreakpointRows, ClearingAndWritingAnswerTheTargetsResult) {
  EXPECT_EQ(table_.Clear(0, 0x1234), 0);  // no such row: silent, nothing written
  EXPECT_TRUE(writes_.empty());
  ASSERT_EQ(table_.Set(0, 0x1234), 1);
  answer_ = 0;
  EXPECT_EQ(table_.Set(0, 0x2000), 0);  // the write failed
  answer_ = 1;
  EXPECT_EQ(table_.Write(), 1);         // a reset writes the rows again
  EXPECT_EQ(writes_.back()[0], (Row{1, 0, 0x1234}));
  EXPECT_EQ(table_.ClearAll(), 1);
  EXPECT_EQ(writes_.back(), std::vector<Row>(4, Row{0, 0, 0}));
  table_.SetUsable(0);
  writes_.clear();
  EXPECT_EQ(table_.ClearAll(), 0);
  EXPECT_EQ(table_.Clear(0, 0x1234), 0);
  EXPECT_EQ(table_.Set(0, 0x1234), kAllBreakpointsUsed);
  EXPECT_TRUE(writes_.empty());
}

}  // namespace
}  // namespace hilclient
