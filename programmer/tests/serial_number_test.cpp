// Serial numbers: every display format in every memory form, encoded into
// write-image bytes and decoded back; the typed text's checks; the next
// serial number and IEEE address from the used list across days and years;
// IEEE and model texts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/code/code_image.h"
#include "platform/ui/headless.h"
#include "programmer/tests/serial_test_support.h"

namespace programmer {
namespace {

// Checks the serial number code as a loop: a count is encoded into g_code.serialBytes, the bytes
// are placed in the read-back image, decoded to text, and the text is parsed into bytes again.
// Format and memory form come from g_setup and the running values from Current_Serial(), so each
// test sets both before it calls anything. The later tests write a used list, set the date and ask
// for the next number or address. The last ones check the text conversions alone.
std::vector<uint8_t> SerialBytes() {
  return std::vector<uint8_t>(g_code.serialBytes, g_code.serialBytes + g_code.serialCount);
}

// Puts the encoded bytes where a target read would leave them.
void PlaceInReadBack() {
  // The area is set to 0xFF, the state of erased flash, before the copy, so that bytes of an
  // earlier and longer number can not be decoded along with the new one.
  std::memset(g_code.readBack + g_setup.SNStartAddress, 0xFF, 256);
  std::memcpy(g_code.readBack + g_setup.SNStartAddress, g_code.serialBytes,
              static_cast<size_t>(g_code.serialCount));
}

using SerialNumberTest = SerialTest;

// Each format in each memory form, at the ends of its count: the bytes the
// encoder writes are as many as the size checks use, they decode to the
// text the field shows, and parsing that text gives the same bytes back.
TEST_F(SerialNumberTest, EveryFormatAndFormRoundTripsAtTheLimitsOfItsCount) {
  // The date formats take their year, month and day from here, so the date has to be read before
  // the first encoding.
  Sn_Take_Date();
  // Formats 0 to 5 carry a count; 6 and 7 take their length from Custom_SN_size and are tested on
  // their own.
  for (int32_t format = 0; format <= 5; ++format) {
    for (int32_t form = 0; form <= 4; ++form) {
      g_setup.SNDispFormatIndex = format;
      g_setup.SNMemFormatIndex = form;
      SCOPED_TRACE("format " + std::to_string(format) + " form " + std::to_string(form));
      // The plain count exists only in the hex forms. The other pairs must be refused by both the
      // setup check and the parser, and they have no limit to test.
      if (format == kSnPlain && !Sn_Hex_Form(form)) {
        std::string why;
        EXPECT_EQ(Sn_Format_Check(format, form, &why), 0);
        EXPECT_NE(why.find("BCD or Ascii"), std::string::npos);
        EXPECT_EQ(Sn_Parse_Text("0001234567"), 0);
        continue;
      }
      const uint64_t limit = Sn_Count_Limit(format, form);
      // The limit depends on format and form, so the last two values are derived. 64 bits are used
      // since the plain format's limit is already 0xFFFFFFFE.
      for (uint64_t count : {uint64_t{0}, uint64_t{1}, uint64_t{9}, limit - 1, limit}) {
        SCOPED_TRACE("count " + std::to_string(count));
        Current_Serial().count = static_cast<uint32_t>(count);
        Sn_Encode_Current();
        EXPECT_EQ(g_code.serialCount, Sn_Memory_Size(format, form));
        const std::vector<uint8_t> bytes = SerialBytes();
        const std::string shown = Sn_Format_Text();
        PlaceInReadBack();
        ASSERT_EQ(Sn_Decode_Memory(), 1);
        EXPECT_EQ(Current_Serial().readText, shown);

        std::string typed = shown;
        // The shown text may have leading blanks, which a parse would not match; cleaning gives it
        // the form and length of the input field.
        Sn_Clean_Input(typed);
        EXPECT_EQ(static_cast<int>(typed.size()), Sn_Format_Length());
        // Count and bytes are wiped so that the comparisons below can only succeed if the parser
        // has set both again.
        Current_Serial().count = 0;
        std::memset(g_code.serialBytes, 0, sizeof g_code.serialBytes);
        std::string why;
        ASSERT_EQ(Sn_Parse_Text(typed, &why), 1) << typed << ": " << why;
        EXPECT_EQ(SerialBytes(), bytes);
        EXPECT_EQ(Current_Serial().count, count);
      }
      // An erased location is no serial number.
      std::memset(g_code.readBack + g_setup.SNStartAddress, 0xFF, 256);
      // A leftover text shows that a failed decode clears readText and does not leave the previous
      // chip's number there.
      Current_Serial().readText = "old";
      EXPECT_EQ(Sn_Decode_Memory(), 0);
      EXPECT_EQ(Current_Serial().readText, "");
    }
  }
}

// One row: the count to encode, the text expected in the field without its leading blanks, and the
// bytes expected in memory.
struct BytesCase {
  int32_t format;
  int32_t form;
  uint32_t count;
  const char* text;
  std::vector<uint8_t> bytes;
};

// The byte layouts of the memory forms, on 17 December 2026 (day 351).
// A series of its own keeps its number, texts and bytes apart from the
// current one, whose bytes are the write image's: parsing, numbering and
// reading a label in one never reaches the other.
TEST_F(SerialNumberTest, EachSeriesKeepsItsNumberAndBytesToItself) {
  struct Case {
    int32_t format, form;
    const char* own;
    const char* current;
    std::vector<uint8_t> ownBytes;
  };
  // 258 is 0x0102, high byte first; the BCD year packs two digits into a byte; the custom Ascii
  // text takes one byte per character.
  const Case cases[] = {
      {kSnCount, kMemHexMsbFirst, "00258", "00007", {0x01, 0x02}},
      {kSnYear, kMemBcd, "20260042", "20260001", {0x20, 0x26, 0x00, 0x42}},
      {kSnCustom, kMemAscii, "ab12", "ZZ99", {'a', 'b', '1', '2'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.own);
    g_setup.SNDispFormatIndex = c.format;
    g_setup.SNMemFormatIndex = c.form;
    g_setup.Custom_SN_size = 4;
    SerialNumbering own;
    // The current series is filled first, so that any spill from the separate one would show as a
    // change in these bytes.
    ASSERT_EQ(Sn_Parse_Text(c.current), 1);
    const std::vector<uint8_t> current = SerialBytes();
    ASSERT_EQ(own.ParseText(c.own), 1);
    EXPECT_EQ(std::vector<uint8_t>(own.MemoryBytes(), own.MemoryBytes() + own.MemoryCount()),
              c.ownBytes);
    // Compares addresses, not contents: the separate series must have a buffer of its own.
    EXPECT_NE(own.MemoryBytes(), g_code.serialBytes);
    EXPECT_EQ(SerialBytes(), current);
    EXPECT_EQ(Current_Serial().text, c.current);
    own.count = 500;
    own.readText = "theirs";
    EXPECT_NE(Current_Serial().count, 500u);
    EXPECT_EQ(Current_Serial().readText, "");
  }
}

TEST_F(SerialNumberTest, MemoryFormsLayTheBytesOutAsDocumented) {
  // In kMemHexMswFirst the high word comes first but each word is stored low byte first:
  // 0x12345678 gives 34 12 78 56. Year and month form one word, 2612 = 0x0A34. The year and day
  // word is 26 * 512 + 351 = 0x355F, the date word 26 * 512 + 12 * 32 + 17 = 0x3591. In BCD the
  // year and day start with 26 * 4 + 3 = 0x6B, the 3 being the day's hundreds digit, followed by
  // 51.
  const std::vector<BytesCase> cases = {
      {kSnYear, kMemHexMswFirst, 5, "202600005", {0xEA, 0x07, 0x05, 0x00}},
      {kSnYear, kMemBcd, 5, "20260005", {0x20, 0x26, 0x00, 0x05}},
      {kSnYear, kMemAscii, 5, "20260005", {'2', '0', '2', '6', '0', '0', '0', '5'}},
      {kSnYear, kMemHexLsbFirst, 5, "202600005", {0x05, 0x00, 0xEA, 0x07}},
      {kSnYearMonth, kMemHexMswFirst, 300, "261200300", {0x34, 0x0A, 0x2C, 0x01}},
      {kSnPlain, kMemHexMswFirst, 0x12345678, "305419896", {0x34, 0x12, 0x78, 0x56}},
      {kSnPlain, kMemHexLsbFirst, 0x12345678, "305419896", {0x78, 0x56, 0x34, 0x12}},
      {kSnPlain, kMemHexMsbFirst, 0x12345678, "305419896", {0x12, 0x34, 0x56, 0x78}},
      {kSnCount, kMemHexMsbFirst, 0x1234, "04660", {0x12, 0x34}},
      {kSnCount, kMemHexMswFirst, 0x1234, "04660", {0x34, 0x12}},
      {kSnCount, kMemBcd, 1234, "1234", {0x12, 0x34}},
      {kSnYearDay, kMemBcd, 7, "263510007", {0x6B, 0x51, 0x00, 0x07}},
      {kSnYearDay, kMemAscii, 7, "263510007", {'2', '6', '3', '5', '1', '0', '0', '0', '7'}},
      {kSnYearDay, kMemHexMswFirst, 7, "2635100007", {0x5F, 0x35, 0x07, 0x00}},
      {kSnDate, kMemBcd, 5, "2612170005", {0x26, 0x12, 0x17, 0x00, 0x05}},
      {kSnDate, kMemAscii, 5, "2612170005", {'2', '6', '1', '2', '1', '7', '0', '0', '0', '5'}},
      {kSnDate, kMemHexMswFirst, 5, "2612170005", {0x91, 0x35, 0x05, 0x00}},
  };
  Sn_Take_Date();
  // 17 December is 14 days before the end of a 365-day year. The year and day rows depend on it,
  // so a wrong date stops the test here.
  ASSERT_EQ(Current_Serial().dayOfYear, 351);
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(c.text);
    g_setup.SNDispFormatIndex = c.format;
    g_setup.SNMemFormatIndex = c.form;
    Current_Serial().count = c.count;
    Sn_Encode_Current();
    std::string text = Sn_Format_Text();
    // The plain format is filled with blanks on the left, while the table holds only the digits.
    text.erase(0, text.find_first_not_of(' '));
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(SerialBytes(), c.bytes);
  }
}

TEST_F(SerialNumberTest, CleanInputKeepsTheFormatsCharactersInTheFieldsLength) {
  g_setup.SNDispFormatIndex = kSnPlain;
  Current_Serial().count = 12345;
  // The count is filled with zeros to eight digits and then with blanks to the field's ten
  // characters.
  EXPECT_EQ(Sn_Format_Text(), "  00012345");
  std::string typed = Sn_Format_Text();
  Sn_Clean_Input(typed);
  // Cleaning drops the blanks in front and fills up at the end, so the length stays ten and the
  // digits start at the first place.
  EXPECT_EQ(typed, "00012345  ");

  g_setup.SNDispFormatIndex = kSnCustom;
  g_setup.Custom_SN_size = 6;
  // Letters become lower case, the blank and the two bytes of the accented letter are dropped, and
  // the rest is cut at the custom size of six.
  typed = "AB-c 12\xC3\xA9xyz";
  Sn_Clean_Input(typed);
  EXPECT_EQ(typed, "ab-c12");
  g_setup.SNDispFormatIndex = kSnCount;
  typed = "SN: 42";
  Sn_Clean_Input(typed);
  // A count keeps digits only, filled up to the field's five characters.
  EXPECT_EQ(typed, "42   ");
}

// One row: a text to parse in the given format and form, and a piece of the reason that must come
// back with the refusal.
struct RefusedCase {
  int32_t format;
  int32_t form;
  const char* text;
  const char* reason;
};

// A text that does not fit the format is refused with a reason and leaves
// the serial number as it was.
TEST_F(SerialNumberTest, TextsThatDoNotFitTheFormatAreRefused) {
  // The date rows are checked against the calendar: 2027 has no 29 February and 2025 no day 366. A
  // count of 65535 is refused on its own but not beside a year, where only 70000 is too large. The
  // year and day format ends at 2031.
  const std::vector<RefusedCase> cases = {
      {kSnDate, kMemBcd, "2613170001", "month 13"},
      {kSnDate, kMemBcd, "2612320001", "day 32"},
      {kSnDate, kMemHexMswFirst, "2702290001", "day 29"},
      {kSnYearMonth, kMemBcd, "26000001", "month 00"},
      {kSnYearDay, kMemBcd, "263670001", "day of the year 367"},
      {kSnYearDay, kMemBcd, "253660001", "day of the year 366"},
      {kSnYear, kMemHexMswFirst, "2026123", "does not match"},
      {kSnYear, kMemHexMswFirst, "20a600001", "does not match"},
      {kSnYear, kMemBcd, "202612345", "does not match"},
      {kSnYear, kMemHexMswFirst, "2026000012", "does not match"},
      {kSnYear, kMemHexMswFirst, "202670000", "above 65535"},
      {kSnCount, kMemHexMswFirst, "65535", "above 65534"},
      {kSnPlain, kMemHexMswFirst, "1234567", "does not match"},
      {kSnPlain, kMemHexMswFirst, "4294967295", "above 4294967294"},
      {kSnPlain, kMemBcd, "12345678", "BCD or Ascii"},
      {kSnYearDay, kMemBcd, "320010001", "2000 to 2031"},
  };
  g_setup.SNDispFormatIndex = kSnCount;
  g_setup.SNMemFormatIndex = kMemBcd;
  // Gives the series a known value. After each refusal both text and bytes must still be this one.
  ASSERT_EQ(Sn_Parse_Text("0042"), 1);
  const std::vector<uint8_t> before = SerialBytes();
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.text);
    g_setup.SNDispFormatIndex = c.format;
    g_setup.SNMemFormatIndex = c.form;
    std::string why;
    EXPECT_EQ(Sn_Parse_Text(c.text, &why), 0);
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(Current_Serial().text, "0042");
    EXPECT_EQ(SerialBytes(), before);
  }
  // A leap year has its 29 February and its day 366.
  g_setup.SNDispFormatIndex = kSnDate;
  // 2028 is a leap year. The memory form is still BCD from the last row of the table.
  EXPECT_EQ(Sn_Parse_Text("2802290001"), 1);
  g_setup.SNDispFormatIndex = kSnYearDay;
  EXPECT_EQ(Sn_Parse_Text("283660001"), 1);
}

