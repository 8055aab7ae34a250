// The setup-line rule: which key takes a line, how its value is read and
// clamped, the text and 64-bit lines, and whole files fed through the line
// reader (LF-only lines, a NUL byte, a line far beyond the reader's width).
#include "engine/setup/setup_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/util/text.h"

namespace {

class SetupLine : public ::testing::Test {
 protected:
  SetupLine() { Reset(); }
  ~SetupLine() override { Reset(); }
  static void Reset() {
    Setup_Reset_Defaults();
    g_setup.Starting_IEEE_Address = 0;
    g_setup.Increment_IEEE_Address = 1;
    g_ieeeSnFileName.clear();
    g_setup.g_ieeeSnFileNameGiven = 0;
    g_ieeeSnDataFile.clear();
    std::memset(model, 0, sizeof model);
  }
  // Reads `text` as a setup file is read: line by line, each line from its
  // first token on.
  static inline uint8_t model[kSetupModelBytes] = {};
  static void ReadFile(const std::string& text) {
    std::vector<char> bytes(text.begin(), text.end());
    std::FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
    ASSERT_NE(f, nullptr);
    Line_Reader_Reset();
    while (Line_Read(0, f) != 0) {
      if (Line_Next_Token(-1) <= 0) continue;
      const SetupLineResult r = Setup_Parse_Text_Line(g_lineBuffer);
      if (r.kind == SetupLineKind::kModelCode) Setup_Model_From_Hex(r.text.c_str(), model);
    }
    std::fclose(f);
  }
};

TEST_F(SetupLine, KeysTakeTheirValueClampedIntoTheirRange) {
  struct Case {
    const char* line;
    int32_t* setting;
    int32_t expected;
    SetupLineKind kind;
  };
  const Case cases[] = {
      {"ResetPulseTime 5000", &g_setup.ResetPulseTime, 1000, SetupLineKind::kInt},
      {"ResetPulseTime -5", &g_setup.ResetPulseTime, 0, SetupLineKind::kInt},
      {"resetpulsetime\t\t 25 ", &g_setup.ResetPulseTime, 25, SetupLineKind::kInt},  // case ignored
      {"ResetPulseTime = 7abc", &g_setup.ResetPulseTime, 7, SetupLineKind::kInt},  // leading digits
      {"ResetPulseTime 99999999999999999999", &g_setup.ResetPulseTime, 1000, SetupLineKind::kInt},
      {"XTAL_freq_kHz 0x100", &g_setup.XTAL_freq_kHz, 0xBB8, SetupLineKind::kHex},  // the minimum
      {"XTAL_freq_kHz 0X5dc0", &g_setup.XTAL_freq_kHz, 0x5DC0, SetupLineKind::kHex},
      {"XTAL_freq_kHz 14740", &g_setup.XTAL_freq_kHz, 0x3994,
       SetupLineKind::kNone},  // decimal: ignored
      {"EraseFlashStart1 3FF", &g_setup.EraseFlashStart1, 0,
       SetupLineKind::kNone},  // no "0x": skipped
      {"EraseFlashStop2 0x7FFFF", &g_setup.EraseFlashStop2, 0x3FFFF, SetupLineKind::kHex},
      {"CS_Polynominal 0xFFFFFFFF", &g_setup.CS_Polynominal, -1, SetupLineKind::kHex},
      {"SN_increment 0x0", &g_setup.SN_increment, 1, SetupLineKind::kHex},
      {"VccIndexOld 3", &g_setup.VccIndex, 3,
       SetupLineKind::kInt},  // the name is a prefix of the line
      {"ResetPulseTime", &g_setup.ResetPulseTime, 10, SetupLineKind::kNone},  // no value
      {"ResetPulseTime ; 50", &g_setup.ResetPulseTime, 10, SetupLineKind::kNone},
      {"NoSuchKey 5", &g_setup.ResetPulseTime, 10, SetupLineKind::kNone},
  };
  for (const Case& c : cases) {
    Reset();
    const SetupLineResult r = Setup_Parse_Text_Line(c.line);
    EXPECT_EQ(*c.setting, c.expected) << c.line;
    EXPECT_EQ(r.kind, c.kind) << c.line;
  }
}

// VccIndex and Vcc_in_mV each set the other, so whatever a file holds the
// pair agrees and the line read last decides the supply.
TEST_F(SetupLine, TheSupplyIndexAndVoltageAlwaysAgreeAndTheLaterLineDecides) {
  struct Case {
    const char* text;
    int32_t index;
    int32_t millivolts;
  };
  const Case cases[] = {
      {"", 5, 3200},  // neither: the defaults
      {"VccIndex 3\r\n", 3, 2800},
      {"VccIndex 3\r\nVcc_in_mV 3000\r\n", 4, 3000},  // the voltage overrides
      {"Vcc_in_mV 3000\r\nVccIndex 3\r\n", 3, 2800},  // and the index, when later
      {"VccIndex 6\r\nVcc_in_mV 2900\r\n", 3, 2900},  // between levels: the one below
      {"Vcc_in_mV 2799\r\n", 2, 2799},
      {"Vcc_in_mV 1800\r\n", 0, 1800},  // below every level
      {"Vcc_in_mV 9000\r\n", 7, 3600},  // clamped, then the top level
      {"Vcc_in_mV -300\r\n", 0, 0},
      {"VccIndex 9\r\n", 7, 3600},
      {"VccIndex -1\r\n", 0, 2200},
      {"vcc_in_mv 3400\r\nVccIndex\r\n", 6, 3400},  // a line without value changes nothing
  };
  for (const Case& c : cases) {
    Reset();
    ReadFile(c.text);
    EXPECT_EQ(g_setup.VccIndex, c.index) << c.text;
    EXPECT_EQ(g_setup.Vcc_in_mV, c.millivolts) << c.text;
  }
}

TEST_F(SetupLine, AgreementFollowsTheVoltageWhereTheTablesReadIt) {
  // The window sets only the voltage: the index follows it.
  g_setup.VccIndex = 5;
  g_setup.Vcc_in_mV = 2400;
  Setup_Vcc_Agree(Setup_Key_Tables());
  EXPECT_EQ(g_setup.VccIndex, 1);
  EXPECT_EQ(g_setup.Vcc_in_mV, 2400);
  // Tables without a voltage row (the API library's): the voltage follows
  // the index.
  const SetupIntKeyRow ints[] = {{"VccIndex", &Setup::VccIndex, 7, 5}, {nullptr, nullptr, 0, 0}};
  g_setup.Vcc_in_mV = 3000;
  Setup_Vcc_Agree({ints, nullptr});
  EXPECT_EQ(g_setup.Vcc_in_mV, 2400);
  // Tables with neither leave both alone.
  const SetupIntKeyRow none[] = {{"Other", &Setup::ResetPulseTime, 1, 0},
                                 {nullptr, nullptr, 0, 0}};
  g_setup.Vcc_in_mV = 3000;
  Setup_Vcc_Agree({none, nullptr});
  EXPECT_EQ(g_setup.VccIndex, 1);
  EXPECT_EQ(g_setup.Vcc_in_mV, 3000);
  // The writer makes them agree before it writes them.
  std::string text;
  Setup_Write_Key_Lines([&text](const std::string& l) { text += l + "|"; }, "", model);
  EXPECT_NE(text.find("|VccIndex\t\t  4 |Vcc_in_mV\t\t3000 |"), std::string::npos);
  EXPECT_EQ(g_setup.VccIndex, 4);
}

TEST_F(SetupLine, AValueBroughtIntoRangeIsNamedOnTheStandardError) {
  struct Case {
    const char* line;
    const char* note;  // "" when the line is taken as it stands
  };
  const Case cases[] = {
      {"ResetPulseTime 5000", "job.cfg: ResetPulseTime 5000 out of range, 1000 used\n"},
      {"ResetPulseTime\t\t-5 ", "job.cfg: ResetPulseTime -5 out of range, 0 used\n"},
      {"VccIndex 12abc more", "job.cfg: VccIndex 12abc out of range, 7 used\n"},
      {"XTAL_freq_kHz 0x100", "job.cfg: XTAL_freq_kHz 0x100 out of range, 0x0BB8 used\n"},
      {"EraseFlashStop2 0x123456789",
       "job.cfg: EraseFlashStop2 0x123456789 out of range, 0x3FFFF used\n"},
      {"ResetPulseTime 1000", ""},
      {"XTAL_freq_kHz 14740", ""},  // a decimal value for a hexadecimal key: not read
      {"NoSuchKey 99999", ""},
      {"Increment_IEEE_Address 0000000000000000", ""},
  };
  for (const Case& c : cases) {
    Reset();
    ::testing::internal::CaptureStderr();
    Setup_Note_Clamped("job.cfg", Setup_Parse_Text_Line(c.line));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.note) << c.line;
  }
}

