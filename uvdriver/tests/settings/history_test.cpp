// The trace history the driver answers AG_HistFunc with, and AG_Serial's
// forwarding.
#include "uvdriver/history.h"

#include <gtest/gtest.h>

#include <vector>

namespace uvdrv {
namespace {

struct HistCase {
  int32_t code, index, direction;
  uint32_t want;
};

TEST(TraceHistory, FilledHistoryAnswers) {
  TraceHistory h;
  EXPECT_EQ(HistFunc(h, kHistFill, 0, 0, false), 10);
  const HistCase cases[] = {
      {kHistEntry, 0, 0, 0xFF000000},
      {kHistEntry, 1, 0, 0xFF000047},
      {kHistEntry, 4, 0, 0xFF00004C},
      {kHistEntry, 10, 0, 0xFF000050},
      // Eleven positions: past position 10 nothing is read.
      {kHistEntry, 11, 0, 0},
      {kHistEntry, 255, 0, 0},
      {kHistEntry, -1, 0, 0},
      // Forward while below the count; the last position wraps to 0.
      {kHistMove, 0, 1, 1},
      {kHistMove, 9, 1, 10},
      {kHistMove, 10, 1, 0},
      {kHistMove, -3, 1, 0},
      // Back, not below 0.
      {kHistMove, 5, 0, 4},
      {kHistMove, 0, 0, 0},
      // Codes the driver does not know.
      {2, 1, 0, 0},
      {4, 1, 0, 0},
  };
  for (const HistCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.code << "," << c.index << "," << c.direction);
    EXPECT_EQ(static_cast<uint32_t>(HistFunc(h, c.code, c.index, c.direction, false)), c.want);
  }
}

TEST(TraceHistory, CountFollowsTheTarget) {
  TraceHistory h;
  // Not filled while the target runs.
  EXPECT_EQ(h.Fill(true), 0);
  EXPECT_EQ(h.Move(0, 1), 0);
  EXPECT_EQ(static_cast<uint32_t>(h.Entry(1)), 0xFF000000u);
  EXPECT_EQ(h.Fill(false), 10);
  // A go keeps the count it had until the driver clears it.
  EXPECT_EQ(h.Fill(true), 10);
  h.Clear();
  EXPECT_EQ(h.Count(), 0);
  EXPECT_EQ(h.Move(3, 1), 0);
  EXPECT_EQ(h.Move(3, 0), 0);
  EXPECT_EQ(h.Fill(false), 10);
}

TEST(SerialForward, OnlyCodeOneReachesTheHost) {
  std::vector<std::vector<uint32_t>> sent;
  auto send = [&](const uint32_t* v) { sent.push_back({v[0], v[1], v[2]}); };
  EXPECT_EQ(SerialForward(1, 7, 0x41, 0xFFFFFFFF, send), 0);
  EXPECT_EQ(SerialForward(0, 1, 2, 3, send), 0);
  EXPECT_EQ(SerialForward(2, 1, 2, 3, send), 0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (std::vector<uint32_t>{7, 0x41, 0xFFFFFFFF}));
}

}  // namespace
}  // namespace uvdrv