TEST_F(SerialNumberTest, CustomTextsBecomeBytesInTheirForm) {
  g_setup.SNDispFormatIndex = kSnCustom;
  g_setup.Custom_SN_size = 8;
  g_setup.SNMemFormatIndex = kMemHexMswFirst;
  ASSERT_EQ(Sn_Parse_Text("a1b2c3d4"), 1);
  // Two hex digits make a byte, in the order typed; for custom texts kMemHexMswFirst does not swap
  // bytes within words. kMemHexLsbFirst reverses the whole text.
  EXPECT_EQ(SerialBytes(), (std::vector<uint8_t>{0xA1, 0xB2, 0xC3, 0xD4}));
  PlaceInReadBack();
  ASSERT_EQ(Sn_Decode_Memory(), 1);
  // The case of the typed letters is not kept by the hex forms: the digits are read back in upper
  // case.
  EXPECT_EQ(Current_Serial().readText, "A1B2C3D4");
  g_setup.SNMemFormatIndex = kMemHexLsbFirst;
  ASSERT_EQ(Sn_Parse_Text("a1b2c3d4"), 1);
  EXPECT_EQ(SerialBytes(), (std::vector<uint8_t>{0xD4, 0xC3, 0xB2, 0xA1}));
  PlaceInReadBack();
  ASSERT_EQ(Sn_Decode_Memory(), 1);
  EXPECT_EQ(Current_Serial().readText, "A1B2C3D4");
  g_setup.SNMemFormatIndex = kMemAscii;
  ASSERT_EQ(Sn_Parse_Text("ab-12;xy"), 1);
  EXPECT_EQ(SerialBytes(), (std::vector<uint8_t>{'a', 'b', '-', '1', '2', ';', 'x', 'y'}));
  // Five characters do not fill the custom size of eight, and a short text is not padded.
  EXPECT_EQ(Sn_Parse_Text("ab-12"), 0);
  g_setup.SNMemFormatIndex = kMemHexMswFirst;
  // x is not a hex digit, although the same letter was accepted in the Ascii form above.
  EXPECT_EQ(Sn_Parse_Text("a1b2c3dx"), 0);
}

