/*
 * Checks the command table of the gang firmware and the bit assigned to each target. The first
 * test goes through the rows for order, naming and agreement with the single firmware's table. The
 * second looks up chosen codes and compares operand count, answer count and the split flag, then
 * makes sure that other codes have no row. The last test gathers the target bits into one mask and
 * compares it with the constant for all lines.
 */
#include "protocol/gang_opcodes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GangOpcodeTable, RowsAreSortedUniqueAndNamed) {
  // Starts below every possible code, so a first row with code 0 would still pass the order check.
  // Being an int, it can hold -1, which a uint8_t could not.
  int previous = -1;
  for (const auto& row : protocol::kGangOpcodeTable) {
    // Strictly greater covers two rules at once: rows ascend and no code appears twice. For codes
    // 5, 7, 7 the third row fails, since 7 is not greater than 7.
    EXPECT_GT(row.code, previous) << "rows out of order or repeated at " << int(row.code);
    previous = row.code;
    const std::string name = row.name;
    // Searching backwards from position 0 can only match at the start, so this is a prefix test. A
    // row needs one of the two prefixes, and the ADP_ one brings in the extra check below.
    EXPECT_TRUE(name.rfind("ADP_", 0) == 0 || name.rfind("GANG_", 0) == 0) << name;
    EXPECT_NE(row.users, 0) << name;
    // A row that keeps its single-firmware name keeps its meaning, and so
    // its single-firmware row.
    if (name.rfind("ADP_", 0) == 0) {
      // The single firmware's table must have the same code before the names are compared. STREQ
      // then compares the text, as the two tables may hold separate copies of a name.
      ASSERT_NE(protocol::FindOpcode(row.code), nullptr) << name;
      EXPECT_STREQ(protocol::OpcodeName(row.code), row.name) << int(row.code);
    }
  }
}

// Pins down the byte counts that a sender and a reader of commands would rely on. A count that
// depends on the command's operands is given as kVaries, on either side: the reads have varying
// answers, the per-target writes varying operands.
TEST(GangOpcodeTable, GangMeaningsAndMissingCommands) {
  using namespace protocol;
  struct Case {
    uint8_t code;
    int operands;
    int answer;
    bool split;
  };
  // The rows mix fixed counts, varying counts and commands with neither operands nor answer. Codes
  // 97 and 212 are given as plain numbers.
  const Case served[] = {
      {GANG_TARGET_MASK, 1, 0, false},
      {GANG_WAIT_LINE, 3, 0, false},
      {GANG_XDATA_READ, 1, kVaries, true},
      {GANG_CODE_READ, 1, kVaries, true},
      {ADP_DATA_READ, 2, kVaries, true},
      {GANG_DATA_WRITE_PER_TARGET, kVaries, 0, false},
      {GANG_XDATA_WRITE_PER_TARGET, kVaries, 0, false},
      {97, 1, 1, true},
      {ADP_DBG_CMD_WORD, 1, 2, true},
      {212, 0, 2, true},
      {GANG_SUPPLY_PATH_LOW, 0, 0, false},
      {GANG_LINE_G_HIGH, 0, 0, false},
  };
  for (const Case& c : served) {
    const GangOpcodeInfo* row = FindGangOpcode(c.code);
    // Ends the test on a missing row, because the following lines dereference it. The code is
    // printed as an int, since a uint8_t would come out as a character.
    ASSERT_NE(row, nullptr) << int(c.code);
    EXPECT_EQ(row->operandBytes, c.operands) << int(c.code);
    EXPECT_EQ(row->answerBytes, c.answer) << int(c.code);
    EXPECT_EQ(row->split, c.split) << int(c.code);
  }
  // Raw debug bytes, the second boot channel and the SPI chip's commands
  // are no commands to the gang firmware.
  for (uint8_t code : {168, 193, 197, 201, 209, 211, 213, 217, 172, 184, 146, 150, 153, 161}) {
    // A null result is how the lookup reports a code without a row, so callers have to test for it
    // before reading any field.
    EXPECT_EQ(FindGangOpcode(code), nullptr) << int(code);
  }
}

TEST(GangLines, SixDistinctBitsCoveringTheMask) {
  uint8_t all = 0;
  for (int t = 0; t < protocol::kGangTargets; ++t) {
    // Compares each new bit with those gathered so far, before adding it. With the order swapped,
    // every target would collide with itself.
    EXPECT_EQ(all & protocol::GangLineBit(t), 0) << t;
    all |= protocol::GangLineBit(t);
  }
  // The gathered bits must be exactly the full mask: no line missing and none outside it.
  EXPECT_EQ(all, protocol::kGangAllLines);
  // Targets count from 0, and their bits do not follow that order. Target 4 has bit 0x01 and
  // target 5 has 0x02, where a plain shift by the target number would give 0x10 and 0x20. Masks
  // therefore have to be built with GangLineBit.
  EXPECT_EQ(protocol::GangLineBit(4), 0x01);
  EXPECT_EQ(protocol::GangLineBit(5), 0x02);
}

}  // namespace
