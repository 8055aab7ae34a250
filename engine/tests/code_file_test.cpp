#include "engine/code/code_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"

namespace {

int32_t ReadText(int32_t image, int32_t format, const std::string& text) {
  std::string copy = text.empty() ? std::string(" ") : text;
  std::FILE* f = fmemopen(copy.data(), text.size() > 0 ? text.size() : 0, "rb");
  if (f == nullptr) f = fmemopen(copy.data(), 1, "rb");
  int32_t r = Code_Read_Stream(image, format, text.empty() ? nullptr : f);
  std::fclose(f);
  return r;
}

class CodeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Setup_Reset_Defaults();
    g_setup.SelectedProcessorIndex = 26;  // CC2530F256: the whole space is flash
    Devtable_Select();
    Code_Clear_Main_Image();
  }
  void TearDown() override {
    Setup_Reset_Defaults();
    Code_Clear_Main_Image();
  }

  static std::vector<int32_t> DefinedAddresses() {
    std::vector<int32_t> out;
    for (int32_t a = 0; a < kImageSize; ++a) {
      if (g_code.image.defined[a]) out.push_back(a);
    }
    return out;
  }
};

TEST_F(CodeFileTest, FileTypeAndFilters) {
  struct Case {
    const char* ext;
    int32_t type;
  } cases[] = {{"txt", 1}, {"TXT", 1},  {"s19", 2}, {"S28", 2}, {"s37", 2}, {"srec", 2},
               {"hex", 3}, {"HEXX", 3}, {"bin", 0}, {"", 0},    {"tx", 0}};
  for (const Case& c : cases) EXPECT_EQ(Code_File_Type(c.ext), c.type) << c.ext;
  const std::string all = "*.txt, *.s19,*.s28,*.s37, *.hex|*.txt;*.s19;*.s28;*.s37;*.hex|";
  const std::string ti = "Texas Instruments (*.txt)|*.txt|";
  const std::string mot = "Motorola  (*.s19, *.s28, *.s37)|*.s19;*.s28;*.s37|";
  const std::string intel = "Intel  (*.hex)|*.hex|";
  Code_File_Type("s19");
  EXPECT_EQ(Code_File_Filter(1), mot + ti + intel + "|");
  EXPECT_EQ(Code_File_Filter(0), "-->" + mot + all + ti + intel + "|");
  Code_File_Type("bin");
  EXPECT_EQ(Code_File_Filter(1), ti + mot + intel + "|");
  EXPECT_EQ(Code_File_Filter(0), all + ti + mot + intel + "|");
}

TEST_F(CodeFileTest, IntelHexRecords) {
  // Extended linear address 0x0003, then data at 0x0000: lands at 0x30000.
  EXPECT_EQ(ReadText(0, 3,
                     ":020000040003F7\r\n"
                     ":0400000001020304F2\r\n"
                     ":020000021000EC\r\n"  // segment 0x1000: base 0x10000
                     ":02FFFE00AABB9C\r\n"
                     ":00000001FF\r\n"
                     ":0100000055AA\r\n"),  // after the end record: not read
            1);
  EXPECT_EQ(DefinedAddresses(),
            (std::vector<int32_t>{0x1FFFE, 0x1FFFF, 0x30000, 0x30001, 0x30002, 0x30003}));
  EXPECT_EQ(g_code.image.data[0x30003], 0x04);
  EXPECT_EQ(g_code.image.data[0x1FFFF], 0xBB);
  EXPECT_EQ(g_code.loaded, 1);
}

TEST_F(CodeFileTest, SrecordRecordsAndBankedPlacement) {
  const std::string file =
      "S00600004844521B\r\n"
      "S2050180000178\r\n"  // 0x018000 <- 01
      "S2050280000276\r\n"  // 0x028000 <- 02
      "S1050010001FCB\r\n"  // 0x0010 <- 00 1F
      "S30800030000AABBCCC3\r\n"
      "S9030000FC\r\n"
      "S104002000DB\r\n";
  ASSERT_EQ(ReadText(0, 2, file), 1);
  EXPECT_EQ(DefinedAddresses(),
            (std::vector<int32_t>{0x10, 0x11, 0x18000, 0x28000, 0x30000, 0x30001, 0x30002}));
  g_setup.BankedPlacementCode = 1;
  ASSERT_EQ(ReadText(0, 2, file), 1);
  // Bank n at n * 0x10000 + 0x8000 lands at n * 0x8000; the 32-bit record at
  // 0x30000 is bank 3 folded to 0x18000.
  EXPECT_EQ(DefinedAddresses(),
            (std::vector<int32_t>{0x10, 0x11, 0x8000, 0x10000, 0x18000, 0x18001, 0x18002}));
  EXPECT_EQ(g_code.image.data[0x8000], 0x01);
  EXPECT_EQ(g_code.image.data[0x10000], 0x02);
}