// Near the top of the address space only what lies in the image is read.
TEST_F(SerialNumberTest, DecodingNeverReadsBeyondTheImage) {
  g_setup.SNDispFormatIndex = kSnDate;
  g_setup.SNMemFormatIndex = kMemAscii;
  g_setup.SNStartAddress = kImageSize - 9;  // one byte short of the ten the form needs
  std::memset(g_code.readBack + g_setup.SNStartAddress, '1', 9);
  EXPECT_EQ(Sn_Decode_Memory(), 0);
  g_setup.SNStartAddress = kImageSize - 10;
  std::memset(g_code.readBack + g_setup.SNStartAddress, '1', 10);
  // The ten ones form a proper number of this format, 11 November 2011 with count 1111, so the
  // address alone decided the refusal above.
  EXPECT_EQ(Sn_Decode_Memory(), 1);
  EXPECT_EQ(Current_Serial().readText, "1111111111");
}

// 0xFFFF is a real count beside a date part; alone it is erased flash.
TEST_F(SerialNumberTest, ErasedFlashAndTheLargestCountStayApart) {
  g_setup.SNDispFormatIndex = kSnYear;
  g_setup.SNMemFormatIndex = kMemHexLsbFirst;  // the count is the first word
  // Stored as FF FF EA 07. The count looks erased, but the year word does not, so the number is
  // decoded.
  ASSERT_EQ(Sn_Parse_Text("202665535"), 1);
  PlaceInReadBack();
  ASSERT_EQ(Sn_Decode_Memory(), 1);
  EXPECT_EQ(Current_Serial().readText, "202665535");
  g_setup.SNDispFormatIndex = kSnCount;
  // Alone, a count of 0xFFFF could not be told from erased flash, so the limit lies one below it;
  // the 32-bit plain format gives up its top value likewise.
  EXPECT_EQ(Sn_Count_Limit(kSnCount, kMemHexLsbFirst), 0xFFFEu);
  EXPECT_EQ(Sn_Count_Limit(kSnPlain, kMemHexMswFirst), 0xFFFFFFFEu);
}

