// F_ReadCodeFile and the code buffer's byte store through both builds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apilib/tests/api_library.h"

namespace {

// Row numbers of the device table. The flash of row 6 ends at 0x1FFFF and that of row 26 at
// 0x3FFFF, so the same file can fit one device and overrun the other.
constexpr int32_t kDevCc2430F128 = 6;
constexpr int32_t kDevCc2530F256 = 26;
constexpr int32_t kIndexDevice = 1;
constexpr int32_t kIndexBanked = 51;

struct Byte {
  int32_t address;
  int32_t value;  // -1: not in use
};

class CodeFileTest : public testing::TestWithParam<const ApiBuild*> {
 protected:
  void SetUp() override {
    ASSERT_NE(lib_.handle(), nullptr) << dlerror();
    // The process id in the name keeps test programs that run side by side out of each other's
    // files.
    dir_ = std::filesystem::path(YQD_BINARY_DIR) / "scratch" /
           ("apilib_code_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (dir_ / name).string();
    // Binary mode keeps the line ends as given. The stream is a temporary that closes at the end
    // of this statement, so the file is complete before the library opens it.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  int32_t Read(const std::string& path, int32_t format = 0) {
    return lib_.Call<int32_t, int32_t, const char*>("F_ReadCodeFile", format, path.c_str());
  }
  int32_t Set(int32_t index, int32_t value) {
    return lib_.Call<int32_t, int32_t, int32_t>("F_SetConfig", index, value);
  }
  int32_t Get(int32_t address) {
    return lib_.Call<int32_t, int32_t>("F_Get_Byte_from_Code_Buffer", address);
  }
  int32_t Put(int32_t address, int32_t byte) {
    return lib_.Call<int32_t, int32_t, int32_t>("F_Put_Byte_to_Code_Buffer", address, byte);
  }

  ApiLibrary lib_{Bin_Path(GetParam()->file)};
  std::filesystem::path dir_;
};

// Each case writes a small file, loads it and compares the result and some bytes. The same record
// at 0x30000 is used with two devices: it is stored both times, but beyond the selected device's
// flash the result also carries 0x40. At 0x40000, outside the buffer, the flag is set and nothing
// is stored.
TEST_P(CodeFileTest, FormatByExtensionRecordsAndFlags) {
  struct Case {
    const char* what;
    const char* file;
    const char* text;
    int32_t device;
    int32_t banked;
    // 1 means the file was read. To it are added 0x40 for data beyond the flash or the space and
    // 0x80 for an address given twice, where the later byte wins. 512 alone means the file was
    // refused.
    int32_t result;
    // A refused file can still leave bytes behind: the TI-TXT case with the single digit ends in
    // 512 but keeps the 0x01 read before it.
    std::vector<Byte> bytes;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"bin is no code file", "prog.bin", ":0100000012ED\n:00000001FF\n", kDevCc2430F128, 0, 512,
       {{0, -1}}},
      {"HEX in capitals", "PROG.HEX", ":0100000012ED\n:00000001FF\n", kDevCc2430F128, 0, 1,
       {{0, 0x12}}},
      {"a longer extension by its first three", "prog.hexa", ":0100000012ED\n:00000001FF\n",
       kDevCc2430F128, 0, 1, {{0, 0x12}}},
      {"type 04 of 0x0003", "seg.hex", ":020000040003F7\n:02000000A1B2AB\n:00000001FF\n",
       kDevCc2530F256, 0, 1, {{0x30000, 0xA1}, {0x30001, 0xB2}, {0, -1}}},
      {"beyond the selected device's flash", "seg.hex",
       ":020000040003F7\n:02000000A1B2AB\n:00000001FF\n", kDevCc2430F128, 0, 1 | 0x40,
       {{0x30000, 0xA1}}},
      {"beyond the address space", "far.hex", ":020000040004F6\n:0100000055AA\n:00000001FF\n",
       kDevCc2530F256, 0, 1 | 0x40, {{0, -1}}},
      {"an address given twice", "twice.hex", ":0100100011DE\n:0100100022CD\n:00000001FF\n",
       kDevCc2430F128, 0, 1 | 0x80, {{0x10, 0x22}}},
      {"type 02 base times 16", "seg2.hex", ":020000021000EC\n:010000007788\n:00000001FF\n",
       kDevCc2430F128, 0, 1, {{0x10000, 0x77}, {0, -1}}},
      {"a type-01 record elsewhere is passed over", "end.hex",
       ":00000101FE\n:0100200033AC\n:00000001FF\n:01003000448B\n", kDevCc2430F128, 0, 1,
       {{0x20, 0x33}, {0x30, -1}}},
      {"Intel HEX checksum", "bad.hex", ":0100000012EC\n", kDevCc2430F128, 0, 512, {{0, -1}}},
      {"S1 with a good checksum", "ok.s19", "S0030000FC\nS10500101122B7\nS9030000FC\n",
       kDevCc2430F128, 0, 1, {{0x10, 0x11}, {0x11, 0x22}}},
      {"S1 whose checksum is wrong", "bad.s19", "S10500101122B8\n", kDevCc2430F128, 0, 512,
       {{0x10, -1}}},
      {"S2 banked from 0x18000", "bank.s28", "S206018000010275\nS804000000FB\n", kDevCc2430F128, 1,
       1, {{0x8000, 0x01}, {0x8001, 0x02}, {0x18000, -1}}},
      {"S37", "s.s37", "S30700000100ABCD7F\nS70500000000FA\n", kDevCc2530F256, 0, 1,
       {{0x100, 0xAB}, {0x101, 0xCD}}},
      {"TI-TXT", "t.txt", "@0010\n0a 0B ff\n@0020\n12\nq\n", kDevCc2430F128, 0, 1,
       {{0x10, 0x0A}, {0x11, 0x0B}, {0x12, 0xFF}, {0x20, 0x12}}},
      {"TI-TXT bytes are two digits", "t.txt", "@0010\n01 2 03\nq\n", kDevCc2430F128, 0, 512,
       {{0x10, 0x01}, {0x11, -1}}},
      {"TI-TXT knows no $A address", "t.txt", "$a0010\n01\nq\n", kDevCc2430F128, 0, 512,
       {{0x10, -1}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set(kIndexDevice, c.device);
    // Banking may still be on from the case before. It has to be off for the next Put, which could
    // otherwise fold 0x3FFF0 to another address and leave the check for a cleared byte with
    // nothing to prove.
    Set(kIndexBanked, 0);
    Put(0x3FFF0, 0x5A);  // every load clears the code
    Set(kIndexBanked, c.banked);
    const std::string path = Write(c.file, c.text);
    // The format argument is 7 for every kind of file, so the extension must be what selects the
    // reader.
    EXPECT_EQ(Read(path, 7), c.result);
    for (const Byte& b : c.bytes) EXPECT_EQ(Get(b.address), b.value) << std::hex << b.address;
    // The bin file is turned down for its extension, so clearing is not expected of it. All other
    // cases must have lost the marker byte, those that end in 512 included.
    if (std::string(c.file) != "prog.bin") {
      EXPECT_EQ(Get(0x3FFF0), -1);
    }
  }
}

// The count covers address, data and checksum. S1 has a two-byte address and so needs at least 3,
// but S102 promises 2; S113 promises 19 bytes where 5 follow.
TEST_P(CodeFileTest, SRecordCountsThatOverrunAreRefused) {
  Set(kIndexDevice, kDevCc2530F256);
  // Each line's sum holds: a reader that trusted the count would store
  // bytes from before the address or beyond the line.
  for (const char* line :
       {"S10200FD", "S2030000FC", "S304000000FB", "S1130000AABB97", "S10300FC", "S1"}) {
    SCOPED_TRACE(line);
    // A good end record follows, so the refusal must come from the line under test.
    const std::string path = Write("over.s19", std::string(line) + "\nS9030000FC\n");
    EXPECT_EQ(Read(path), 512);
    EXPECT_EQ(lib_.Report(),
              "Reading Code File ........................over.s19...\t failed\r\n"
              "   This in not a valid Code File\r\n");
  }
}

TEST_P(CodeFileTest, ReportLinesAndTheFormatArgument) {
  const std::string hex = Write("prog.hex", ":0100000012ED\n:00000001FF\n");
  // The argument changes neither the result nor the text, even for values such as -1.
  for (int32_t format : {0, 1, 2, 3, -1}) {
    EXPECT_EQ(Read(hex, format), 1) << format;
    EXPECT_EQ(lib_.Report(), "Reading Code File ........................prog.hex...\t done\r\n");
  }
  const std::string bin = Write("prog.bin", ":0100000012ED\n");
  EXPECT_EQ(Read(bin), 512);
  // The "Reading" line is absent: the extension is refused before the load is reported. A file
  // with bad contents gets both lines.
  EXPECT_EQ(lib_.Report(), "   This in not a valid Code File\r\n");
  const std::string missing = (dir_ / "missing.hex").string();
  // A file that cannot be opened has its own result, 8, and its report gives the full path, while
  // a load reports the file name alone.
  EXPECT_EQ(Read(missing), 8);
  EXPECT_EQ(lib_.Report(), "Code File Open error\r\n " + missing + "\r\n");
}

// With banking on, an address whose low 16 bits are 0x8000 or more goes to its upper 16 bits times
// 0x8000, plus the offset above 0x8000. So 0x28000 becomes 2 * 0x8000 = 0x10000, and 0x88000
// becomes 0x40000, which is outside and refused. Addresses below 0x10000 stay as they are.
TEST_P(CodeFileTest, PutFoldsBanksAsTheReaderDoes) {
  struct Case {
    int32_t banked;
    int32_t address;
    int32_t result;
    // -1 when the byte is refused; there is then no address to read back.
    int32_t storedAt;
  };
  for (const Case& c :
       {Case{1, 0x18000, 1, 0x08000}, Case{1, 0x28000, 1, 0x10000}, Case{1, 0x01234, 1, 0x01234},
        Case{1, 0x08000, 1, 0x08000}, Case{1, 0x78000, 1, 0x38000}, Case{1, 0x88000, 0, -1},
        Case{0, 0x18000, 1, 0x18000}, Case{0, 0x40000, 0, -1}, Case{1, -1, 0, -1}}) {
    // Two cases end at 0x08000 with the same byte, so without clearing, the second could pass on
    // what the first had stored.
    EXPECT_EQ(lib_.Call<int32_t>("F_Clr_Code_Buffer"), 1);
    Set(kIndexBanked, c.banked);
    EXPECT_EQ(Put(c.address, 0x1C3), c.result) << std::hex << c.address;
    if (c.storedAt >= 0) {
      EXPECT_EQ(Get(c.storedAt), 0xC3) << std::hex << c.address;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, CodeFileTest, testing::Values(&kGangBuild, &kSingleBuild),
                         [](const auto& info) { return info.param->gang ? "Gang" : "Single"; });

}  // namespace
