// The direct flash exports as a caller meets them, in both builds: a blank
// check covers its whole range, however long, and answers per target; a
// page erase names a page of the chip's flash or erases nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "apilib/tests/ops/ops_bench.h"
#include "gang/engine/debug_gang.h"

namespace {

using opstest::Targets;

struct Board {
  const char* name;
  bool gang;
};

void PrintTo(const Board& b, std::ostream* os) { *os << b.name; }

const Board kBoards[] = {{"Single", false}, {"Gang", true}};

// The target that gets the written byte; the others stay erased.
constexpr int kDirtyPort = 4;

class DirectFlash : public opstest::OpsBench, public ::testing::WithParamInterface<Board> {
 protected:
  void Open(const char* part = "CC2530F256") {
    Start(GetParam().gang, Targets(Ports(), part), part);
    ASSERT_EQ(Run(kOpOpenTarget), 1) << Report();
    Api_Report_Clear();
  }
  int Ports() const { return GetParam().gang ? 6 : 1; }
  int Dirty() const { return GetParam().gang ? kDirtyPort : 1; }
  uint8_t All() const { return GetParam().gang ? 0x3F : 0x01; }
  uint8_t AllButDirty() const {
    return GetParam().gang ? static_cast<uint8_t>(0x3F & ~(1 << (kDirtyPort - 1))) : 0;
  }
  // A byte of a target's flash changed, and the sums kept from before
  // dropped, as a write through the library drops them.
  void Program(int port, int32_t at, uint8_t value) {
    Flash(port)[at] = value;
    Tgt_Clear_Sum_Cache();
  }
};

// One programmed byte at the start, the middle or the end of a range makes
// the range not blank on its target alone, whatever the range's length:
// below 64 KB, exactly 64 KB and beyond, up to the largest range taken.
TEST_P(DirectFlash, BlankCheckSeesOneByteAnywhereInItsRange) {
  Open();
  struct Range {
    int32_t start;
    int32_t stop;
  };
  const Range ranges[] = {
      {0, 0x7FF}, {0, 0xFFFF}, {0, 0x10000}, {0, 0x1FFFF}, {0, 0x3FFFD},
      // Odd starts and ends, pieces that begin one byte before a bank, and
      // blocks that reach into the window the sums routine runs in.
      {0x7FFF, 0x18000}, {0x11, 0x2345F}, {0x30001, 0x3FFFD},
      // Below 64 KB: an odd length, and one across a bank boundary.
      {0x105, 0x7F3}, {0x7FC1, 0x80FF},
  };
  for (const Range& r : ranges) {
    const int32_t middle = r.start + (r.stop - r.start) / 2;
    SCOPED_TRACE(testing::Message() << std::hex << r.start << ".." << r.stop);
    EXPECT_EQ(Api_Sectors_Blank_Check(r.start, r.stop), All()) << Report();
    for (const int32_t at : {r.start, middle, r.stop, r.stop / 0x8000 * 0x8000}) {
      if (at < r.start) continue;
      SCOPED_TRACE(testing::Message() << "byte at " << std::hex << at);
      Program(Dirty(), at, 0xFE);
      EXPECT_EQ(Api_Sectors_Blank_Check(r.start, r.stop), AllButDirty()) << Report();
      Program(Dirty(), at, 0xFF);
    }
  }
  // The bytes just outside a range do not count.
  Program(Dirty(), 0x0FFF, 0x00);
  Program(Dirty(), 0x21000, 0x00);
  EXPECT_EQ(Api_Sectors_Blank_Check(0x1000, 0x20FFF), All()) << Report();
}

TEST_P(DirectFlash, BlankCheckReportsItsOutcome) {
  Open();
  EXPECT_EQ(Api_Sectors_Blank_Check(0, 0x1FFFF), All());
  EXPECT_EQ(Report(), "Blank checking segment ............." "...\t done\r\n");
  for (int p = 1; p <= Ports(); ++p) Program(p, 0x1FFFF, 0x7F);
  Api_Report_Clear();
  EXPECT_EQ(Api_Sectors_Blank_Check(0, 0x1FFFF), 0);
  EXPECT_EQ(Report(), "Blank checking segment ............." "...\t failed\r\n");
}

// An address outside the chip's flash erases nothing and says failed.
TEST_P(DirectFlash, SegmentEraseOutsideTheFlashErasesNothing) {
  struct Case {
    const char* part;
    int32_t address;
  };
  for (const Case c : {Case{"CC2530F256", 0x40000}, Case{"CC2530F256", -1},
                       Case{"CC2530F32", 0x8000}, Case{"CC2530F32", 0x3FFFF}}) {
    SCOPED_TRACE(testing::Message() << c.part << " " << std::hex << c.address);
    Open(c.part);
    // Every page but the last, which holds the lock bits.
    const auto end = Flash(1).end() - 2048;
    for (int p = 1; p <= Ports(); ++p) std::fill(Flash(p).begin(), Flash(p).end() - 2048, 0x00);
    EXPECT_EQ(Api_Segment_Erase(c.address), 0);
    EXPECT_EQ(Report(), "Erasing segment memory .........." "...\t failed\r\n");
    for (int p = 1; p <= Ports(); ++p) {
      EXPECT_TRUE(std::all_of(Flash(p).begin(), Flash(p).end() - 2048, [](uint8_t b) { return b == 0; }))
          << "port " << p;
    }
    // A page of the chip's flash is erased.
    const int32_t last = static_cast<int32_t>(end - Flash(1).begin()) - 1;
    Api_Report_Clear();
    EXPECT_EQ(Api_Segment_Erase(last), 1);
    EXPECT_NE(Report().find("Erasing segment memory .........."), std::string::npos);
    EXPECT_NE(Report().find("...\t done\r\n"), std::string::npos) << Report();
    EXPECT_EQ(Flash(1)[last], 0xFF);
    EXPECT_EQ(Flash(1)[0], 0x00);
    Stop();
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, DirectFlash, ::testing::ValuesIn(kBoards),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