// A read reports the span it stored (after banked folding), and the text
// of that span alone is the whole image's text, in every format.
TEST_F(CodeFileTest, ReadReportsTheSpanItStoredAndItsTextIsTheWholeText) {
  const std::string file =
      "S1050010001FCB\r\n"  // 0x0010 <- 00 1F
      "S2050280000276\r\n"  // 0x028000 <- 02
      "S9030000FC\r\n";
  struct Case {
    int32_t banked;
    int32_t first;
    int32_t last;
  };
  for (const Case c : {Case{0, 0x10, 0x28000}, Case{1, 0x10, 0x10000}}) {
    g_setup.BankedPlacementCode = c.banked;
    ASSERT_EQ(ReadText(0, 2, file), 1);
    EXPECT_EQ(g_codeStoredSpan.first, c.first) << c.banked;
    EXPECT_EQ(g_codeStoredSpan.last, c.last) << c.banked;
    for (int32_t type : {kCodeFileTiTxt, kCodeFileSrec, kCodeFileIntelHex}) {
      EXPECT_EQ(Code_Main_File_Text(type, c.first, c.last), Code_Main_File_Text(type))
          << type << " banked " << c.banked;
    }
  }
  ASSERT_EQ(ReadText(0, 3, ":00000001FF\r\n"), 1);
  EXPECT_GT(g_codeStoredSpan.first, g_codeStoredSpan.last);  // nothing stored
}

TEST_F(CodeFileTest, TiTxtRecords) {
  ASSERT_EQ(ReadText(0, 1,
                     "\x02 header\r\n"
                     "@1000\r\n"
                     "01 02\t03\r\n"
                     "  04,05\r\n"
                     "$A2000\r\n"
                     "aa\r\n"
                     "@3ffff\n"
                     "bb cc\n"  // cc lies beyond the space
                     "q\r\n"
                     "@0\r\n"
                     "dd\r\n"),
            1);
  EXPECT_EQ(DefinedAddresses(),
            (std::vector<int32_t>{0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x2000, 0x3FFFF}));
  EXPECT_EQ(g_code.image.data[0x1004], 0x05);
  EXPECT_EQ(g_codeOutsideWarning, 1);
  EXPECT_EQ(g_codeOverwriteWarning, 0);
}

TEST_F(CodeFileTest, DetectFormatReadsOnlySrecordAndIntelLines) {
  EXPECT_EQ(ReadText(0, 5, "@1000\r\n01 02 03\r\nq\r\n"), 1);
  EXPECT_TRUE(DefinedAddresses().empty());
  EXPECT_EQ(ReadText(0, 5, "S1040010EA01\r\nnot a record\r\n:01002000558A\r\nq\r\n"), 1);
  EXPECT_EQ(DefinedAddresses(), (std::vector<int32_t>{0x10, 0x20}));
}

TEST_F(CodeFileTest, ImagesAreClearedOrAddedTo) {
  ASSERT_EQ(ReadText(0, 3, ":0100000011EE\r\n"), 1);
  ASSERT_EQ(ReadText(16, 3, ":0100010022DC\r\n"), 1);  // combined: added
  EXPECT_EQ(DefinedAddresses(), (std::vector<int32_t>{0, 1}));
  ASSERT_EQ(ReadText(3, 3, ":0100020033CA\r\n"), 1);  // slave image
  EXPECT_EQ(g_code.slaveImage.data[2], 0x33);
  EXPECT_EQ(g_code.slaveLoaded, 1);
  EXPECT_EQ(Code_Count_Defined(1), 1);
  ASSERT_EQ(ReadText(0, 3, ":0100030044B8\r\n"), 1);
  EXPECT_EQ(DefinedAddresses(), (std::vector<int32_t>{3}));
  EXPECT_EQ(Code_Count_Defined(1), 1);
  ASSERT_EQ(ReadText(17, 3, ":0100040055A6\r\n"), 1);  // image 1: stored nowhere
  EXPECT_EQ(DefinedAddresses(), (std::vector<int32_t>{3}));
  EXPECT_EQ(g_code.pages[0].mainPresent, 1);
  EXPECT_EQ(g_code.pages[0].slavePresent, 1);
}

TEST_F(CodeFileTest, OverwriteWarnings) {
  ASSERT_EQ(ReadText(0, 1, "@1234\r\n11 22\r\n@1235\r\n33\r\nq\r\n"), 1);
  EXPECT_EQ(g_code.image.data[0x1235], 0x33);
  EXPECT_EQ(g_codeOverwriteWarning, 1);
  EXPECT_EQ(g_codeWarnings,
            "  Code from the file warnings report\r\nAddr 1235 overwritten 22 33\r\n");
  std::string text;
  ASSERT_TRUE(Code_Warnings_Text("app.txt", text));
  EXPECT_EQ(text,
            "The Code File \r\napp.txt\r\ncontains data outside of the CC-xx\r\n"
            "True SoC MCU Flash Memory space\r\nor data that should be verified!!\r\n\r\n"
            "Detected: \r\n"
            "  - data has been overwritten (specified more then one time on the same "
            "location)\r\n"
            "See the report window for details.\r\n"
            "\r\nPlease Check the Code file, source code or compiler setup.\r\n\r\n"
            "Excess data will be ignored.\r\n\r\n");
  ASSERT_EQ(ReadText(0, 1, "@1000\r\n11\r\n"), 1);
  EXPECT_FALSE(Code_Warnings_Text("app.txt", text));
  // The warnings keep only their last 9000 characters.
  std::string many = "@0\r\n";
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 200; ++j) many += "00 ";
    many += "\r\n@0\r\n";
  }
  ASSERT_EQ(ReadText(0, 1, many), 1);
  EXPECT_EQ(g_codeWarnings.size(), 9000u);
  EXPECT_EQ(g_codeWarnings.substr(g_codeWarnings.size() - 2), "\r\n");
}

