// The settings of both builds through their exports: indexes, the block,
// the listing and setup files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apilib/include/yqd_api_common.h"
#include "apilib/tests/api_library.h"

namespace {

// Settings live inside the library, so each test constructs its own ApiLibrary and begins from the
// start values. Tests write settings by index, as a block or from a file, and read them back by
// another way to show that all three reach the same store. The scratch folder carries the process
// id, which keeps test processes running side by side out of each other's files.
class SetupTest : public testing::TestWithParam<const ApiBuild*> {
 protected:
  void SetUp() override {
    ASSERT_NE(lib_.handle(), nullptr) << dlerror();
    dir_ = std::filesystem::path(YQD_BINARY_DIR) / "scratch" /
           ("apilib_setup_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  int32_t Set(int32_t index, int32_t value) {
    return lib_.Call<int32_t, int32_t, int32_t>("F_SetConfig", index, value);
  }
  int32_t Get(int32_t index) { return lib_.Call<int32_t, int32_t>("F_GetConfig", index); }
  ApiSetupBlock Block() {
    // Zeroed first, so a field the export leaves alone reads as 0 and not as stack content.
    ApiSetupBlock block{};
    lib_.Call<int32_t, ApiSetupBlock*>("F_GetSetup", &block);
    return block;
  }
  int32_t Load(const std::string& text) {
    const std::string path = (dir_ / "setup.ini").string();
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // library opens the file. Binary mode keeps the CR and LF bytes exactly as the test gives
    // them.
    std::ofstream(path, std::ios::binary) << text;
    return lib_.Call<int32_t, const char*>("F_ConfigFileLoad", path.c_str());
  }

  ApiLibrary lib_{Bin_Path(GetParam()->file)};
  std::filesystem::path dir_;
};

TEST_P(SetupTest, StartValuesAndUnknownIndexes) {
  const bool gang = GetParam()->gang;
  struct Case {
    int32_t index;
    int32_t value;
  };
  // Valid indexes run from 1 to 68. Reading 0 or 69 gives 0, which a real setting can hold as
  // well, so only the 0 returned by Set below tells an unknown index apart. Index 20 exists in the
  // gang build alone, where it starts at 63, one bit for each of six targets.
  for (const Case& c : {Case{1, 0}, Case{5, 10}, Case{6, 10}, Case{7, 50}, Case{10, 0},
                        Case{15, 0}, Case{19, 5}, Case{20, gang ? 63 : 0}, Case{26, 0},
                        Case{50, 1}, Case{52, 1}, Case{68, 0}, Case{0, 0}, Case{69, 0}}) {
    EXPECT_EQ(Get(c.index), c.value) << c.index;
  }
  EXPECT_EQ(Set(0, 1), 0);
  EXPECT_EQ(Set(69, 1), 0);
  EXPECT_EQ(Set(20, 5), gang ? 1 : 0);
  EXPECT_EQ(Get(20), gang ? 5 : 0);
}

TEST_P(SetupTest, IndexesAreStoredAsGivenAndMaskedWhereNarrow) {
  struct Case {
    int32_t index, value, stored;
  };
  // Storing by index does no range check: index 19 keeps 9, which a setup file would clamp to 7.
  // Narrow settings keep their low bits only: 51 and 52 hold one bit, so 3 becomes 1 and 2 becomes
  // 0; 53 and 68 hold a byte, so 0x1A5 becomes 0xA5.
  for (const Case& c : {Case{5, 200, 200}, Case{1, 40, 40}, Case{19, 9, 9}, Case{9, 100000, 100000},
                        Case{22, -5, -5}, Case{51, 3, 1}, Case{52, 2, 0}, Case{53, 0x1A5, 0xA5},
                        Case{68, -1, 0xFF}}) {
    EXPECT_EQ(Set(c.index, c.value), 1) << c.index;
    EXPECT_EQ(Get(c.index), c.stored) << c.index;
  }
  const ApiSetupBlock block = Block();
  // The block counts from zero, so index n sits in f[n - 1].
  EXPECT_EQ(block.f[4], 200);  // index 5
  EXPECT_EQ(block.f[6], 50);   // index 7: the Vcc-as-reset time
  EXPECT_EQ(block.f[0], 40);
  EXPECT_EQ(block.f[18], 9);
}

TEST_P(SetupTest, BlockKeepsItsReservedFields) {
  ApiSetupBlock block = Block();
  // Each of these 14 fields gets a different value, so a swapped or shifted copy would show. The
  // block was read from the library first, which leaves the remaining fields as they were.
  for (int32_t k = 49; k < 63; ++k) block.f[k] = 1000 + k;
  block.f[2] = 2;
  block.f[19] = 7;
  EXPECT_EQ(lib_.Call<int32_t>("F_ConfigSetup", block), 1);
  const ApiSetupBlock back = Block();
  for (int32_t k = 49; k < 63; ++k) EXPECT_EQ(back.f[k], 1000 + k) << k;
  EXPECT_EQ(Get(3), 2);
  EXPECT_EQ(Get(20), GetParam()->gang ? 7 : 0);
}

TEST_P(SetupTest, ListingHasOneLinePerListedSetting) {
  lib_.Report();
  Set(12, 0x1F);
  Set(22, 0x1234);
  lib_.Call<int32_t>("F_DispSetup");
  const std::string text = lib_.Report();
  size_t lines = 0;
  // Each line ends in CR LF, so counting the pairs counts the lines; the search resumes two
  // characters on, past the pair just found. The gang build's extra line is TargetsEnableMask.
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, GetParam()->gang ? 47u : 46u);
  EXPECT_EQ(text.substr(0, 26), "DeviceTypeIndex_______\t  0");
  EXPECT_NE(text.find("\r\nPowerTargetEn_________\t  0\r\nPowerVccIndex_________\t  5\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("\r\nFlash_Lock_Bits_______\t 0x1F\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nRetain_Start_Addr_____\t 0x1234\r\n"), std::string::npos);
  EXPECT_EQ(text.find("TargetsEnableMask") != std::string::npos, GetParam()->gang);
  EXPECT_TRUE(text.ends_with("Read_Def4_Stop_Addr___\t 0x0000\r\n"));
}

TEST_P(SetupTest, FileLinesAreClampedAndMatchedByPrefix) {
  const int32_t lsb = Get(50);
  // Keys match in any letter case, with a space or an equals sign before the value, and a longer
  // word still matches the key it begins with: ResetPulseTimeExtra sets ResetPulseTime. Too large
  // values fall to the limit, 40 to 26 for the device row. The address 1000 without 0x leaves
  // index 25 at 0, while 0x1000 is taken. Comment lines, unknown keys and a key without a value
  // change nothing, and the load still returns 1.
  EXPECT_EQ(Load("VccIndex 9\r\n"
                 "EraseFlashStart1 1000\r\n"
                 "eraseflashstart2 = 0x1000\r\n"
                 "SelectedProcessorIndex 40\n"
                 "ResetPulseTimeExtra 77\n"
                 "RetainStartAddr 0X3fffff\n"
                 "; VerifyModeIndex 1\n"
                 "UnknownKey 5\n"
                 "IEEEAddrLSBfirst\n"),
            1);
  EXPECT_EQ(Get(19), 7);
  EXPECT_EQ(Get(25), 0);
  EXPECT_EQ(Get(28), 0x1000);
  EXPECT_EQ(Get(1), 26);
  EXPECT_EQ(Get(5), 77);
  EXPECT_EQ(Get(22), 0x3FFFF);
  EXPECT_EQ(Get(15), 0);
  EXPECT_EQ(Get(50), lsb);
}

// A setup file's lines end at LF alone: a CR before it is dropped, a CR
// elsewhere stays inside the line, a last line without an end still counts,
// and what follows a zero byte in a line is not read.
TEST_P(SetupTest, LinesEndAtLineFeeds) {
  struct Case {
    std::string text;
    int32_t vccIndex;       // index 19
    int32_t verifyMode;     // index 15
    int32_t resetPulse;     // index 5
  };
  // In the second case blanks, commas and equals signs before a key are skipped. In the third the
  // lone CRs make one line, of which only VccIndex 2 counts. The fifth needs the explicit length
  // of 30, since the string would otherwise stop at its first zero byte; its last line is cut to
  // ResetPulse, too short to match ResetPulseTime, so index 5 stays 10.
  const Case cases[] = {
      {"VccIndex 3", 3, 0, 10},
      {"\n\n  VccIndex 4\r\n\r\n,=ResetPulseTime 300", 4, 0, 300},
      {"VccIndex 2\rVerifyModeIndex 1\rResetPulseTime 40\r", 2, 0, 10},
      {"VccIndex 6\r\r\nVerifyModeIndex 1\n\r\n", 6, 1, 10},
      {std::string("VccIndex 1\0\nVerifyModeIndex 2\n", 30) + "ResetPulse" + std::string(1, '\0') +
           "Time 20\n",
       1, 2, 10},
      {"", 5, 0, 10},
  };
  for (const Case& c : cases) {
    // A load changes only the settings its lines name, so values from the previous case would
    // carry over without this reset; the empty file relies on it to give 5, 0 and 10.
    Set(19, 5);
    Set(15, 0);
    Set(5, 10);
    ASSERT_EQ(Load(c.text), 1);
    EXPECT_EQ(Get(19), c.vccIndex) << testing::PrintToString(c.text);
    EXPECT_EQ(Get(15), c.verifyMode) << testing::PrintToString(c.text);
    EXPECT_EQ(Get(5), c.resetPulse) << testing::PrintToString(c.text);
  }
}

TEST_P(SetupTest, ClampedValuesAreNamedOnTheStandardErrorNotInTheReport) {
  lib_.Report();
  // Must be the same path that Load writes, because each message starts with it.
  const std::string path = (dir_ / "setup.ini").string();
  ::testing::internal::CaptureStderr();
  // The library has no voltage key: the index alone sets the supply.
  EXPECT_EQ(
      Load("VccIndex 9\r\nVcc_in_mV 2400\r\nRetainStartAddr 0x40000\r\nResetPulseTime 10\r\n"), 1);
  // A message repeats the value as the file spells it and gives the limit in the same style,
  // decimal 7 but hexadecimal 0x3FFFF. The in-range ResetPulseTime and the unknown Vcc_in_mV
  // produce no message.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            path + ": VccIndex 9 out of range, 7 used\n" + path +
                ": RetainStartAddr 0x40000 out of range, 0x3FFFF used\n");
  EXPECT_EQ(Get(19), 7);
  EXPECT_EQ(lib_.Report(), "");
}

TEST_P(SetupTest, KeysOfOneBuildOnly) {
  Load("TargetsEnableMask 5\nLockBitsPage15_8 171\nLockBitsFromCodeEnable 0\n");
  const bool gang = GetParam()->gang;
  // A key of the other build is passed over like an unknown one, so the setting keeps its start
  // value: 52 stays 1 in the gang build.
  EXPECT_EQ(Get(20), gang ? 5 : 0);
  EXPECT_EQ(Get(54), gang ? 0 : 171);
  EXPECT_EQ(Get(52), gang ? 1 : 0);
}

TEST_P(SetupTest, LoadingDiscardsTheCodeAndIgnoresTheCodeFileLine) {
  lib_.Call<int32_t, int32_t, int32_t>("F_Put_Byte_to_Code_Buffer", 0, 0x12);
  EXPECT_EQ(Load("CodeFileName /nowhere/code.hex\nNothingKnown 1\n"), 1);
  // -1 means that the address holds no code, which no stored byte from 0 to 255 can be mistaken
  // for. The named code file does not exist, yet the load returned 1: this export does not open
  // it.
  EXPECT_EQ(lib_.Call<int32_t>("F_Get_Byte_from_Code_Buffer", 0), -1);
}

TEST_P(SetupTest, AMissingFileIsReportedAndStillChecked) {
  Set(1, 40);
  lib_.Report();
  const std::string missing = (dir_ / "missing.ini").string();
  EXPECT_EQ(lib_.Call<int32_t>("F_ConfigFileLoad", missing.c_str()), 8);
  EXPECT_EQ(lib_.Report(), "Setup File Open error\r\n " + missing + "\r\n");
  // The check after the failed open still ran: the row 40, stored unchecked by index, is put back
  // to 0, whereas a 40 read from a file is clamped to 26.
  EXPECT_EQ(Get(1), 0);
}

INSTANTIATE_TEST_SUITE_P(Builds, SetupTest, testing::Values(&kGangBuild, &kSingleBuild),
                         [](const auto& info) { return info.param->gang ? "Gang" : "Single"; });

}  // namespace

namespace {

// F_Initialization run by a program in a folder of its own.
std::string Run_Initialization(const ApiBuild& build, const std::filesystem::path& dir,
                               const std::string& indexes) {
  // The driver is copied because F_Initialization looks for config.ini beside the running program.
  // Overwriting lets one test run it twice in the same folder.
  std::filesystem::copy_file(std::string(YQD_BINARY_DIR) + "/tests/apilib_init_driver",
                             dir / "driver", std::filesystem::copy_options::overwrite_existing);
  std::string out;
  // The driver takes the library path and then the indexes to print, each as an "index value"
  // line. If it cannot start, the empty result makes the callers' searches fail.
  FILE* pipe = popen(((dir / "driver").string() + " " + Bin_Path(build.file) + " " + indexes).c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[4096];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}

// The library is loaded in the driver's process, not here, so each run starts with fresh settings
// and an empty code buffer, and tests judge it by the printed text alone.
class InitializationTest : public testing::TestWithParam<const ApiBuild*> {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(YQD_BINARY_DIR) / "scratch" /
           ("apilib_init_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_P(InitializationTest, WithoutConfigIniTheResetValuesHold) {
  const std::string out = Run_Initialization(*GetParam(), dir_, "10 15 19 26");
  EXPECT_NE(out.find("result 4\n"), std::string::npos) << out;
  // These differ from the start values of a library that was only loaded: there 10, 15 and 26 are
  // all 0, while the initialization sets 1, 2 and 262143, which is 0x3FFFF.
  EXPECT_NE(out.find("10 1\n15 2\n19 5\n26 262143\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Setup File Open error\r\n " + (dir_ / "config.ini").string() + "\r\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Connecting Programming Adapter ......\t failed\r\n\r\n"), std::string::npos)
      << out;
}

TEST_P(InitializationTest, ConfigIniBesideTheProgramIsApplied) {
  std::ofstream(dir_ / "config.ini", std::ios::binary)
      << "VerifyModeIndex 1\r\nVccIndex 2\r\nCodeFileName /nowhere/code.hex\r\n";
  const std::string out = Run_Initialization(*GetParam(), dir_, "10 15 19");
  // Index 10 is not in the file and keeps its reset value 1, so the file is applied on top of the
  // reset values. The code file that cannot be found does not undo the settings.
  EXPECT_NE(out.find("10 1\n15 1\n19 2\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Setup File Open error"), std::string::npos) << out;
}

// One Intel HEX data record of `bytes` at `address`.
std::string Hex_Record(int32_t address, const std::vector<uint8_t>& bytes) {
  // Byte count, address high and low, then type 0 for data; the count and the address must fit one
  // and two bytes.
  std::vector<uint8_t> record = {static_cast<uint8_t>(bytes.size()),
                                 static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                                 0};
  record.insert(record.end(), bytes.begin(), bytes.end());
  uint8_t sum = 0;
  for (uint8_t b : record) sum = static_cast<uint8_t>(sum + b);
  // The checksum makes all bytes of the record add up to 0 modulo 256: the single byte 0x12 at
  // address 0 sums to 0x13 with its count, giving 0xED.
  record.push_back(static_cast<uint8_t>(0x100 - sum));
  std::string line = ":";
  char hex[3];
  for (uint8_t b : record) {
    std::snprintf(hex, sizeof hex, "%02X", b);
    line += hex;
  }
  return line + "\r\n";
}

// The code file that config.ini names is read at the initialization: the
// code buffer then holds the file, its checksum the sum of the file's
// little-endian words.
TEST_P(InitializationTest, TheCodeFileConfigIniNamesIsRead) {
  struct Block {
    int32_t address;
    int32_t size;
  };
  // Addresses and sizes are even, so the bytes pair into whole words. The gaps between blocks add
  // nothing to the expected sum.
  const Block blocks[] = {{0x0000, 16}, {0x1230, 8}, {0x7FF0, 16}};
  std::string file;
  uint32_t sum = 0;
  for (const Block& block : blocks) {
    std::vector<uint8_t> bytes;
    for (int32_t i = 0; i < block.size; ++i) {
      bytes.push_back(static_cast<uint8_t>((block.address + i) * 13 + 0x5B));
    }
    // The low byte comes first: the first two bytes, 0x5B and 0x68, add 0x685B.
    for (int32_t i = 0; i < block.size; i += 2) sum += bytes[i] | (bytes[i + 1] << 8);
    file += Hex_Record(block.address, bytes);
  }
  file += ":00000001FF\r\n";
  std::ofstream(dir_ / "code.hex", std::ios::binary) << file;
  std::ofstream(dir_ / "config.ini", std::ios::binary)
      << "VccIndex 3\r\nCodeFileName " << (dir_ / "code.hex").string() << "\r\n";
  const std::string out = Run_Initialization(*GetParam(), dir_, "19");
  EXPECT_NE(out.find("code checksum " + std::to_string(sum) + "\n19 3\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("Reading Code File ........................code.hex...\t done\r\n"),
            std::string::npos)
      << out;

  // Without the line nothing is read and the buffer stays empty.
  std::ofstream(dir_ / "config.ini", std::ios::binary) << "VccIndex 3\r\n";
  // code.hex is still in the folder, so the zero checksum shows that only the CodeFileName line
  // causes the read.
  const std::string without = Run_Initialization(*GetParam(), dir_, "19");
  EXPECT_NE(without.find("code checksum 0\n19 3\n"), std::string::npos) << without;
  EXPECT_EQ(without.find("Reading Code File"), std::string::npos) << without;
}

INSTANTIATE_TEST_SUITE_P(Builds, InitializationTest, testing::Values(&kGangBuild, &kSingleBuild),
                         [](const auto& info) { return info.param->gang ? "Gang" : "Single"; });

}  // namespace