// ---------------------------------------------------------------- next values

TEST_F(SerialNumberTest, DateFormatsCountWithinTheirDayAndStartAgainOnTheNext) {
  g_setup.SNDispFormatIndex = kSnDate;
  g_setup.SNMemFormatIndex = kMemBcd;
  Serial_Prepare_Next();
  EXPECT_EQ(Current_Serial().count, 0u);
  EXPECT_EQ(Sn_Format_Text(), "2612170000");
  // The text is set before the append so that the entry carries this number; the next count then
  // follows from the list.
  Current_Serial().text = Sn_Format_Text();
  ASSERT_EQ(Used_List_Append(), 1);
  ASSERT_EQ(Sn_Next_Number(), 1);
  EXPECT_EQ(Sn_Format_Text(), "2612170001");
  // No number on the list carries the new date, so the count starts again at 0.
  Set_Date(2026, 12, 18);
  Serial_Prepare_Next();
  EXPECT_EQ(Sn_Format_Text(), "2612180000");
  EXPECT_EQ(SerialBytes(), (std::vector<uint8_t>{0x26, 0x12, 0x18, 0x00, 0x00}));
}

TEST_F(SerialNumberTest, YearFormatCountsOverTheUsedListAndRestartsWithTheYear) {
  g_setup.SNDispFormatIndex = kSnYear;
  g_setup.SNMemFormatIndex = kMemHexMswFirst;
  g_setup.SN_increment = 5;
  // The digit after F is the format of the entry. For 2026 only the first line counts: 7 + 5 = 12.
  // The second belongs to another year and the third to format 3.
  Write_File(g_ieeeSnFileName,
             "0000000000000000 \tF0 \t202600007 \t.. \t( Tue, Dec 15,2026, 14:20 ) \ta.hex\r\n"
             "0000000000000000 \tF0 \t202500090 \t.. \t( Mon, Dec 15,2025, 14:20 ) \ta.hex\r\n"
             "0000000000000000 \tF3 \t00200 \t.. \t( Tue, Dec 15,2026, 14:20 ) \ta.hex\r\n");
  Serial_Prepare_Next();
  EXPECT_EQ(Sn_Format_Text(), "202600012");
  Set_Date(2027, 1, 1);
  Serial_Prepare_Next();
  // With no entry for the year, counting starts as if -1 had been used: -1 + 5 = 4. With an
  // increment of 1 this gives 0.
  EXPECT_EQ(Sn_Format_Text(), "202700004");
  // A starting number above the computed one is taken as it stands, without the increment.
  g_setup.Starting_SN = 100;
  Serial_Prepare_Next();
  EXPECT_EQ(Sn_Format_Text(), "202700100");
  g_setup.SNDispFormatIndex = kSnCount;
  Serial_Prepare_Next();
  // Now only the format 3 entry counts: 200 + 5 = 205, which is above the starting number of 100.
  EXPECT_EQ(Sn_Format_Text(), "00205");
}