TEST_F(SetupLine, TextAndIeeeLines) {
  ReadFile(
      "IEEE_SN_FileName    /data/used list.txt\r\n"
      "IEEE_SN_DataFile    /data/list.txt\r\n"
      "Starting_IEEE_Address\t00124B0001020304\r\n"
      "Increment_IEEE_Address\t0000000000000000\r\n"
      "ModelCode\t41 42 43 \r\n");
  EXPECT_EQ(g_ieeeSnFileName, "/data/used list.txt");  // blanks inside kept
  EXPECT_EQ(g_setup.g_ieeeSnFileNameGiven, 1);
  EXPECT_EQ(g_ieeeSnDataFile, "/data/list.txt");
  EXPECT_EQ(g_setup.Starting_IEEE_Address, 0x00124B0001020304ull);
  EXPECT_EQ(g_setup.Increment_IEEE_Address, 1u);  // zero becomes 1
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(model), 3), "ABC");
  EXPECT_EQ(model[3], 0);
  // At most 32 bytes; the rest of them zero.
  std::memset(model, 0xEE, sizeof model);
  EXPECT_EQ(Setup_Model_From_Hex("1 2", model), 2);
  EXPECT_EQ(model[1], 2);
  EXPECT_EQ(model[31], 0);
  std::string many;
  for (int i = 0; i < 40; ++i) many += "7F ";
  EXPECT_EQ(Setup_Model_From_Hex(many.c_str(), model), 32);

  // The used-list name keeps at most 256 characters.
  ReadFile("IEEE_SN_FileName " + std::string(300, 'u') + "\n");
  EXPECT_EQ(g_ieeeSnFileName, std::string(256, 'u'));
}