// Every malformed line ends the read with 627; what came before stays.
TEST_F(CodeFileTest, MalformedLinesAreErrors) {
  struct Case {
    int32_t format;
    const char* line;
  } cases[] = {
      {3, ":0100000011ED"},          // checksum
      {3, ":10000000000102030405"},  // shorter than its count
      {3, ":0100000011"},            // no checksum
      {3, ":01000000xxEE"},          // not hexadecimal
      {3, ":"},                      // nothing at all
      {3, ":0300000400000102F6"},    // extended address of three bytes
      {2, "S1050010001FCC"},         // checksum
      {2, "S10200FD"},               // count smaller than address and checksum
      {2, "S100FF"},                 // count 0
      {2, "S30400000000FB"},         // count 4 for a 4-byte address
      {2, "S105001000"},             // shorter than its count
      {2, "S4030000FC"},             // unknown type
      {2, "S6030000FC"},             // unknown type
      {2, "s"},                      // a lone letter
      {2, "junk"},                   // not a record
      {1, "0x12"},                   // not a byte
      {1, "123"},                    // three digits
      {1, "g4 12"},                  // not hexadecimal
      {1, "@"},                      // no address
      {1, "@12x4"},                  // a bad address
      {1, "@123456789"},             // more than 32 bits
      {1, "$a"},                     // no address
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string head = c.format == 1 ? "@100\r\n77\r\n"
                                     : (c.format == 2 ? "S104010077"
                                                        "83\r\n"
                                                      : ":01010000"
                                                        "77"
                                                        "87\r\n");
    std::string tail = c.format == 1 ? "\r\n88\r\n"
                                     : (c.format == 2 ? "\r\nS104020088"
                                                        "71\r\n"
                                                      : "\r\n:01020000"
                                                        "88"
                                                        "75\r\n");
    int32_t r = ReadText(0, c.format, head + c.line + tail);
    EXPECT_EQ(r, kCodeFileError);
    EXPECT_EQ(DefinedAddresses(), (std::vector<int32_t>{0x100})) << "earlier bytes stay";
    EXPECT_EQ(g_code.image.data[0x100], 0x77);
  }
}

TEST_F(CodeFileTest, ZeroBytesAndOverlongLines) {
  // A zero byte inside a record line is no hexadecimal digit.
  EXPECT_EQ(ReadText(0, 1, std::string("@10\r\n12 \0 34\r\n", 15)), kCodeFileError);
  EXPECT_EQ(ReadText(0, 3,
                     std::string(":01000000\0"
                                 "1EE\r\n",
                                 16)),
            kCodeFileError);
  // A TI-TXT line longer than the line reader holds is an error, not cut data.
  std::string longLine = "@0\r\n";
  for (int i = 0; i < 400; ++i) longLine += "01 ";
  EXPECT_EQ(ReadText(0, 1, longLine + "\r\nq\r\n"), kCodeFileError);
  EXPECT_EQ(Code_Count_Defined(0), 0);
  // Up to the limit the line is read whole.
  std::string fits = "@0\r\n";
  for (int i = 0; i < 341; ++i) fits += "01 ";
  ASSERT_LT(fits.size() - 4, 1024u);
  EXPECT_EQ(ReadText(0, 1, fits + "\r\nq\r\n"), 1);
  EXPECT_EQ(Code_Count_Defined(0), 341);
  // An Intel HEX line with trailing text past the limit still carries its record.
  std::string hex = ":0100000011EE" + std::string(2000, ' ') + "x\r\n";
  EXPECT_EQ(ReadText(0, 3, hex), 1);
  EXPECT_EQ(Code_Count_Defined(0), 1);
}

TEST_F(CodeFileTest, EmptyAndUnknownInput) {
  EXPECT_EQ(ReadText(0, 3, ""), 1);
  EXPECT_EQ(ReadText(0, 1, "\r\n\r\n   \r\n; a comment\r\n"), 1);
  EXPECT_EQ(Code_Count_Defined(0), 0);
  EXPECT_EQ(ReadText(0, 0, "@0\r\n01\r\n"), kCodeFileError);
  EXPECT_EQ(Code_Read_File(0, 1, "/nonexistent/file.txt", "file.txt"), 0);
}

TEST_F(CodeFileTest, AFolderNamedLikeACodeFileCannotBeRead) {
  const std::string folder = ::testing::TempDir() + "/yqd_folder_code.hex";
  std::filesystem::create_directories(folder);
  Code_Image_Put(g_code.image, 0x10, 0xFF);
  EXPECT_EQ(Code_Read_File(0, 3, folder.c_str(), "yqd_folder_code.hex"), 0);
  EXPECT_EQ(Code_Read_File(0, 5, folder.c_str(), "yqd_folder_code.hex"), 0);
  EXPECT_EQ(Code_Read_Raw_File(0, 0, folder.c_str()), -1);
  EXPECT_EQ(g_code.image.defined[0x10], 1);  // the image is left as it was
  std::filesystem::remove(folder);
}