// When the count runs past what the format holds the series stops instead
// of giving a number again.
TEST_F(SerialNumberTest, ACountBeyondTheFormatStopsTheSeries) {
  g_setup.SNDispFormatIndex = kSnCount;
  g_setup.SNMemFormatIndex = kMemBcd;
  // Four BCD digits end at 9999, so exactly one number is left after this entry.
  Write_File(g_ieeeSnFileName, "0000000000000000 \tF3 \t9998 \t..\r\n");
  Serial_Prepare_Next();
  EXPECT_EQ(Sn_Format_Text(), "9999");
  EXPECT_EQ(Sn_Next_Problem(), "");
  Current_Serial().text = "9999";
  ASSERT_EQ(Used_List_Append(), 1);
  EXPECT_EQ(Sn_Next_Number(), -1);
  EXPECT_NE(Sn_Next_Problem().find("largest count is 9999"), std::string::npos);
  // The text is emptied when the series stops, so the last number can not be used a second time.
  EXPECT_EQ(Current_Serial().text, "");

  g_setup.SNDispFormatIndex = kSnPlain;
  g_setup.SNMemFormatIndex = kMemHexMswFirst;
  // This is the plain format's limit, 0xFFFFFFFE; one more would be the pattern of erased flash.
  Write_File(g_ieeeSnFileName, "0000000000000000 \tF2 \t4294967294 \t..\r\n");
  Serial_Prepare_Next();
  EXPECT_EQ(Sn_Next_Number(), -1);
  g_setup.SNMemFormatIndex = kMemAscii;  // a setup that pairs format 2 with Ascii
  platform::ui::HeadlessBackend ui;
  platform::ui::ScopedBackend use(ui);
  ui.AnswerMessageBox(platform::ui::IDOK, "can not be kept in the BCD or Ascii");
  Serial_Prepare_Next();  // as after a setup file was loaded
  EXPECT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_NE(Sn_Next_Problem().find("BCD or Ascii"), std::string::npos);
  // The run stops before it writes anything.
  ui.AnswerMessageBox(platform::ui::IDOK, "Procedure terminated.");
  EXPECT_EQ(Sn_Check_Next(1), 0);
  EXPECT_TRUE(ui.ScriptProblems().empty());
  g_setup.SNMemFormatIndex = kMemHexMswFirst;
  // The used list is emptied and a valid form is set, which clears the problem and lets the check
  // return 1.
  Write_File(g_ieeeSnFileName, "");
  Serial_Prepare_Next();
  EXPECT_EQ(Sn_Check_Next(1), 1);
}