TEST_F(SetupLine, DeviceLineHandsItsNameToTheCaller) {
  const SetupLineResult r = Setup_Parse_Text_Line("MCU_name\t\tCC2510F32 rev B");
  EXPECT_EQ(r.kind, SetupLineKind::kDevice);
  EXPECT_EQ(r.text, "CC2510F32 rev B");
  EXPECT_EQ(Setup_Parse_Text_Line("MCU_name").kind, SetupLineKind::kNone);
}

TEST_F(SetupLine, WrittenKeyLinesKeepTheirLayout) {
  std::vector<std::string> lines;
  g_setup.ResetPulseTime = 5;
  g_setup.XTAL_freq_kHz = 0x3994;
  g_setup.CS_Polynominal = static_cast<int32_t>(0x8005ABCDu);
  g_setup.EraseFlashStop1 = 0x3FFFF;
  g_setup.ModelTextSize = 3;
  std::memcpy(model, "\x41\x42\x0F", 3);
  g_setup.Starting_IEEE_Address = 0x00124B0001020304ull;
  Setup_Write_Key_Lines([&lines](const std::string& l) { lines.push_back(l); }, "CC2510F32", model);
  auto find = [&lines](const std::string& start) {
    for (const std::string& l : lines) {
      if (l.rfind(start, 0) == 0) return l;
    }
    return std::string("(missing)");
  };
  EXPECT_EQ(find("ResetPulseTime"), "ResetPulseTime\t\t  5 ");
  EXPECT_EQ(find("ResetIdleTime"), "ResetIdleTime\t\t 10 ");
  EXPECT_EQ(find("VccAsResetOffTime"), "VccAsResetOffTime\t\t500 ");
  EXPECT_EQ(find("XTAL_freq_kHz"), "XTAL_freq_kHz\t\t0x3994 ");
  EXPECT_EQ(find("EraseFlashStop1"), "EraseFlashStop1\t\t0x3FFFF ");
  EXPECT_EQ(find("EraseFlashStart1"), "EraseFlashStart1\t\t0x0000 ");
  EXPECT_EQ(find("CS_Polynominal"), "CS_Polynominal\t\t0x8005ABCD ");
  EXPECT_EQ(find("Starting_IEEE_Address"), "Starting_IEEE_Address\t00124B0001020304");
  EXPECT_EQ(find("Increment_IEEE_Address"), "Increment_IEEE_Address\t0000000000000001");
  EXPECT_EQ(find("ModelCode"), "ModelCode\t41 42 0F ");
  EXPECT_EQ(find("IEEE_SN_FileName"), "IEEE_SN_FileName    ");
  EXPECT_EQ(find("MCU_name"), "MCU_name\t\tCC2510F32");
  // 77 decimal and 37 hexadecimal rows, then the six text lines.
  EXPECT_EQ(lines.size(), 77u + 37u + 6u);
}