// A UTF-8 byte-order mark before the first record, as editors on Windows
// save it, reads as if it were not there: the first record is kept, in
// every text format and in format detection, from a stream and a file.
TEST_F(CodeFileTest, AByteOrderMarkBeforeTheFirstRecordIsSkipped) {
  const std::string mark = "\xEF\xBB\xBF";
  const struct Case {
    int32_t format;
    const char* text;
    std::vector<int32_t> want;
  } cases[] = {
      {3, ":0400000001020304F2\r\n:00000001FF\r\n", {0, 1, 2, 3}},
      {2, "S1050010001FCB\r\nS9030000FC\r\n", {0x10, 0x11}},
      {1, "@1000\r\n01 02\r\nq\r\n", {0x1000, 0x1001}},
      {5, ":0400000001020304F2\r\n:00000001FF\r\n", {0, 1, 2, 3}},
      {5, "S1050010001FCB\n", {0x10, 0x11}},
  };
  const std::string path = ::testing::TempDir() + "/yqd_bom_code.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = mark + c.text;
    ASSERT_EQ(ReadText(0, c.format, text), 1);
    EXPECT_EQ(DefinedAddresses(), c.want);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    ASSERT_EQ(Code_Read_File(0, c.format, path.c_str(), "yqd_bom_code.txt"), 1);
    EXPECT_EQ(DefinedAddresses(), c.want);
  }
  std::remove(path.c_str());
}

TEST_F(CodeFileTest, AddressesBeyondTheSpace) {
  // Far addresses never fold back into the image, banked or not.
  for (int32_t banked : {0, 1}) {
    g_setup.BankedPlacementCode = banked;
    ASSERT_EQ(ReadText(0, 2, "S30601008000AACE\r\nS30640000000AA0F\r\n"), 1);
    EXPECT_EQ(Code_Count_Defined(0), 0);
    EXPECT_EQ(g_codeOutsideWarning, 1);
    ASSERT_EQ(ReadText(0, 1, "@ffffffff\r\n01 02 03\r\n"), 1);
    EXPECT_EQ(Code_Count_Defined(0), 0);
    EXPECT_EQ(g_codeOutsideWarning, 1);
  }
}

// A raw file is stored a block at a time (with banked placement a bank
// window at a time); the image, its page marks, the span, the warnings and
// their text are what storing each byte on its own gives: across bank
// windows, the end of the image and of the banked space, and over bytes
// that an earlier read stored.
TEST_F(CodeFileTest, RawReadsStoreWhatEachByteStoredOnItsOwnWould) {
  struct Read {
    int32_t start;
    int32_t length;
  };
  const std::vector<std::vector<Read>> cases = {
      {{0x7FF0, 64}},
      {{0xFFF0, 64}},
      {{0x1FFF8, 16}},
      {{0x3FFF0, 64}},
      {{0xFFFF0, 64}},
      {{0x7000, 3000}},
      {{0, 1}},
      {{0x100, 200}, {0x150, 200}},
      {{0x8000, 40}, {0x18000, 40}, {0x7FF8, 20}},
  };
  struct State {
    std::vector<uint8_t> data, defined, pages;
    std::string warnings;
    int32_t outside, overwrite, first, last;
  };
  const auto state = [] {
    State s{std::vector<uint8_t>(g_code.image.data, g_code.image.data + kImageSize),
            std::vector<uint8_t>(g_code.image.defined, g_code.image.defined + kImageSize),
            {},
            g_codeWarnings,
            g_codeOutsideWarning,
            g_codeOverwriteWarning,
            g_codeStoredSpan.first,
            g_codeStoredSpan.last};
    for (int32_t k = 0; k < g_code.pageCount; ++k) s.pages.push_back(g_code.pages[k].mainPresent);
    return s;
  };
  const auto bytes = [](const Read& r, size_t n) {
    std::vector<uint8_t> b(static_cast<size_t>(r.length));
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 13 + n * 101 + 1);
    return b;
  };
  for (const int32_t banked : {0, 1}) {
    g_setup.BankedPlacementCode = banked;
    for (const std::vector<Read>& reads : cases) {
      const std::string name = std::to_string(banked) + " " + std::to_string(reads[0].start);
      Code_Clear_Main_Image();
      g_codeWarnings.clear();
      for (size_t n = 0; n < reads.size(); ++n) {
        std::vector<uint8_t> b = bytes(reads[n], n);
        std::FILE* f = fmemopen(b.data(), b.size(), "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(Code_Read_Raw_Stream(n == 0 ? kImageMain : kImageMainAdd | kImageMain,
                                       reads[n].start, f),
                  reads[n].length)
            << name;
        std::fclose(f);
      }
      const State read = state();
      Code_Clear_Main_Image();
      g_codeWarnings.clear();
      for (size_t n = 0; n < reads.size(); ++n) {
        g_codeStoredSpan = CodeSpan{};
        g_codeOutsideWarning = 0;
        g_codeOverwriteWarning = 0;
        const std::vector<uint8_t> b = bytes(reads[n], n);
        for (size_t i = 0; i < b.size(); ++i) {
          Code_Store_Byte(kImageMain, b[i], int64_t{reads[n].start} + static_cast<int64_t>(i));
        }
      }
      const State alone = state();
      EXPECT_TRUE(read.data == alone.data) << name;
      EXPECT_TRUE(read.defined == alone.defined) << name;
      EXPECT_EQ(read.pages, alone.pages) << name;
      EXPECT_EQ(read.warnings, alone.warnings) << name;
      EXPECT_EQ(read.outside, alone.outside) << name;
      EXPECT_EQ(read.overwrite, alone.overwrite) << name;
      EXPECT_EQ(read.first, alone.first) << name;
      EXPECT_EQ(read.last, alone.last) << name;
    }
  }
}