TEST_F(SerialNumberTest, NextIeeeAddressFollowsTheLargestUsedOne) {
  // Addresses are counted from the used list even with serial numbers switched off.
  g_setup.SerializationEnable = 0;
  g_setup.IEEEAddressOption = 5;
  g_setup.Increment_IEEE_Address = 1;
  Write_File(g_ieeeSnFileName,
             "0000000000000010 \tF_ \t00000000 \t..\r\n"
             "FFFFFFFFFFFFFFFF \tF_ \t00000000 \t..\r\n"
             "0000000000000004 \tF_ \t00000000 \t..\r\n");
  Serial_Prepare_Next();
  // The entry of all F is passed over, otherwise it would be the largest. 0x10 + 1 is 0x11, and
  // the order of the lines does not matter.
  EXPECT_EQ(Current_Serial().nextIeee, 0x11u);
  EXPECT_EQ(Ieee_Next_Text(), "00 00 00 00 00 00 00 11 ");
  g_setup.Starting_IEEE_Address = 0x00124B0000001000ull;
  Serial_Prepare_Next();
  // The starting address is higher than any usable one on the list and is taken without an
  // increment.
  EXPECT_EQ(Current_Serial().nextIeee, 0x00124B0000001000ull);
  g_setup.Increment_IEEE_Address = 0;  // taken as 1
  g_setup.Starting_IEEE_Address = 0;
  Serial_Prepare_Next();
  EXPECT_EQ(g_setup.Increment_IEEE_Address, 1u);
  EXPECT_EQ(Current_Serial().nextIeee, 0x11u);
  Current_Serial().ieeeEdited = 1;
  Current_Serial().nextIeee = 0x99;
  // An address entered by hand is left alone, and the return value 0 says that none was computed.
  EXPECT_EQ(Ieee_Next_Address(), 0);
  EXPECT_EQ(Current_Serial().nextIeee, 0x99u);
}