TEST_F(SetupLine, AnotherEditionsTablesFollowTheSameRule) {
  // An edition with keys of its own (a target mask, say) reads and writes
  // them through the same rule, into any setup.
  ::Setup edition;  // ::Setup: testing::Test has a Setup too
  edition.RetainStartAddr = 0x100;
  const SetupIntKeyRow ints[] = {{"TargetsEnableMask", &Setup::TargetsEnableMask, 63, 63},
                                 {"SoCSpeedIndex", &Setup::SoCSpeedIndex, 2, 1},
                                 {nullptr, nullptr, 0, 0}};
  const SetupHexKeyRow hexes[] = {{"WindowStart", &Setup::RetainStartAddr, 0x100, 0x1FF, 0x100},
                                  {nullptr, nullptr, 0, 0, 0}};
  const SetupKeyTables tables{ints, hexes};
  EXPECT_EQ(Setup_Parse_Key_Line("targetsenablemask 70", tables, edition).row, 0);
  EXPECT_EQ(edition.TargetsEnableMask, 63);
  EXPECT_EQ(Setup_Parse_Key_Line("WindowStart 0x50", tables, edition).kind, SetupLineKind::kHex);
  EXPECT_EQ(edition.RetainStartAddr, 0x100);
  EXPECT_EQ(Setup_Parse_Key_Line("ResetPulseTime 50", tables, edition).kind, SetupLineKind::kNone);
  EXPECT_EQ(g_setup.ResetPulseTime, 10);  // not a key of this edition
  std::string text;
  Setup_Write_Key_Table(tables, [&text](const std::string& l) { text += l + "|"; }, edition);
  EXPECT_EQ(text, "TargetsEnableMask\t\t 63 |SoCSpeedIndex\t\t  1 |WindowStart\t\t0x0100 |");
  // The setup in use is not touched.
  EXPECT_EQ(Setup_Parse_Key_Line("SoCSpeedIndex 2", tables, edition).kind, SetupLineKind::kInt);
  EXPECT_EQ(edition.SoCSpeedIndex, 2);
  EXPECT_EQ(g_setup.SoCSpeedIndex, 1);
  EXPECT_EQ(g_setup.RetainStartAddr, 0);
}