TEST_F(CodeFileTest, RawFiles) {
  std::string path = std::string(YQD_BINARY_DIR) + "/code_file_raw.bin";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> bytes(3000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  EXPECT_EQ(Code_Read_Raw_File(0, 0x3F000, path.c_str()), 3000);
  EXPECT_EQ(Code_Count_Defined(0), 3000);
  EXPECT_EQ(g_code.image.data[0x3F000 + 2999], static_cast<uint8_t>(2999 * 7));
  EXPECT_EQ(g_codeOutsideWarning, 0);
  EXPECT_EQ(Code_Read_Raw_File(0, 0x3FC00, path.c_str()), 3000);
  EXPECT_EQ(Code_Count_Defined(0), 0x400);
  EXPECT_EQ(g_codeOutsideWarning, 1);
  EXPECT_EQ(Code_Read_Raw_File(0, 0, "/nonexistent/raw.bin"), -1);
  std::remove(path.c_str());
}

// Records as the formats write them, for the reads below.
std::string HexByte(unsigned byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  return {kDigits[byte >> 4 & 15], kDigits[byte & 15]};
}

std::string IntelRecord(unsigned type, unsigned offset, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> record = {static_cast<uint8_t>(data.size()),
                                 static_cast<uint8_t>(offset >> 8), static_cast<uint8_t>(offset),
                                 static_cast<uint8_t>(type)};
  record.insert(record.end(), data.begin(), data.end());
  std::string text = ":";
  unsigned sum = 0;
  for (uint8_t b : record) {
    text += HexByte(b);
    sum += b;
  }
  return text + HexByte(0x100 - (sum & 0xFF));
}

std::string SRecord3(uint32_t address, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> record = {static_cast<uint8_t>(data.size() + 5),
                                 static_cast<uint8_t>(address >> 24),
                                 static_cast<uint8_t>(address >> 16),
                                 static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
  record.insert(record.end(), data.begin(), data.end());
  std::string text = "S3";
  unsigned sum = 0;
  for (uint8_t b : record) {
    text += HexByte(b);
    sum += b;
  }
  return text + HexByte(~sum & 0xFF);
}

// Bytes at an address, written as records of each format.
struct Written {
  uint32_t address;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Bytes(size_t n, unsigned seed) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 29 + seed * 71 + 3);
  return b;
}

std::vector<std::string> RunLines(int32_t format, const std::vector<Written>& runs) {
  std::vector<std::string> lines;
  int64_t upper = -1;
  for (const Written& run : runs) {
    if (format == kCodeFileTiTxt) {
      char at[16];
      std::snprintf(at, sizeof at, "@%X", run.address);
      std::string data;
      for (uint8_t b : run.bytes) data += HexByte(b) + " ";
      lines.insert(lines.end(), {at, data});
    } else if (format == kCodeFileSrec) {
      lines.push_back(SRecord3(run.address, run.bytes));
    } else {
      if (run.address >> 16 != upper) {
        upper = run.address >> 16;
        lines.push_back(
            IntelRecord(4, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)}));
      }
      lines.push_back(IntelRecord(0, run.address & 0xFFFF, run.bytes));
    }
  }
  lines.push_back(format == kCodeFileTiTxt  ? "q"
                  : format == kCodeFileSrec ? "S70500000000FA"
                                            : ":00000001FF");
  return lines;
}

