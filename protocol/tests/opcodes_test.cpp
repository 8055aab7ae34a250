/*
 * Checks the single firmware's command table, the constants that name its codes and the running
 * check word. Lookups go from a code to its row or its name, and several line codes share the name
 * of their group. The line tests also fix the numeric relation between the low and high code of a
 * line, and which reset code belongs to which pair of flags. Two opcodes must equal constants of
 * the link layer, so a change on either side shows up here. The check word is fed whole 16-bit
 * words and compared with a result worked out by hand.
 */
#include "protocol/opcodes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "protocol/link.h"

namespace {

TEST(OpcodeTable, RowsAreSortedUniqueAndNamed) {
  // With -1 as the start, a first row with code 0 passes the order check and is caught by the
  // explicit test for 0 below, which gives the real reason.
  int previous = -1;
  for (const auto& row : protocol::kOpcodeTable) {
    // Requires strictly rising codes, which excludes repeated rows as well as misplaced ones.
    EXPECT_GT(row.code, previous) << "rows out of order or repeated at " << int(row.code);
    previous = row.code;
    EXPECT_EQ(std::string(row.name).rfind("ADP_", 0), 0u) << row.name;
    EXPECT_NE(row.users, 0) << row.name;
    EXPECT_NE(row.code, 0) << "0 pads packets and is never a command";
  }
}

// Ties each constant's value to the row's text. Renumbering a constant without moving its row
// makes the lookup return another name, or none.
TEST(OpcodeTable, NamedConstantsHaveTheirRows) {
  struct Case {
    uint8_t code;
    const char* name;
  };
  const Case cases[] = {
      {protocol::ADP_DELAY, "ADP_DELAY"},
      {protocol::ADP_FETCH_WORDS, "ADP_FETCH_WORDS"},
      {protocol::ADP_FETCH_FIRST, "ADP_FETCH_FIRST"},
      {protocol::ADP_FETCH_NEXT, "ADP_FETCH_NEXT"},
      {protocol::ADP_REPLY, "ADP_REPLY"},
      {protocol::ADP_END, "ADP_END"},
      {protocol::ADP_RESULT_CLEAR, "ADP_RESULT_CLEAR"},
      {protocol::ADP_HW_PROBE, "ADP_HW_PROBE"},
      {protocol::ADP_BOOT_MCU, "ADP_BOOT_MCU"},
      {protocol::ADP_LINE, "ADP_LINE"},
  };
  // Compares the characters and not the pointers, so the table and this list need not share their
  // string literals.
  for (const Case& c : cases) EXPECT_STREQ(protocol::OpcodeName(c.code), c.name);
  // Code 1 has no row, and the lookup answers that with a null pointer.
  EXPECT_EQ(protocol::FindOpcode(1), nullptr);
  // The end mark and the reply filler exist both as opcodes and as link constants. Each pair must
  // keep one value, or the command side and the link side would disagree on the same byte.
  EXPECT_EQ(protocol::ADP_END, protocol::kEndMark);
  EXPECT_EQ(protocol::ADP_REPLY, protocol::kReplyFiller);
}

// Covers codes that are looked up under a group name instead of their own: the code of a single
// I/O line gives ADP_LINE, and a supply code gives ADP_SUPPLY. Text made from OpcodeName therefore
// does not tell which line of a group was meant.
TEST(OpcodeTable, LineNamesAreCodesOfTheirGroups) {
  using namespace protocol;
  const std::pair<uint8_t, const char*> named[] = {
      {ADP_RESET_ACTIVE, "ADP_RESET_LINE"},
      {ADP_RESET_3ST_RELEASED, "ADP_RESET_LINE"},
      {ADP_DEBUG_CLOCK_LOW, "ADP_LINE"},
      {ADP_IO_A_LOW, "ADP_LINE"},
      {ADP_IO_B_LOW, "ADP_LINE"},
      {ADP_IO_C_LOW, "ADP_LINE"},
      {ADP_IO_D_LOW, "ADP_LINE"},
      {ADP_IO_E_LOW, "ADP_LINE"},
      {ADP_IO_F_HIGH, "ADP_LINE"},
      {ADP_DEBUG_ATTACH_1, "ADP_DEBUG_PORT"},
      {ADP_DEBUG_ATTACH_2, "ADP_DEBUG_PORT"},
      {ADP_DEBUG_DETACH_1, "ADP_DEBUG_PORT"},
      {ADP_DEBUG_DETACH_2, "ADP_DEBUG_PORT"},
      {ADP_SUPPLY_OFF, "ADP_SUPPLY"},
      {ADP_SUPPLY2_OFF, "ADP_SUPPLY"},
  };
  // The numeric code is added to the message because many entries expect the same group name,
  // which alone would not show the failing one.
  for (const auto& [code, group] : named) EXPECT_STREQ(OpcodeName(code), group) << int(code);
  // Low and high of one line differ only in bit 0, the even code low.
  const std::pair<uint8_t, uint8_t> lowHigh[] = {
      {ADP_DEBUG_CLOCK_LOW, ADP_DEBUG_CLOCK_HIGH},
      {ADP_IO_A_LOW, ADP_IO_A_HIGH},
      {ADP_IO_B_LOW, ADP_IO_B_HIGH},
      {ADP_IO_C_LOW, ADP_IO_C_HIGH},
      {ADP_IO_D_LOW, ADP_IO_D_HIGH},
      {ADP_SUPPLY_OFF, ADP_SUPPLY_ON},
      {ADP_SUPPLY2_OFF, ADP_SUPPLY2_ON},
      {ADP_RESET_ACTIVE, ADP_RESET_RELEASED},
      {ADP_RESET_3ST_ACTIVE, ADP_RESET_3ST_RELEASED},
  };
  for (const auto& [low, high] : lowHigh) {
    // Both checks are needed for the pair to differ in bit 0 alone. A low code of 3 with a high
    // code of 4 would satisfy the second check, yet those two differ in three bits.
    EXPECT_EQ(low % 2, 0) << int(low);
    EXPECT_EQ(high, low + 1) << int(low);
  }
  // The first flag chooses between the plain and the 3ST pair, and the second between active and
  // released. All four combinations are listed, so swapped arguments are noticed: (false, true)
  // and (true, false) have different codes.
  EXPECT_EQ(ResetLineOpcode(false, false), ADP_RESET_ACTIVE);
  EXPECT_EQ(ResetLineOpcode(false, true), ADP_RESET_RELEASED);
  EXPECT_EQ(ResetLineOpcode(true, false), ADP_RESET_3ST_ACTIVE);
  EXPECT_EQ(ResetLineOpcode(true, true), ADP_RESET_3ST_RELEASED);
}

// Shows that the two byte sums are kept apart, with no carry from low to high. The steps are
// 0xFFFF, then 0x0001 after 0x0102, then 0xFF02 after 0xFF01. One plain 16-bit sum would end at
// 0x0002 instead, so these inputs tell the two methods apart.
TEST(CheckWord, SumsHighAndLowBytesFromFF) {
  protocol::CheckWord check;
  // A check word to which nothing was added reads 0xFFFF, not 0.
  EXPECT_EQ(check.Value(), 0xFFFF);
  check.Add(0x0102);
  check.Add(0xFF01);
  // high: 0xFF + 0x01 + 0xFF = 0x1FF -> 0xFF; low: 0xFF + 0x02 + 0x01 -> 0x02
  EXPECT_EQ(check.Value(), 0xFF02);
}

}  // namespace