// A table declared fixed is looked up through its index by first letter;
// every line still goes to the row that a scan of the table in its order
// finds first (names that begin alike in either case, a name that begins
// another, an empty name, letters outside ASCII).
TEST_F(SetupLine, AKeptTableMatchesEachLineAsTheScanDoes) {
  static const SetupIntKeyRow kRows[] = {
      {"beta", &Setup::ReadDefMainMemEn1, 100, 0},
      {"Alpha", &Setup::ReadDefMainMemEn2, 100, 0},
      {"alphaLong", &Setup::ReadDefMainMemEn3, 100, 0},
      {"ALP", &Setup::ReadDefMainMemEn4, 100, 0},
      {"", &Setup::EraseDefMainMemEn1, 100, 0},
      {"Zed", &Setup::EraseDefMainMemEn2, 100, 0},
      {"\xC4rger", &Setup::EraseDefMainMemEn3, 100, 0},
      {"b", &Setup::EraseDefMainMemEn4, 100, 0},
      {nullptr, nullptr, 0, 0}};
  static const SetupHexKeyRow kHexRows[] = {{"AlphaHex", &Setup::ReadDefMainMemEn1, 0, 0xFF, 0},
                                            {"alp", &Setup::ReadDefMainMemEn2, 0, 0xFF, 0},
                                            {nullptr, nullptr, 0, 0, 0}};
  ::Setup scratch;
  // The same rows twice: one table kept, one scanned.
  static const SetupIntKeyRow kScanned[std::size(kRows)] = {
      kRows[0], kRows[1], kRows[2], kRows[3], kRows[4], kRows[5], kRows[6], kRows[7], kRows[8]};
  static const SetupHexKeyRow kHexScanned[std::size(kHexRows)] = {kHexRows[0], kHexRows[1],
                                                                  kHexRows[2]};
  const SetupKeyTables kept{kRows, kHexRows};
  const SetupKeyTables scanned{kScanned, kHexScanned};
  Setup_Keep_Key_Index(kept);
  const char* lines[] = {"beta 5",        "BETA 6",        "betamax 7",     "b 8",
                         "alpha 9",       "ALPHALONG 10",  "alp 11",        "ALPX 0x12",
                         "alphahex 0x13", "AlphaHex 14",   "a 15",          "zed 16",
                         "zedd 300",      "\xC4rger 17",  "\xE4rger 18",   " beta 19",
                         "",              "unknown 20",    "Zed",           "alp 0x7F"};
  for (const char* line : lines) {
    const SetupLineResult want = Setup_Parse_Key_Line(line, scanned, scratch);
    const SetupLineResult got = Setup_Parse_Key_Line(line, kept, scratch);
    EXPECT_EQ(got.kind, want.kind) << line;
    EXPECT_EQ(got.row, want.row) << line;
    EXPECT_EQ(got.value, want.value) << line;
    EXPECT_EQ(got.read, want.read) << line;
    EXPECT_EQ(got.clamped, want.clamped) << line;
  }
  EXPECT_EQ(Setup_Parse_Key_Line("ALPHALONG 10", kept, scratch).row, 1);  // "Alpha" comes first
  EXPECT_EQ(Setup_Parse_Key_Line("alp 11", kept, scratch).row, 3);
  EXPECT_EQ(Setup_Parse_Key_Line("betamax 7", kept, scratch).row, 0);
}

TEST_F(SetupLine, HostileFilesEndInRangeAndNeverCrash) {
  // LF-only lines, a NUL byte inside a line, a 100 KB line.
  std::string text = "ResetPulseTime 20\nReset";
  text.push_back('\0');
  text += "IdleTime 30\nVccIndex 2\n";
  text += "ResetIdleTime " + std::string(100 * 1024, '9') + "\n";
  text += "SoCSpeedIndex 2\n";
  ReadFile(text);
  EXPECT_EQ(g_setup.ResetPulseTime, 20);
  EXPECT_EQ(g_setup.VccIndex, 2);
  EXPECT_EQ(g_setup.ResetIdleTime, 2000);  // the huge number, clamped
  EXPECT_EQ(g_setup.SoCSpeedIndex, 2);     // the line after the long one is read
}

}  // namespace