std::string Joined(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// What a read leaves behind: both images, their page marks, the warnings
// and the span.
struct ReadState {
  std::vector<uint8_t> data, defined, slaveData, slaveDefined, pages;
  std::string warnings;
  int32_t outside, overwrite, first, last, loaded, slaveLoaded;
  bool operator==(const ReadState&) const = default;
};

ReadState StateNow() {
  ReadState s{
      std::vector<uint8_t>(g_code.image.data, g_code.image.data + kImageSize),
      std::vector<uint8_t>(g_code.image.defined, g_code.image.defined + kImageSize),
      std::vector<uint8_t>(g_code.slaveImage.data, g_code.slaveImage.data + kImageSize),
      std::vector<uint8_t>(g_code.slaveImage.defined, g_code.slaveImage.defined + kImageSize),
      {},
      g_codeWarnings,
      g_codeOutsideWarning,
      g_codeOverwriteWarning,
      g_codeStoredSpan.first,
      g_codeStoredSpan.last,
      g_code.loaded,
      g_code.slaveLoaded};
  for (int32_t k = 0; k < g_code.pageCount; ++k) {
    s.pages.push_back(
        static_cast<uint8_t>(g_code.pages[k].mainPresent | g_code.pages[k].slavePresent << 1));
  }
  return s;
}

// A record's bytes are stored at once; the images, their page marks, the
// warnings and the span are what storing each byte on its own gives: in
// every format, across page ends (2 KB), across the image's end, far past
// it over a span of 16 MB, over bytes stored before, with and without
// banked placement, into the main and the slave image.
TEST_F(CodeFileTest, RecordsStoreWhatEachByteStoredOnItsOwnWould) {
  std::vector<Written> span16Mb;
  for (uint32_t a = 0; a < 0x1000000; a += 0x10000) span16Mb.push_back({a + 0x7F8, Bytes(16, a)});
  span16Mb.push_back({0xFFFFF0, Bytes(16, 1)});
  const std::vector<std::vector<Written>> cases = {
      {{0x7F8, Bytes(16, 0)}},                               // across a page end
      {{0x7F0, Bytes(250, 1)}, {0x17FF9, Bytes(7, 2)}},      // pages on, and up to one's end
      {{0x3FFF8, Bytes(16, 3)}},                             // across the image's end
      {{0x40000, Bytes(16, 4)}, {0x10, Bytes(1, 5)}},        // past it, then inside
      {{0x100, Bytes(32, 6)}, {0x110, Bytes(32, 7)}},        // the second overwrites half
      {{0x7FF8, Bytes(16, 8)}, {0x18000, Bytes(16, 9)}},     // across a bank window's end
      {{0xFFFF8, Bytes(16, 10)}, {0x3FFF0, Bytes(32, 11)}},  // the banked space's end
      span16Mb,
  };
  for (const int32_t format : {kCodeFileIntelHex, kCodeFileSrec, kCodeFileTiTxt}) {
    for (const int32_t banked : {0, 1}) {
      for (const int32_t image : {kImageMain, kImageSlave}) {
        g_setup.BankedPlacementCode = banked;
        for (size_t c = 0; c < cases.size(); ++c) {
          SCOPED_TRACE(::testing::Message() << "format " << format << " banked " << banked
                                            << " image " << image << " case " << c);
          Code_Clear_Main_Image();
          Code_Clear_Slave_Image();
          ASSERT_EQ(ReadText(image, format, Joined(RunLines(format, cases[c]), "\r\n")), 1);
          const ReadState read = StateNow();
          Code_Clear_Main_Image();
          Code_Clear_Slave_Image();
          g_codeStoredSpan = CodeSpan{};
          g_codeOutsideWarning = 0;
          g_codeOverwriteWarning = 0;
          g_codeWarnings = "  Code from the file warnings report";
          for (const Written& run : cases[c]) {
            for (size_t i = 0; i < run.bytes.size(); ++i) {
              Code_Store_Byte(image, run.bytes[i], int64_t{run.address} + static_cast<int64_t>(i));
            }
          }
          g_codeWarnings += "\r\n";
          EXPECT_TRUE(read == StateNow());
        }
      }
    }
  }
  // The 16 MB span: the image holds the records below 0x40000, the rest warns.
  g_setup.BankedPlacementCode = 0;
  ASSERT_EQ(ReadText(kImageMain, kCodeFileIntelHex, Joined(RunLines(3, span16Mb), "\r\n")), 1);
  EXPECT_EQ(Code_Count_Defined(0), 4 * 16);
  EXPECT_EQ(g_codeStoredSpan.first, 0x7F8);
  EXPECT_EQ(g_codeStoredSpan.last, 0x307F8 + 15);
  EXPECT_EQ(g_codeOutsideWarning, 1);
  EXPECT_EQ(g_codeOverwriteWarning, 0);
}

// However a file ends its lines (CR LF, LF, CR, 0x1A, empty lines between,
// none after the last line) and whatever the case of its letters, it reads
// into the same image; so do separators and tabs before a record.
TEST_F(CodeFileTest, LineEndsLetterCaseAndLeadingBlanksReadAlike) {
  const std::vector<Written> runs = {
      {0x7FA, Bytes(16, 1)}, {0x1ABCD, Bytes(5, 2)}, {0x3FFFE, {0xAB, 0xCD}}};
  const auto mixed = [](std::string text) {
    bool upper = false;
    for (char& ch : text) {
      if (std::isalpha(static_cast<unsigned char>(ch))) {
        ch = static_cast<char>(upper ? std::toupper(ch) : std::tolower(ch));
        upper = !upper;
      }
    }
    return text;
  };
  const auto lower = [](std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
  };
  for (const int32_t format : {kCodeFileIntelHex, kCodeFileSrec, kCodeFileTiTxt, kCodeFileDetect}) {
    const int32_t records = format == kCodeFileDetect ? kCodeFileSrec : format;
    const std::vector<std::string> lines = RunLines(records, runs);
    ASSERT_EQ(ReadText(0, format, Joined(lines, "\r\n")), 1);
    const ReadState want = StateNow();
    ASSERT_EQ(Code_Count_Defined(0), 23);
    std::vector<std::string> blanked;
    for (const std::string& line : lines) blanked.push_back(" \t,= \t" + line);
    const std::string lf = Joined(lines, "\n");
    const std::string texts[] = {
        lf,
        Joined(lines, "\r"),
        Joined(lines, "\x1A"),
        Joined(lines, "\r\n\r\n\n\r"),
        lf.substr(0, lf.size() - 1),  // no end after the last line
        lower(lf),
        mixed(lf),
        Joined(blanked, "\r\n"),
        "; a comment first\r\n" + lf,
    };
    for (size_t t = 0; t < std::size(texts); ++t) {
      SCOPED_TRACE(::testing::Message() << "format " << format << " text " << t);
      ASSERT_EQ(ReadText(0, format, texts[t]), 1);
      EXPECT_TRUE(StateNow() == want);
    }
  }
}

// Lines that reach past the block a read takes from the file at once (a
// file of several hundred KB) read whole, whether plain, behind tabs,
// longer than the line limit (the part past it dropped) or the last line
// without an end.
TEST_F(CodeFileTest, LinesAcrossTheReadBlocksReadWhole) {
  std::vector<Written> runs;
  for (uint32_t a = 0; a < 0x3FFF0; a += 0x100) runs.push_back({a, Bytes(16, a)});
  std::vector<std::string> lines = RunLines(kCodeFileIntelHex, runs);
  lines.pop_back();  // the end record: the last line is a record without an end
  ASSERT_EQ(ReadText(0, kCodeFileIntelHex, Joined(lines, "\n")), 1);
  const ReadState want = StateNow();
  for (size_t shift = 0; shift < 48; shift += 5) {
    SCOPED_TRACE(shift);
    std::string text(shift, ' ');
    for (size_t i = 0; i < lines.size(); ++i) {
      const size_t kind = (i + shift) % 7;
      if (kind == 3) {
        text += "\t\t" + lines[i] + "\r\n";
      } else if (kind == 5) {
        text += lines[i] + std::string(1500 + i % 100, ' ') + "x\n";
      } else {
        text += lines[i] + (i + 1 < lines.size() ? "\r\n" : "");
      }
    }
    ASSERT_EQ(ReadText(0, kCodeFileIntelHex, text), 1);
    EXPECT_TRUE(StateNow() == want);
  }
}

// The line limit is 1024 characters, tabs counted as the blanks they
// become: a TI-TXT line that reaches it may have lost its end and is an
// error, one below it is read; an Intel HEX record stays a record. The
// same when the line is the file's last and has no end.
TEST_F(CodeFileTest, LinesAtTheLimit) {
  const std::string bytes1023 = [] {
    std::string s;
    for (int i = 0; i < 341; ++i) s += "01 ";
    return s;  // 1023 characters
  }();
  const struct Case {
    int32_t format;
    std::string line;
    int32_t result;
    int32_t defined;
  } cases[] = {
      {1, bytes1023, 1, 341},
      {1, bytes1023 + " ", kCodeFileError, 0},
      {1, bytes1023 + "01", kCodeFileError, 0},
      {1, "\t" + bytes1023.substr(0, 1016), kCodeFileError, 0},  // 8 + 1016 = 1024
      {1, "\t" + bytes1023.substr(0, 1015), 1, 339},
      {1, bytes1023.substr(0, 1016) + "\t", kCodeFileError, 0},
      {3, ":0100000011EE" + std::string(1011, ' '), 1, 1},
      {3, ":0100000011EE" + std::string(1011, '\t'), 1, 1},
      {3, ":0100000011EE" + std::string(5000, 'x'), 1, 1},
      {3, std::string(1011, ' ') + ":0100000011EE", 1, 1},               // ends at the limit
      {3, std::string(1012, ' ') + ":0100000011EE", kCodeFileError, 0},  // its end lost
  };
  for (const Case& c : cases) {
    for (const char* end : {"\r\n", ""}) {
      SCOPED_TRACE(::testing::Message() << c.format << " " << c.line.size() << " end " << *end);
      const std::string head = c.format == 1 ? "@0\r\n" : "";
      EXPECT_EQ(ReadText(0, c.format, head + c.line + end), c.result);
      EXPECT_EQ(Code_Count_Defined(0), c.defined);
    }
  }
}

// Writer layouts.

TEST_F(CodeFileTest, MainFileRunsBeginWithOneByteRecords) {
  for (int32_t a = 0x1000; a < 0x1028; ++a) {
    Code_Image_Put(g_code.image, a, static_cast<uint8_t>(a));
  }
  std::string hex = Code_Main_File_Text(3);
  EXPECT_EQ(hex,
            ":0110000000EF\r\n"
            ":0F1001000102030405060708090A0B0C0D0E0F68\r\n"
            ":10101000101112131415161718191A1B1C1D1E1F58\r\n"
            ":081020002021222324252627AC\r\n"
            ":00000001FF\r\n");
  std::string srec = Code_Main_File_Text(2);
  EXPECT_EQ(srec.substr(0, 30), "S104100000EB\r\nS112100101020304");
  EXPECT_EQ(srec.substr(srec.size() - 12), "S9030000FC\r\n");
  EXPECT_EQ(Code_Main_File_Text(1),
            "@1000\r\n"
            "00  \r\n"
            "01  02  03  04  05  06  07  08  09  0A  0B  0C  0D  0E  0F  \r\n"
            "10  11  12  13  14  15  16  17  18  19  1A  1B  1C  1D  1E  1F  \r\n"
            "20  21  22  23  24  25  26  27  \r\n"
            "q\r\n");
}

TEST_F(CodeFileTest, TiTxtAddressLines) {
  auto put = [](int32_t first, int32_t last) {
    for (int32_t a = first; a <= last; ++a) {
      Code_Image_Put(g_code.image, a, 0xAB);
    }
  };
  put(0x0103, 0x0105);  // a run off a 16-byte line: its second record also starts with "@"
  put(0x01FE, 0x0201);  // a 256-byte boundary inside a run gets an "@" line
  EXPECT_EQ(Code_Main_File_Text(1),
            "@0103\r\nAB  \r\n"
            "@0104\r\nAB  AB  \r\n"
            "@01FE\r\nAB  \r\n"
            "@01FF\r\nAB  \r\n"
            "@0200\r\nAB  AB  \r\n"
            "q\r\n");
  // An image file has no one-byte first records.
  EXPECT_EQ(Code_Image_File_Text(1, g_code.image.data, g_code.image.defined),
            "@0103\r\nAB  AB  AB  \r\n"
            "@01FE\r\nAB  AB  \r\n"
            "@0200\r\nAB  AB  \r\n"
            "q\r\n");
}

TEST_F(CodeFileTest, ExtendedRecordsFromThe64kBoundary) {
  Code_Image_Put(g_code.image, 0x12345, 0x5A);
  Code_Image_Put(g_code.image, 0x10, 0x01);
  EXPECT_EQ(Code_Main_File_Text(2),
            "S20500001001E9\r\n"
            "S2050123455A37\r\n"
            "S804000000FB\r\n");
  EXPECT_EQ(Code_Main_File_Text(3),
            ":0100100001EE\r\n"
            ":020000040001F9\r\n"
            ":012345005A3D\r\n"
            ":00000001FF\r\n");
  EXPECT_EQ(Code_Main_File_Text(1), "@0010\r\n01  \r\n@12345\r\n5A  \r\nq\r\n");
}

TEST_F(CodeFileTest, MemoryFiles) {
  std::vector<uint8_t> data(kImageSize);
  for (int32_t a = 0; a < kImageSize; ++a) data[a] = static_cast<uint8_t>(a >> 4);
  g_setup.SelectedProcessorIndex = 39;  // CC8520: 0x8000..0xFFFF
  Devtable_Select();
  std::string ti = Code_Memory_File_Text(1, data.data());
  EXPECT_EQ(ti.substr(0, 80),
            "@8000\r\n00  00  00  00  00  00  00  00  00  00  00  00  00  00  00  00  \r\n01  01 ");
  EXPECT_EQ(ti.find("@8100\r\n10  "), 7u + 16 * (16 * 4 + 2));
  EXPECT_EQ(ti.substr(ti.size() - 3), "q\r\n");
  std::string s = Code_Memory_File_Text(2, data.data());
  EXPECT_EQ(s.substr(0, 44), "S1138000000000000000000000000000000000006C\r\n");
  EXPECT_EQ(s.size(), 0x800u * 44 + 12);
  g_setup.SelectedProcessorIndex = 5;  // CC2430F64: 0..0xFFFF, no segment records
  Devtable_Select();
  std::string hex = Code_Memory_File_Text(3, data.data());
  EXPECT_EQ(hex.find(":02000004"), std::string::npos);
  EXPECT_EQ(hex.size(), 0x1000u * 45 + 13);
  g_setup.SelectedProcessorIndex = 26;  // CC2530F256: four segments, S2 records
  Devtable_Select();
  hex = Code_Memory_File_Text(3, data.data());
  EXPECT_NE(hex.find(":1000000000000000000000000000000000000000F0\r\n"), std::string::npos);
  EXPECT_NE(hex.find("\r\n:020000040001F9\r\n:10000000000000"), std::string::npos);
  EXPECT_NE(hex.find(":020000040003F7\r\n"), std::string::npos);
  s = Code_Memory_File_Text(2, data.data());
  EXPECT_EQ(s.substr(0, 4), "S214");
  EXPECT_EQ(s.substr(s.size() - 14), "S804000000FB\r\n");
}

TEST_F(CodeFileTest, ExportWritesToTheNamedPath) {
  std::string path = std::string(YQD_BINARY_DIR) + "/code_file_export.hex";
  std::vector<uint8_t> data(kImageSize, 0xFF), marks(kImageSize, 0);
  data[5] = 0x42;
  marks[5] = 1;
  std::string written;
  ASSERT_EQ(Code_Export_Text_File(0x10, path.c_str(), data.data(), marks.data(), &written), 1);
  EXPECT_EQ(written, path);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[64] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n), ":0100050042B8\r\n:00000001FF\r\n");
  std::remove(path.c_str());
}

}  // namespace
