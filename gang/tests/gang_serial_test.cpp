// Gang numbering without a bench: consecutive serial numbers that skip
// disabled targets, IEEE addresses with a 64-bit carry, list values per
// target, the list size check that stops a run before it starts, and
// used-list lines only for passed targets.
#include "gang/app/gang_serial.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/target/target_state.h"
#include "gang/engine/gang_state.h"
#include "platform/ui/headless.h"
#include "programmer/tests/serial_test_support.h"
#include "programmer/edition/text_printf.h"

namespace gang {
namespace {

using programmer::Read_File;
using programmer::Write_File;

// Checks the gang's numbering by calling it directly, with no adapter or simulated target behind
// it. A test fills g_setup, writes used or pending lists as real files, chooses the enabled
// targets and calls a numbering or recording function; the results are then read from
// g_gangSerial, the report or the headless message boxes. These are globals shared by every test,
// so the fixture resets the serial state before and after, and saves and restores g_gangState.
// Recording additionally needs g_gangState.overall to be filled in after the numbers were
// prepared.
class GangSerialTest : public programmer::SerialTest {
 protected:
  void SetUp() override {
    SerialTest::SetUp();
    Gang_Serial_Reset();
    saved_ = g_gangState;
    SetEnabled(kAllTargets);
  }
  // Undoes SetUp in reverse order: the gang's state goes back first, the base fixture's teardown
  // comes last.
  void TearDown() override {
    g_gangState = saved_;
    Gang_Serial_Reset();
    SerialTest::TearDown();
  }
  // Bit t of the mask stands for target t + 1, so 0x0D (binary 001101) enables targets 1, 3 and 4.
  // The loop writes every slot, so nothing of an earlier mask remains when a test calls this a
  // second time.
  static void SetEnabled(TargetMask mask) {
    for (int t = 0; t < kGangTargets; ++t) g_gangState.enable[t] = (mask >> t) & 1;
  }
  GangTargetState saved_{};
  platform::ui::HeadlessBackend ui_;
  // Must stay declared after ui_: members are built in declaration order and destroyed in reverse,
  // so the backend exists for as long as this scope refers to it.
  platform::ui::ScopedBackend use_{ui_};
};

// ---------------------------------------------------------------- serial numbers

struct CountCase {
  const char* name;
  TargetMask enabled;
  int32_t step;
  // One expected value per target. A disabled target's slot is not empty: it holds the number that
  // the next enabled target takes, or the value of `after` when no enabled target follows.
  std::array<uint32_t, 6> counts;
  // The count left for the following run, one step past the last enabled target's.
  uint32_t after;
};

class GangSerialCounts : public GangSerialTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(GangSerialCounts, SkipDisabledTargets) {
  const CountCase& c = GetParam();
  g_setup.SNDispFormatIndex = programmer::kSnCount;
  g_setup.SNMemFormatIndex = programmer::kMemHexMswFirst;
  g_setup.SN_increment = c.step;
  // The used list's highest count is 100 - step: the next one is 100.
  Write_File(g_ieeeSnFileName,
             "0000000000000000 \tF3 \t" + std::to_string(100 - c.step) + " \t..\r\n");
  // Numbering reads the enable flags when it is called, so the mask has to be set before the next
  // line.
  SetEnabled(c.enabled);
  ASSERT_EQ(Sn_Next_Number_Gang(), 1);
  for (int t = 0; t < kGangTargets; ++t) {
    SCOPED_TRACE(t + 1);
    EXPECT_EQ(g_gangSerial.nextCount[t], c.counts[t]);
    // The text is the same count padded to five digits, such as 100 as "00100".
    EXPECT_EQ(g_gangSerial.nextText[t], programmer::Printf("%5.5u", c.counts[t]));
  }
  EXPECT_EQ(g_gangSerial.countAfter, c.after);
}

// StepThree traced: 0x16 enables targets 2, 3 and 5, and the used list ends at 97. Target 1 is off
// and shows 100 without using it up; targets 2 and 3 take 100 and 103; target 4 shows 106, which
// target 5 takes; target 6 shows 109, also the count left over.
INSTANTIATE_TEST_SUITE_P(
    Gang, GangSerialCounts,
    ::testing::Values(CountCase{"Targets134", 0x0D, 1, {100, 101, 101, 102, 103, 103}, 103},
                      CountCase{"All", 0x3F, 1, {100, 101, 102, 103, 104, 105}, 106},
                      CountCase{"OnlyTheLast", 0x20, 1, {100, 100, 100, 100, 100, 100}, 101},
                      CountCase{"StepThree", 0x16, 3, {100, 100, 103, 106, 106, 109}, 109}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GangSerialTest, ACountPastTheFormatNumbersNoTarget) {
  g_setup.SNDispFormatIndex = programmer::kSnCount;
  g_setup.SNMemFormatIndex = programmer::kMemBcd;  // four digits: 9999 is the last
  Write_File(g_ieeeSnFileName, "0000000000000000 \tF3 \t9996 \t..\r\n");
  SetEnabled(0x0F);
  // Targets 1..3 fit (9997..9999), target 4 would need 10000.
  EXPECT_EQ(Sn_Next_Number_Gang(), -1);
  // One target that does not fit clears the texts of the whole gang, including targets 1 to 3,
  // whose own counts would have been valid.
  for (const std::string& text : g_gangSerial.nextText) EXPECT_EQ(text, "");
  // AUTO PROGRAM stops before anything is written, and says why.
  ui_.AnswerMessageBox(platform::ui::IDOK, "target 4 (count 10000)");
  EXPECT_EQ(Gang_Serial_Before_Auto_Program(), 0);
  ASSERT_EQ(ui_.MessageBoxes().size(), 1u);
  EXPECT_NE(ui_.MessageBoxes()[0].text.find("Procedure terminated."), std::string::npos);
  // With target 4 off, the three remaining targets need exactly 9997 to 9999, so the last count of
  // the format is still usable.
  SetEnabled(0x07);
  Reload();
  EXPECT_EQ(Sn_Next_Number_Gang(), 1);
  EXPECT_EQ(g_gangSerial.nextText[2], "9999");
}

TEST_F(GangSerialTest, HandEditsKeepTheFields) {
  g_setup.SNDispFormatIndex = programmer::kSnCount;
  g_setup.Starting_SN = 500;
  // While this flag is set, preparing the next numbers leaves snText as typed instead of replacing
  // it with 00500.
  g_gangSerial.snEdited = 1;
  g_gangSerial.snText[0] = "00777";
  Gang_Serial_Prepare_Next();
  EXPECT_EQ(g_gangSerial.snText[0], "00777");
  // Clearing the flag gives the fields back to the numbering: 00777 is overwritten, and six
  // enabled targets run from the starting number, 00500, to 00505.
  g_gangSerial.snEdited = 0;
  Gang_Serial_Prepare_Next();
  EXPECT_EQ(g_gangSerial.snText[0], "00500");
  EXPECT_EQ(g_gangSerial.snText[5], "00505");
}

// ---------------------------------------------------------------- IEEE addresses

struct IeeeCase {
  const char* name;
  const char* usedHighest;  // 16 hex digits
  uint64_t increment;
  TargetMask enabled;
  // Expected address per target; as with the counts, a disabled target shows the address that the
  // next enabled one takes.
  std::array<uint64_t, 6> addresses;
  uint64_t after;
};

class GangIeeeNumbers : public GangSerialTest, public ::testing::WithParamInterface<IeeeCase> {};

TEST_P(GangIeeeNumbers, StepThroughEnabledTargets) {
  const IeeeCase& c = GetParam();
  g_setup.IEEEAddressOption = 5;
  g_setup.Increment_IEEE_Address = c.increment;
  // Lower than the highest used address in every case, so the expected values can come only from
  // the used list and not from this starting address.
  g_setup.Starting_IEEE_Address = 0x10;
  // The second line's all-ones address is numerically the largest in the file. If it counted as
  // the highest, adding an increment of 2 would wrap round to 1 instead of continuing from the
  // first line's address.
  Write_File(g_ieeeSnFileName, std::string(c.usedHighest) +
                                   " \tF3 \t00001 \t..\r\nFFFFFFFFFFFFFFFF \tF3 \t00002 \t..\r\n");
  SetEnabled(c.enabled);
  ASSERT_EQ(Ieee_Next_Address_Gang(), 1);
  for (int t = 0; t < kGangTargets; ++t) {
    EXPECT_EQ(g_gangSerial.nextIeee[t], c.addresses[t]) << "target " << t + 1;
  }
  EXPECT_EQ(g_gangSerial.ieeeAfter, c.after);
}

// The first case's highest used address as a number, so that its expected values read as offsets.
// Mask 0x2D enables targets 1, 3, 4 and 6, which take H + 2, H + 4, H + 6 and H + 8.
constexpr uint64_t H = 0x00124B0000001000ull;
INSTANTIATE_TEST_SUITE_P(
    Gang, GangIeeeNumbers,
    ::testing::Values(IeeeCase{"StepTwoSkipsTwoAndFive",
                               "00124B0000001000",
                               2,
                               0x2D,
                               {H + 2, H + 4, H + 4, H + 6, H + 8, H + 8},
                               H + 10},
                      // The carry runs through every byte of the address.
                      IeeeCase{
                          "CarryAcrossBytes",
                          "00124B00FFFFFFFE",
                          2,
                          0x3F,
                          {0x00124B0100000000ull, 0x00124B0100000002ull, 0x00124B0100000004ull,
                           0x00124B0100000006ull, 0x00124B0100000008ull, 0x00124B010000000Aull},
                          0x00124B010000000Cull},
                      // An increment of 0 counts as 1; all ones is never the highest.
                      IeeeCase{"ZeroIncrementIsOne",
                               "0000000000000020",
                               0,
                               0x03,
                               {0x21, 0x22, 0x23, 0x23, 0x23, 0x23},
                               0x23}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GangSerialTest, OtherOptionsAndHandEditsNumberNoAddress) {
  for (int32_t option : {0, 1, 2, 3, 4}) {
    g_setup.IEEEAddressOption = option;
    EXPECT_EQ(Ieee_Next_Address_Gang(), 0) << option;
  }
  // Option 5 does number addresses when nothing was edited, so the 0 expected below is due to the
  // edit flag alone.
  g_setup.IEEEAddressOption = 5;
  g_gangSerial.ieeeEdited = 1;
  EXPECT_EQ(Ieee_Next_Address_Gang(), 0);
}

// ---------------------------------------------------------------- lists

class GangListTest : public GangSerialTest {
 protected:
  // An IEEE/SN list with `lines` pairs; serial numbers and addresses from
  // the list.
  void UseList(int lines) {
    g_setup.SNDispFormatIndex = programmer::kSnFromFile;
    g_setup.SNMemFormatIndex = programmer::kMemAscii;
    g_setup.IEEEAddressOption = 6;
    // Must equal the length of the texts written below ("SN0001" has six characters); a list entry
    // of another length is dropped as a size error.
    g_setup.Custom_SN_size = 6;
    std::string text = "#IEEE_SN_LIST\r\n";
    for (int i = 1; i <= lines; ++i) {
      // Entry i pairs address ..i with serial number i, so a test can derive one from the other.
      // The address is printed in hex and the serial number in decimal, so their digits agree up
      // to entry 9.
      text += programmer::Printf("00124B00000000%2.2X SN%4.4i\r\n", i, i);
    }
    const std::string list = folder_ + "/list.txt";
    Write_File(list, text);
    // Reading returns the number of entries accepted, which shows that none was dropped. ASSERT_EQ
    // requires a function returning void, which is why the helper hands nothing back.
    ASSERT_EQ(programmer::Ieee_Sn_List_Read(list), lines);
  }
};

TEST_F(GangListTest, ListValuesSkipDisabledTargets) {
  UseList(4);
  SetEnabled(0x0D);  // targets 1, 3, 4
  ASSERT_EQ(Pending_List_Next_Sns_Gang(), 1);
  ASSERT_EQ(Pending_List_Next_Ieees_Gang(), 1);
  const std::array<const char*, 6> sns = {"SN0001", "SN0002", "SN0002",
                                          "SN0003", "SN0004", "SN0004"};
  for (int t = 0; t < kGangTargets; ++t) {
    EXPECT_EQ(g_gangSerial.nextText[t], sns[t]) << t + 1;
    // The sixth character of the expected text is the entry's number, which is also the low digit
    // of its address: "SN0003" goes with 0x00124B0000000003. This ties both values of a target to
    // the same list entry.
    EXPECT_EQ(g_gangSerial.nextIeee[t], 0x00124B0000000000ull + (sns[t][5] - '0')) << t + 1;
  }
}

struct SizeCase {
  int lines;
  TargetMask enabled;
  // 1 when the list has enough entries for the enabled targets, 0 when the run must stop.
  int32_t result;
};

class GangListSize : public GangListTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(GangListSize, NeedsAnEntryPerEnabledTarget) {
  const SizeCase& c = GetParam();
  UseList(c.lines);
  SetEnabled(c.enabled);
  EXPECT_EQ(Gang_List_Size_Check(true), c.result);
  const auto boxes = ui_.MessageBoxes();
  if (c.result == 1) {
    EXPECT_TRUE(boxes.empty());
  } else {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Empty IEEE/SN list");
    EXPECT_NE(boxes[0].text.find("The IEEE Address / SN list is empty.\r\n"), std::string::npos);
    EXPECT_NE(boxes[0].text.find("\r\nProcedure terminated.\r\n"), std::string::npos);
  }
}

// Covers both sides of the limit: four targets fail with three entries and pass with four. Enabled
// targets are what counts, so three entries suffice for mask 0x07, while an empty list fails even
// for one target.
INSTANTIATE_TEST_SUITE_P(Gang, GangListSize,
                         ::testing::Values(SizeCase{3, 0x0F, 0}, SizeCase{4, 0x0F, 1},
                                           SizeCase{3, 0x07, 1}, SizeCase{0, 0x01, 0},
                                           SizeCase{5, 0x3F, 0}));

// Counted serial numbers and option 5 addresses take nothing from a list, so the check passes
// silently although no list was loaded.
TEST_F(GangListTest, NoListInUseNeedsNoEntries) {
  g_setup.SNDispFormatIndex = programmer::kSnCount;
  g_setup.IEEEAddressOption = 5;
  EXPECT_EQ(Gang_List_Size_Check(true), 1);
  EXPECT_TRUE(ui_.MessageBoxes().empty());
}

TEST_F(GangListTest, OpeningAListReportsItsCountsAndNumbersTheTargets) {
  g_setup.SNDispFormatIndex = programmer::kSnFromFile;
  g_setup.SNMemFormatIndex = programmer::kMemAscii;
  g_setup.IEEEAddressOption = 6;
  g_setup.Custom_SN_size = 6;
  Write_File(g_ieeeSnFileName, "00124B0000000001 \tF7 \tSN0001 \t..\r\n");
  const std::string list = folder_ + "/list.txt";
  // Of the five entries, the first is already in the used list, the second has an address of 15
  // digits instead of 16, and the third a serial number of four characters instead of six. The
  // last two remain, which gives the result of 2 below.
  Write_File(list,
             "#IEEE_SN_LIST\n00124B0000000001 SN0001\n00124B000000002 SN0002\n"
             "00124B0000000003 SN03\n00124B0000000004 SN0004\n00124B0000000005 SN0005\n");
  g_gangSerial.snEdited = 1;
  EXPECT_EQ(Open_Ieee_Sn_List_File_Gang(list), 2);
  const std::string report = programmer::Report_Text();
  for (const char* line :
       {"Reading IEEE/SN Data File ...........", "..   1 - IEEE/SN used (removed)\r\n",
        "..   1 - IEEE size error (removed)...\t failed\r\n",
        "..   1 - SN size error (removed)...\t failed\r\n", "..   2 - IEEE/SN accepted\r\n"}) {
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
  }
  // The hand edit is forgotten; the list's values go to the targets.
  EXPECT_EQ(g_gangSerial.snEdited, 0);
  EXPECT_EQ(g_gangSerial.snText[0], "SN0004");
  EXPECT_EQ(g_gangSerial.snText[1], "SN0005");
  EXPECT_EQ(g_gangSerial.ieeeWrite[1], 0x00124B0000000005ull);
}

// ---------------------------------------------------------------- used list

TEST_F(GangListTest, OnlyPassedTargetsGetUsedListLinesAndMarkTheirEntries) {
  // Six entries for six enabled targets: target t + 1 gets entry t + 1, which the loop over the
  // file relies on.
  UseList(6);
  Gang_Serial_Prepare_Next();
  Gang_Sn_Encode_Targets();
  // Only the value 1 counts as passed; 2 is treated like 0 here. Targets 1, 4 and 5 are therefore
  // recorded, and entries 2, 3 and 6 stay in the list.
  const std::array<uint8_t, 6> overall = {1, 0, 2, 1, 1, 0};
  for (int t = 0; t < kGangTargets; ++t) g_gangState.overall[t] = overall[t];
  EXPECT_EQ(Gang_Serial_Record_Passed(), 3);
  const std::string file = Read_File(g_ieeeSnFileName);
  for (int i = 1; i <= 6; ++i) {
    const bool passed = overall[i - 1] == 1;
    const std::string sn = programmer::Printf("SN%4.4i", i);
    // Comparing the search result with `passed` checks both directions: a passed target's line
    // must be there and any other target's must not.
    EXPECT_EQ(
        file.find(programmer::Printf("00124B00000000%2.2X \tF7 \t", i) + sn) != std::string::npos,
        passed)
        << file;
  }
  // The three passed entries are used; the list numbers the next run from
  // the first one left.
  EXPECT_EQ(programmer::Pending_List_Count(), 3);
  EXPECT_EQ(g_gangSerial.nextText[0], "SN0002");
  EXPECT_EQ(g_gangSerial.nextText[1], "SN0003");
  EXPECT_EQ(g_gangSerial.nextText[2], "SN0006");
}

// Each target numbers, encodes and records from its own series: the
// single programmer's series, the write image's serial bytes and the
// engine's IEEE address are what they were before the gang's work.
TEST_F(GangSerialTest, TheTargetsSeriesLeaveTheSingleSeriesAlone) {
  g_setup.SNDispFormatIndex = programmer::kSnYear;
  g_setup.SNMemFormatIndex = programmer::kMemBcd;
  g_setup.IEEEAddressOption = 5;
  g_setup.Starting_IEEE_Address = 0x200;
  g_setup.Starting_SN = 40;
  programmer::SerialNumbering& single = programmer::Current_Serial();
  // From here to the copied bytes, the single programmer's state gets recognisable values, which
  // are compared again at the end of the test.
  ASSERT_EQ(programmer::Sn_Parse_Text("20260007"), 1);
  single.snStatus = 2;
  single.nextIeee = 0x77;
  g_targetIeeeAddress = 0x1234;
  const std::vector<uint8_t> bytes(g_code.serialBytes, g_code.serialBytes + g_code.serialCount);
  SetEnabled(0x2D);  // targets 1, 3, 4, 6
  Gang_Serial_Prepare_Next();
  ASSERT_EQ(Gang_Sn_Encode_Targets(), 1);
  // Set after preparing and encoding, since recording goes by these results; the two disabled
  // targets stay at 0, hence four lines.
  for (int t = 0; t < kGangTargets; ++t) g_gangState.overall[t] = Gang_Enabled(t) ? 1 : 0;
  EXPECT_EQ(Gang_Serial_Record_Passed(), 4);
  const std::string file = Read_File(g_ieeeSnFileName);
  const std::array<int, 6> counts = {40, 41, 41, 42, 43, 43};
  for (int t = 0; t < kGangTargets; ++t) {
    SCOPED_TRACE(t + 1);
    const std::string sn = programmer::Printf("2026%4.4i", counts[t]);
    // Holds for disabled targets too, because their slot repeats the next enabled target's count:
    // target 2 shows 41, which target 3 records.
    EXPECT_NE(file.find(sn), std::string::npos) << file;
    if (!Gang_Enabled(t)) continue;
    // Gang_Index(i, t) picks byte i of target t out of the buffer shared by the six targets.
    const std::array<uint8_t, 4> written = {
        g_gangSerial.snWriteBytes[Gang_Index(0, t)], g_gangSerial.snWriteBytes[Gang_Index(1, t)],
        g_gangSerial.snWriteBytes[Gang_Index(2, t)], g_gangSerial.snWriteBytes[Gang_Index(3, t)]};
    // The eight digits are packed two to a byte. Count 42 gives 42 / 10 * 16 + 42 % 10 = 0x42, so
    // "20260042" is stored as 20 26 00 42.
    EXPECT_EQ(written,
              (std::array<uint8_t, 4>{0x20, 0x26, 0x00,
                                      static_cast<uint8_t>(counts[t] / 10 * 16 + counts[t] % 10)}));
  }
  EXPECT_EQ(single.text, "20260007");
  EXPECT_EQ(single.count, 7u);
  EXPECT_EQ(single.snStatus, 2);
  EXPECT_EQ(single.nextIeee, 0x77u);
  EXPECT_EQ(g_targetIeeeAddress, 0x1234u);
  EXPECT_EQ(std::vector<uint8_t>(g_code.serialBytes, g_code.serialBytes + g_code.serialCount),
            bytes);
}

TEST_F(GangSerialTest, ARefusedRecordFileIsSaidOnceAndTheValuesStayUsed) {
  g_setup.SNDispFormatIndex = programmer::kSnCount;
  g_setup.IEEEAddressOption = 5;
  g_setup.Starting_IEEE_Address = 0x100;
  g_setup.Starting_SN = 10;
  // The folder "missing" is never created, so opening the file for writing fails. There is no used
  // list to read either, and numbering begins at the starting values themselves, 10 and 0x100.
  g_ieeeSnFileName = folder_ + "/missing/used.sn";
  Gang_Serial_Prepare_Next();
  for (int t = 0; t < kGangTargets; ++t) g_gangState.overall[t] = t < 2 ? 1 : 0;
  ui_.AnswerMessageBox(platform::ui::IDOK, "could not be written");
  // The result counts the passed targets even though no line reached the file.
  EXPECT_EQ(Gang_Serial_Record_Passed(), 2);
  // Two targets failed to be recorded, but the operator gets a single box; the report names the
  // targets.
  EXPECT_EQ(ui_.MessageBoxes().size(), 1u);
  EXPECT_NE(programmer::Report_Text().find("Targets not recorded in it: 1 2"), std::string::npos);
  // The next run does not give those values again.
  EXPECT_EQ(g_gangSerial.nextText[0], "00012");
  // Targets 1 and 2 used 0x100 and 0x101, so the next address is 0x102. That must be remembered in
  // memory, as the file holds no trace of them.
  EXPECT_EQ(g_gangSerial.nextIeee[0], 0x102u);
}

}  // namespace
}  // namespace gang