// ---------------------------------------------------------------- texts

TEST_F(SerialNumberTest, IeeeAndModelTextsReadBackAsWritten) {
  const uint64_t address = 0x00124B0001A2B3C4ull;
  EXPECT_EQ(Hex64_To_Text(false, address), "00124B0001A2B3C4");
  EXPECT_EQ(Hex64_To_Text(true, address), "00 12 4B 00 01 A2 B3 C4 ");
  EXPECT_EQ(Ieee_Addr_From_Text(true, Hex64_To_Text(true, address)), address);
  EXPECT_EQ(Ieee_Addr_From_Text(false, Hex64_To_Text(false, address)), address);
  // Fewer than eight bytes fill the address from its low end.
  EXPECT_EQ(Ieee_Addr_From_Text(true, "12 34"), 0x1234u);
  // A group of more than two digits keeps its low byte: 1FF gives FF, followed by 02.
  EXPECT_EQ(Ieee_Addr_From_Text(true, "1FF 2"), 0xFF02u);
  // The unreadable pair zz sets its own byte and the two above it to FF; the pairs after it keep
  // their values.
  EXPECT_EQ(Ieee_Addr_From_Text(false, "0011zz3344556677"), 0xFFFFFF3344556677ull);

  uint8_t bytes[32];
  Model_Text_To_Bytes(false, 8, "Rev A", bytes);
  // The area is filled with zeros up to the given size, and reading it back as text ends at the
  // first zero.
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8),
            (std::vector<uint8_t>{'R', 'e', 'v', ' ', 'A', 0, 0, 0}));
  EXPECT_EQ(Model_Bytes_To_Text(false, 8, bytes), "Rev A");
  EXPECT_EQ(Model_Bytes_To_Text(true, 3, bytes), "52 65 76 ");
  Model_Text_To_Bytes(true, 4, "52 1FF 7", bytes);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0x52, 0xFF, 0x07, 0}));
  // A text longer than the area is cut to it, with no room set aside for a closing zero.
  Model_Text_To_Bytes(false, 3, "toolong", bytes);
  EXPECT_EQ(Model_Bytes_To_Text(false, 3, bytes), "too");
}

TEST_F(SerialNumberTest, CaptionsAndLengthsFollowTheFormats) {
  struct Row {
    int32_t format;
    int32_t form;
    const char* caption;
    int length;
  };
  g_setup.Custom_SN_size = 12;
  // The length is that of the input field and not of the digits: format 3 shows four digits in
  // BCD, yet its field has five places.
  for (const Row& r : std::vector<Row>{{0, 1, "Format: yyyy1234", 10},
                                       {0, 0, "Format: yyyy12345", 10},
                                       {2, 4, "Format: 1234567890", 10},
                                       {3, 2, "Format: 1234", 5},
                                       {5, 3, "Format: yymmdd1234", 11},
                                       {6, 2, "Format: Ascii Custom", 12},
                                       {7, 0, "Format: HEX Custom", 12}}) {
    g_setup.SNDispFormatIndex = r.format;
    g_setup.SNMemFormatIndex = r.form;
    EXPECT_EQ(Sn_Format_Caption(), r.caption);
    EXPECT_EQ(Sn_Format_Length(), r.length);
  }
  // The same twelve characters take six bytes as hex digits and twelve as Ascii.
  EXPECT_EQ(Sn_Memory_Size(kSnCustom, kMemHexMswFirst), 6);
  EXPECT_EQ(Sn_Memory_Size(kSnCustom, kMemAscii), 12);
}

}  // namespace
}  // namespace programmer
