// The used list and the IEEE/SN list files: the used-list line, lookups,
// list files with every keyword, the pending list and its marks, an empty
// list, and a used list that cannot be written.
#include "programmer/serial/ieee_sn_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/target/loops.h"
#include "engine/target/target_state.h"
#include "platform/ui/headless.h"
#include "programmer/tests/serial_test_support.h"

namespace programmer {
namespace {

using IeeeSnListTest = SerialTest;

TEST_F(IeeeSnListTest, TokensHoldingSeparatorsAreQuotedAndReadBackWhole) {
  for (const std::string token : {"plain", "A B", "a,b", "x=y", "semi;colon", "#hash", ""}) {
    const std::string line = "first \t" + List_Quote(token) + " \tlast";
    const std::vector<std::string> tokens = List_Tokens(line);
    ASSERT_EQ(tokens.size(), 3u) << line;
    EXPECT_EQ(tokens[1], token);
    EXPECT_EQ(tokens[2], "last");
  }
  EXPECT_EQ(List_Tokens("; a comment").size(), 0u);
  EXPECT_EQ(List_Tokens("one two ;rest").size(), 2u);
  EXPECT_EQ(List_Tokens("#KEY value #rest"), (std::vector<std::string>{"#KEY", "value"}));
}

TEST_F(IeeeSnListTest, TheUsedListLineHasItsFieldsInOrder) {
  g_setup.IEEEAddressOption = 5;
  g_setup.SNDispFormatIndex = kSnDate;
  g_setup.ModelTextEnable = 1;
  g_setup.ModelDataType = 0;
  g_setup.ModelTextSize = 8;
  Model_Text_To_Bytes(false, 8, "Rev A", g_code.modelBytes);
  g_targetIeeeAddress = 0x00124B0001A2B3C4ull;
  Current_Serial().text = "2612170003";
  Current_Serial().snStatus = 10;
  Current_Serial().ieeeStatus = 4;
  g_app.codeFileTitle = "my app.hex";
  EXPECT_EQ(Used_List_Line(),
            "00124B0001A2B3C4 \tF5 \t2612170003 \tun \t( Thu, Dec 17,2026, 14:20 ) \t"
            "\"my app.hex\" \tRev A\r\n");
  g_setup.SerializationEnable = 0;
  Current_Serial().snStatus = 1;
  EXPECT_EQ(Used_List_Line(),
            "00124B0001A2B3C4 \tF_ \t00000000 \tu. \t( Thu, Dec 17,2026, 14:20 ) \t"
            "\"my app.hex\"\r\n");
  // The file starts with the first append; the report's view form shows
  // the line with its number, status and date.
  g_setup.SerializationEnable = 1;
  ASSERT_EQ(Used_List_Append(), 1);
  ASSERT_EQ(Used_List_Append(), 1);
  EXPECT_EQ(Read_File(g_ieeeSnFileName).size(), 2 * Used_List_Line().size());
  Reload();
  ASSERT_EQ(Used_List_Load(1), 1);
  EXPECT_EQ(Report_Used_Entries(),
            "  0001  00124B0001A2B3C4 \tF5 \t2612170003 \tU.\tDEC 17,2026, 14:20\r\n"
            " 0002  00124B0001A2B3C4 \tF5 \t2612170003 \tU.\tDEC 17,2026, 14:20\r\n");
  // A line written without status characters keeps its date in the view.
  EXPECT_EQ(Used_List_Entries({"0000000000000001 F3 00005 ( FRI, DEC 18,2026, 09:01 ) A.HEX"}, 1),
            "  0001  0000000000000001 \tF3 \t00005 \t(\tDEC 18,2026, 09:01\r\n");
}

TEST_F(IeeeSnListTest, SerialNumbersAreFoundUnderTheirFormat) {
  Write_File(g_ieeeSnFileName,
             "0000000000000000 \tF3 \t00005 \t..\r\n"
             "0000000000000000 \tF2 \t4294967301 \t..\r\n"
             "0000000000000000 \tF6 \tab12 \t..\r\n"
             "0000000000000000 \tF_ \t00000000 \t..\r\n"
             "0000000000000000 \tF6 \t\"A,B 7\" \t..\r\n");
  g_setup.SNDispFormatIndex = kSnCount;
  EXPECT_TRUE(Used_List_Has_Sn("5"));
  EXPECT_TRUE(Used_List_Has_Sn("00005"));
  EXPECT_FALSE(Used_List_Has_Sn("00006"));
  EXPECT_FALSE(Used_List_Has_Sn("0"));  // the serialization-off line is not a number of 3
  g_setup.SNDispFormatIndex = kSnPlain;
  EXPECT_TRUE(Used_List_Has_Sn("4294967301"));
  EXPECT_FALSE(Used_List_Has_Sn("5"));  // equal in the low 32 bits only
  g_setup.SNDispFormatIndex = kSnCustom;
  EXPECT_TRUE(Used_List_Has_Sn("AB12"));
  EXPECT_TRUE(Used_List_Has_Sn("\"a,b 7\""));
  EXPECT_FALSE(Used_List_Has_Sn("ab1"));
  g_setup.SerializationEnable = 0;
  EXPECT_FALSE(Used_List_Has_Sn("ab12"));
  g_setup.IEEEAddressOption = 5;
  EXPECT_TRUE(Used_List_Has_Ieee(0));
  EXPECT_FALSE(Used_List_Has_Ieee(1));
}

// A list file with every keyword, checked against a used list.
TEST_F(IeeeSnListTest, AListFileWithEveryKeyword) {
  g_setup.SNDispFormatIndex = kSnFromFile;
  g_setup.IEEEAddressOption = 6;
  g_setup.Custom_SN_size = 8;
  Write_File(g_ieeeSnFileName,
             "00124B0000000002 \tF7 \tSNAB0002 \t..\r\n"
             "0000000000000000 \tF7 \tSNAB0003 \t..\r\n");
  const std::string list = folder_ + "/list.txt";
  Write_File(list,
             "#SN_SIZE 12\n"           // before the list keyword: ignored
             "00124B0000000001 X\n"    // data before the list keyword: ignored
             "#IEEE_SN_LIST\n"
             "; a comment\n"
             "#SN_SIZE 300\n"          // out of range: ignored
             "#SN_PREFIX sn\n"
             "#SN_SUFFIX \"\"\n"
             "#IEEE_PREFIX 00124B\n"
             "#SN_HEX_LSB\n"
             "#SN_ASCII\n"
             "0000000001, ab0001\n"    // accepted: SNAB0001
             "0000000002 ab0009\n"     // IEEE already used
             "0000000009 ab0003\n"     // SN already used
             "000000001 ab0004\n"      // IEEE of 15 characters: only the IEEE error
             "0000000005 ab05\n"       // SN of 6 characters
             "0000000006\n"            // no serial number
             "0000000007 ab0007\n"
             "0000000007 ab0007\n");   // twice in the file: taken twice
  EXPECT_EQ(Ieee_Sn_List_Read(list), 3);
  EXPECT_EQ(g_setup.Custom_SN_size, 8);
  EXPECT_EQ(g_setup.SNMemFormatIndex, kMemAscii);
  const PendingList& p = Serial_Records().pending;
  EXPECT_EQ(p.kind, 3);
  EXPECT_EQ(p.rejected, 5);
  EXPECT_EQ(p.ieeeSizeErrors, 1);
  EXPECT_EQ(p.snSizeErrors, 2);
  EXPECT_EQ(p.text,
            "  00124B0000000001 \tSNAB0001\r\n"
            "  00124B0000000007 \tSNAB0007\r\n"
            "  00124B0000000007 \tSNAB0007\r\n");

  ASSERT_EQ(Pending_List_Next_Sn(), 1);
  ASSERT_EQ(Pending_List_Next_Ieee(), 1);
  EXPECT_EQ(Current_Serial().listText, "SNAB0001");
  EXPECT_EQ(Current_Serial().nextIeee, 0x00124B0000000001ull);

  // Keywords count from the list keyword on; "#SN_SIZE 4" and 256 are taken.
  Write_File(list, "#SN_LIST\n#SN_SIZE 4\nab12\n#IEEE_PREFIX 11\nabc\n");
  EXPECT_EQ(Ieee_Sn_List_Read(list), 1);
  EXPECT_EQ(g_setup.Custom_SN_size, 4);
  EXPECT_EQ(p.text, "  AB12\r\n");
  Write_File(list, "#IEEE_LIST\n#IEEE_PREFIX 00\n#SN_SIZE 256\n00124B0000000010\n0011\n");
  EXPECT_EQ(Ieee_Sn_List_Read(list), 1);
  EXPECT_EQ(g_setup.Custom_SN_size, 4);
  EXPECT_EQ(p.ieeeSizeErrors, 1);
  // A second list keyword of another kind: the entries before it are not
  // taken for values of the new kind.
  Write_File(list, "#IEEE_LIST\n00124B0000000011\n#SN_LIST\nab12\n");
  EXPECT_EQ(Ieee_Sn_List_Read(list), 1);
  EXPECT_EQ(p.kind, 1);
  EXPECT_EQ(p.text, "  AB12\r\n");
  // A new size for serial numbers: those taken under the old one are
  // wrong-sized now.
  Write_File(list, "#SN_LIST\nab12\n#SN_SIZE 5\nab123\n");
  EXPECT_EQ(Ieee_Sn_List_Read(list), 1);
  EXPECT_EQ(p.text, "  AB123\r\n");
  EXPECT_EQ(p.snSizeErrors, 1);
  g_setup.Custom_SN_size = 4;
  EXPECT_EQ(Ieee_Sn_List_Read(folder_ + "/missing.txt"), -1);
  EXPECT_EQ(p.text, "");
}

// The pending list hands out its entries in order; a used entry is marked
// and, past 20 marks, the text is rebuilt without them.
TEST_F(IeeeSnListTest, PendingEntriesAreUsedInOrderAndCompacted) {
  g_setup.SNDispFormatIndex = kSnFromFile;
  g_setup.SNMemFormatIndex = kMemAscii;
  g_setup.Custom_SN_size = 6;
  std::string list = "#SN_LIST\n";
  for (int i = 1; i <= 30; ++i) list += "\"S,0" + std::to_string(100 + i) + "\"\n";
  Write_File(folder_ + "/list.txt", list);
  ASSERT_EQ(Ieee_Sn_List_Read(folder_ + "/list.txt"), 30);
  for (int i = 1; i <= 22; ++i) {
    ASSERT_EQ(Sn_Next_Number(), 1);
    EXPECT_EQ(Current_Serial().listText, "S,0" + std::to_string(100 + i));
    ASSERT_EQ(Sn_Parse_Text(Sn_Format_Text()), 1);
    ASSERT_EQ(Used_List_Append(), 1);
    EXPECT_EQ(Pending_List_Count(), 30 - i);
    if (i == 1) {
      EXPECT_EQ(Serial_Records().pending.text.substr(0, 9), "; \"S,0101");
    }
  }
  // Rebuilt after the 21st: no leading blanks, one used line since.
  EXPECT_EQ(Serial_Records().pending.text.find("  "), std::string::npos);
  EXPECT_EQ(Serial_Records().pending.text.substr(0, 1), ";");
  EXPECT_EQ(Pending_List_Lines().front(), "\"S,0123\"");
  ASSERT_EQ(Sn_Next_Number(), 1);
  EXPECT_EQ(Current_Serial().listText, "S,0123");
  // The values read back from the used list: the list refuses them now.
  Reload();
  ASSERT_EQ(Ieee_Sn_List_Read(folder_ + "/list.txt"), 8);
  EXPECT_EQ(Serial_Records().pending.rejected, 22);
}

TEST_F(IeeeSnListTest, AnEmptyListSaysSoAndTerminates) {
  platform::ui::HeadlessBackend ui;
  platform::ui::ScopedBackend use(ui);
  g_setup.SNDispFormatIndex = kSnFromFile;
  g_setup.Custom_SN_size = 4;
  Write_File(folder_ + "/list.txt", "#SN_LIST\nab12\n");
  g_ieeeSnDataFile = folder_ + "/list.txt";
  ASSERT_EQ(Read_Ieee_Sn_Data_File(1), 1);
  EXPECT_NE(Report_Text().find(".. " "  1 - IEEE/SN accepted"), std::string::npos);
  EXPECT_EQ(CheckIeeeSnListNotEmpty(1), 1);
  ASSERT_EQ(Sn_Next_Number(), 1);
  ASSERT_EQ(Sn_Parse_Text(Sn_Format_Text()), 1);
  ASSERT_EQ(Serial_Device_Passed(), 1);
  ui.AnswerMessageBox(platform::ui::IDOK, "The IEEE Address / SN list is empty.");
  EXPECT_EQ(CheckIeeeSnListNotEmpty(1), 0);
  const auto boxes = ui.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Empty IEEE/SN list");
  EXPECT_EQ(boxes[0].text,
            "The IEEE Address / SN list is empty.\r\n"
            "Please select the new IEEE/SN list file\r\n"
            "or disable serialization from the file.\r\n"
            "\r\nProcedure terminated.\r\n");
  EXPECT_TRUE(ui.ScriptProblems().empty());
}

// A used list that cannot be written: the device is reported, and the next
// device still gets new values.
TEST_F(IeeeSnListTest, AFailedAppendIsReportedAndTheValuesStillAdvance) {
  platform::ui::HeadlessBackend ui;
  platform::ui::ScopedBackend use(ui);
  g_ieeeSnFileName = folder_ + "/no such folder/used.sn";
  g_setup.SNDispFormatIndex = kSnCount;
  g_setup.SNMemFormatIndex = kMemHexMswFirst;
  g_setup.IEEEAddressOption = 5;
  g_setup.Starting_IEEE_Address = 0x100;
  Serial_Prepare_Next();
  ASSERT_EQ(Current_Serial().count, 0u);
  ASSERT_EQ(Current_Serial().nextIeee, 0x100u);
  g_targetIeeeAddress = Current_Serial().nextIeee;
  ui.AnswerMessageBox(platform::ui::IDOK, "could not be written");
  EXPECT_EQ(Serial_Device_Passed(), 0);
  EXPECT_EQ(Current_Serial().count, 1u);
  EXPECT_EQ(Current_Serial().nextIeee, 0x101u);
  EXPECT_NE(Report_Text().find("could not be written"), std::string::npos);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].caption, "Error");
  // Even a fresh start of the series in this run goes past it.
  Serial_Prepare_Next();
  EXPECT_EQ(Current_Serial().count, 1u);
  EXPECT_EQ(Used_List_Unsaved().size(), 1u);
  // Scripts answer the box themselves.
  g_app.scriptRunning = 1;
  EXPECT_EQ(Serial_Device_Passed(), 0);
  EXPECT_EQ(ui.MessageBoxes().size(), 1u);
  g_app.scriptRunning = 0;
}

TEST_F(IeeeSnListTest, AStoppedDeviceIsRecordedWhenItsSerialNumberWasWritten) {
  g_setup.SNDispFormatIndex = kSnCount;
  g_setup.SNMemFormatIndex = kMemBcd;
  g_setup.SNStartAddress = 0x800;
  Serial_Prepare_Next();
  ASSERT_EQ(Sn_Format_Text(), "0000");
  g_writeFailAddress = 0x801;  // the write stopped inside the serial number
  EXPECT_FALSE(Serial_Range_Written(g_setup.SNStartAddress, 2, false));
  EXPECT_EQ(Serial_Device_Stopped(false, false), 0);
  g_writeFailAddress = 0x802;
  EXPECT_TRUE(Serial_Range_Written(g_setup.SNStartAddress, 2, false));
  EXPECT_EQ(Serial_Device_Stopped(true, false), 1);
  EXPECT_NE(Read_File(g_ieeeSnFileName).find("F3 \t0000 \t"), std::string::npos);
  EXPECT_EQ(Sn_Format_Text(), "0001");
  g_writeFailAddress = -1;
}

}  // namespace
}  // namespace programmer
