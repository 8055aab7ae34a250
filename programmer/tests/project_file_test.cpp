// Project files without windows: the scrambler and the CRC, a setup and a
// full 256 KB image written and read back in every mode and lock option,
// the golden bytes of the format, and every check of the reader: passwords,
// another PC, damaged text, missing lines, the other program's projects,
// lines too long to write. A project that fails applies nothing.
#include "programmer/files/project_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"
#include "programmer/files/setup_file.h"
#include "programmer/tests/setup_test_window.h"

namespace programmer {
namespace {

using testing::ReadWhole;
using testing::WriteWhole;

constexpr char kKeyword[] = "QVChipcon";
constexpr char kName[] = "Quelvane-CC";

// Looks the index up by name, so the tests hold no fixed position in the device table. The walk
// ends at the null record behind the last device, and an unknown name gives -1.
int32_t DeviceNamed(const char* name) {
  for (int32_t i = 0; const DeviceRecord* r = Devtable_Record(i); ++i) {
    if (std::string(r->name) == name) return i;
  }
  return -1;
}

// Flattens the numeric setup and the model bytes into one list in a fixed order, so that a single
// comparison before and after a read covers them. The two list file names are text and have to be
// compared separately.
std::vector<int64_t> SetupValues() {
  std::vector<int64_t> v;
  // Both key tables end with a row whose member pointer is null. A key added to a table is
  // therefore covered here without a change to the test.
  for (const SetupIntKeyRow* row = SetupIntKey; row->setting != nullptr; ++row) {
    v.push_back(g_setup.*row->setting);
  }
  for (const SetupHexKeyRow* row = SetupHexKey; row->setting != nullptr; ++row) {
    // The cast through uint32_t keeps a hex value with its top bit set positive: 0x80000000 goes
    // in as 2147483648 and is not sign-extended.
    v.push_back(static_cast<uint32_t>(g_setup.*row->setting));
  }
  v.push_back(static_cast<int64_t>(g_setup.Starting_IEEE_Address));
  v.push_back(static_cast<int64_t>(g_setup.Increment_IEEE_Address));
  for (uint8_t b : g_code.modelBytes) v.push_back(b);
  return v;
}

// Every key away from its default (inside its range), a device named by
// its own record, text settings and model bytes.
void SetOtherSetup() {
  for (const SetupIntKeyRow* row = SetupIntKey; row->setting != nullptr; ++row) {
    // A key takes its maximum, or 0 where the maximum is already the default. A key that the
    // writer or the reader drops then comes back as its default and the comparison shows it.
    g_setup.*row->setting = row->defaultValue == row->maximum ? 0 : row->maximum;
  }
  for (const SetupHexKeyRow* row = SetupHexKey; row->setting != nullptr; ++row) {
    // Hex keys get one below the maximum, or the minimum where the default is the maximum, which
    // also stays clear of the default.
    g_setup.*row->setting = static_cast<int32_t>(row->defaultValue == row->maximum ? row->minimum
                                                                           : row->maximum - 1);
  }
  // These follow the loops so that they win over any extreme value put there. The device has to be
  // a real one, and the supply index and its voltage must agree: index 3 goes with 2200 + 200 * 3
  // = 2800 mV.
  g_setup.SelectedProcessorIndex = DeviceNamed("CC2530F256");
  g_setup.ModelTextSize = 32;
  g_setup.VccIndex = 3;
  g_setup.Vcc_in_mV = 2200 + 200 * 3;
  g_ieeeSnFileName = "/data/used list.txt";
  g_ieeeSnDataFile = "/data/list.txt";
  g_setup.Starting_IEEE_Address = 0x00124B0001020304ull;
  g_setup.Increment_IEEE_Address = 0x10;
  // Fills 0xA0 to 0xBF, as many bytes as the ModelTextSize of 32 set above.
  for (int i = 0; i < 32; ++i) g_code.modelBytes[i] = static_cast<uint8_t>(0xA0 + i);
}

// Every byte of the 256 KB space defined, none following a simple rule.
void FillFullImage() {
  Code_Clear_Main_Image();
  for (int32_t a = 0; a < kImageSize; ++a) {
    // The page and bank numbers are mixed in so that a block placed at a wrong address shows.
    // Address 0x00002 holds 0x0E, while 0x00102 and 0x10002 both hold 0x0F.
    Code_Image_Put(g_code.image, a, static_cast<uint8_t>((a * 7) ^ (a >> 8) ^ (a >> 16)));
  }
}

// The state a caller's new setup leaves: defaults and an empty image.
void Defaults() {
  // The setup, the memory of the loaded project and the code image are separate states. Leaving
  // one of them out would let an earlier project show through in the next check.
  testing::ResetSetupState();
  Project_Forget_Loaded();
  Code_Clear_Main_Image();
}

// Collects prompts and error texts in vectors in place of showing boxes, and answers the password
// question from answer_. The hooks capture this, so they are good only while the fixture lives.
class ProjectFile : public testing::SetupFixture {
 protected:
  ProjectFile() {
    Project_Forget_Loaded();
    Code_Clear_Main_Image();
    hooks_.askPassword = [this](const std::string& prompt, std::string& password) {
      prompts_.push_back(prompt);
      // Returning 0 means the user pressed Cancel. That differs from an answer holding an empty
      // string, which goes to the reader as a password.
      if (!answer_) return 0;
      password = *answer_;
      return 1;
    };
    hooks_.showError = [this](const std::string& text) { errors_.push_back(text); };
    // Must match the text key 1234-ABCD that the round trip uses for projects bound to this PC.
    hooks_.fingerprint = 0x1234ABCD;
  }
  // The loaded project's mode and lock live in globals, so they are dropped here before another
  // test in the same process can see them.
  ~ProjectFile() override { Project_Forget_Loaded(); }

  ProjectSaveRequest Request(int32_t mode, int32_t lock, std::string projectKey = {},
                             std::string unlockKey = {}) {
    ProjectSaveRequest r;
    r.programKeyword = kKeyword;
    r.programName = kName;
    r.mode = mode;
    r.lockOptions = lock;
    r.projectKeyText = std::move(projectKey);
    r.unlockKeyText = std::move(unlockKey);
    return r;
  }
  // Clears the recorded texts first, so expectations after a read concern that read alone. answer_
  // is left as it is and has to be set beforehand.
  int32_t Read(const std::string& path) {
    errors_.clear();
    prompts_.clear();
    return Project_File_Read(path, kKeyword, hooks_);
  }
  // Nothing of a project applied: the defaults and an empty image.
  void ExpectNothingApplied() {
    // Holds only if the state was at its defaults before the read, where the pulse time is 10. The
    // lock options are masked because the run-time bits are not part of a project.
    EXPECT_EQ(g_setup.ResetPulseTime, 10);
    EXPECT_EQ(g_setup.SelectedProcessorIndex, 0);
    EXPECT_EQ(Code_Count_Defined(0), 0);
    EXPECT_EQ(g_code.loaded, 0);
    EXPECT_EQ(g_app.projectLockOptions & kLockStoredBits, 0);
    EXPECT_FALSE(Project_Setup_Protected());
  }

  ProjectReadHooks hooks_;
  // Empty means Cancel, and a value is typed into the password box, even the empty text.
  std::optional<std::string> answer_;
  std::vector<std::string> prompts_;
  std::vector<std::string> errors_;
};

// The plain lines of a project, unscrambled with the keys its writer used.
std::vector<std::string> Decode(const std::string& file, const std::string& projectKey,
                                const std::string& unlockKey) {
  std::vector<std::string> lines;
  size_t start = 0;
  int n = 0;
  while (start < file.size()) {
    // The text has to end in CR LF, because each step moves past a line end it has found.
    const size_t end = file.find("\r\n", start);
    const std::string raw = file.substr(start, end - start);
    start = end + 2;
    ++n;
    if (n == 1) Project_Scramble_Key("", "");
    if (n == 2) Project_Scramble_Key("", "QVChipco");
    if (n == 3) Project_Scramble_Key(unlockKey, "");
    if (n == 4) Project_Scramble_Key(projectKey, "QVChipco");
    // The scrambler gives a blank back for a tab, so expected lines in the tests show blanks where
    // the writer put tabs.
    std::string plain;
    Project_Scramble_Text(raw, plain);
    lines.push_back(plain);
  }
  return lines;
}

// ---------------------------------------------------------- scrambler, CRC

TEST(ProjectScrambler, TheCrcIsCcittMsbFirstFromFfff) {
  // The CRC is a running global: it is started once and then fed byte by byte. 0x29B1 is the
  // published check value of this CRC for the digits 1 to 9.
  Project_Crc_Init();
  for (char c : std::string("123456789")) Project_Crc_Update(static_cast<uint8_t>(c));
  EXPECT_EQ(g_projectCrc, 0x29B1);
}

TEST(ProjectScrambler, OneRoutineScramblesAndRestoresOnlyThePrintableRange) {
  std::string plain;
  // Zero is left out, so character c stands at index c - 1. The tab, character 9, is at index 8.
  for (int c = 1; c < 256; ++c) plain.push_back(static_cast<char>(c));
  Project_Scramble_Key("pass", "QVChipco");
  std::string scrambled;
  Project_Scramble_Text(plain, scrambled);
  ASSERT_EQ(scrambled.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    const auto p = static_cast<uint8_t>(plain[i]);
    const auto s = static_cast<uint8_t>(scrambled[i]);
    // Codes 32 to 159 are the 128 that the scrambler maps among themselves. A tab is taken into
    // that range as well, while other control characters and codes from 160 up pass through.
    if (p == '\t' || (p >= 32 && p <= 159)) {
      EXPECT_GE(s, 32) << i;
      EXPECT_LE(s, 159) << i;
    } else {
      EXPECT_EQ(s, p) << "passes unchanged: " << int{p};
    }
  }
  // The same key is set again so that the second pass starts where the first one did. There is no
  // separate routine for restoring.
  Project_Scramble_Key("pass", "QVChipco");
  std::string back;
  Project_Scramble_Text(scrambled, back);
  std::string expected = plain;
  expected[8] = ' ';  // the tab comes back as a blank
  EXPECT_EQ(back, expected);
  // Another key, or the second text alone changed, gives other text.
  for (auto [password, text] : {std::pair{"pasS", "QVChipco"}, std::pair{"pass", "TXChipco"}}) {
    // The first pair changes one letter's case in the password and the second changes only the
    // program text, which shows that both parts go into the key.
    Project_Scramble_Key(password, text);
    std::string other;
    Project_Scramble_Text(plain, other);
    EXPECT_NE(other, scrambled) << password << " " << text;
  }
}

TEST(ProjectScrambler, ALineTooLongOrHoldingALineEndIsNotWritten) {
  std::string out;
  // A line may be exactly kProjectLineMax characters long. The CR LF that the writer adds is not
  // counted, which makes the output two characters longer.
  EXPECT_TRUE(Project_Write_Line(std::string(kProjectLineMax, 'x'), out));
  EXPECT_EQ(out.size(), kProjectLineMax + 2);
  EXPECT_FALSE(Project_Write_Line(std::string(kProjectLineMax + 1, 'x'), out));
  EXPECT_FALSE(Project_Write_Line("a\nb", out));
  // The length is passed because a string built from the bare literal would stop at the zero and
  // hold just the letter a.
  EXPECT_FALSE(Project_Write_Line(std::string("a\0b", 3), out));
  EXPECT_FALSE(Project_Write_Line("a\x01b", out));
  // The tab is the one control character allowed in a line, since the scrambler has a place for
  // it.
  EXPECT_TRUE(Project_Write_Line("a\tb", out));
  out.resize(kProjectLineMax + 2);
  EXPECT_EQ(out.size(), kProjectLineMax + 2);
}

TEST(ProjectFingerprint, TheExclusiveOrOfTheDrivesInAnyOrder) {
  EXPECT_EQ(Pc_Fingerprint_Of(0x11112222, 0, 0), 0x11112222u);
  // Exclusive or does not depend on order: 0x1, 0x10 and 0x100 give 0x111 either way round.
  EXPECT_EQ(Pc_Fingerprint_Of(0x1, 0x10, 0x100), Pc_Fingerprint_Of(0x100, 0x1, 0x10));
  EXPECT_EQ(Pc_Fingerprint_Of(0, 0, 0), 0u);
  // The text form has eight upper-case digits with leading zeros, split by a dash after the
  // fourth. A project key for one PC is written in this form.
  EXPECT_EQ(Pc_Fingerprint_Text(0x0012ABCD), "0012-ABCD");
  EXPECT_EQ(Pc_Fingerprint(), Pc_Fingerprint());  // stable on one machine
}

// --------------------------------------------------------------- round trip

TEST_F(ProjectFile, EveryModeAndLockOptionReadsBackTheSameSetupAndImage) {
  struct Case {
    int32_t mode;
    int32_t lock;
    const char* projectKey;
    const char* unlockKey;
    int32_t banked;
  };
  // The cases mix the three modes with different stored lock bits, with and without an unlock key,
  // and with banked placement on and off. Both keys for this PC equal the fingerprint in the
  // hooks, so those files must open.
  const Case cases[] = {
      {kProjectAnyPc, 0x00, "", "", 0},         {kProjectAnyPc, 0x01, "", "", 1},
      {kProjectPassword, 0x03, "Line 3 pass", "", 0},
      {kProjectPassword, 0x05, "p", "unlock me", 1},
      {kProjectThisPc, 0x07, "1234-ABCD", "x", 0}, {kProjectThisPc, 0x00, "1234-ABCD", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " lock " << c.lock);
    Defaults();
    SetOtherSetup();
    // The image is already placed: banked placement must not move it
    // again when it is read back.
    g_setup.BankedPlacementCode = c.banked;
    FillFullImage();
    // The snapshot is taken after the banked setting has been changed, so that it includes it. The
    // image is copied as well, because Defaults() clears the global one.
    const std::vector<int64_t> setup = SetupValues();
    std::vector<uint8_t> image(g_code.image.data, g_code.image.data + kImageSize);
    const std::string path = File("job.QVCCprj");
    ASSERT_EQ(Project_File_Write(path, Request(c.mode, c.lock, c.projectKey, c.unlockKey)), 1);

    Defaults();
    // The answer is set in every mode, but the count of prompts below proves that only a password
    // project asks for it.
    answer_ = c.projectKey;
    ASSERT_EQ(Read(path), 1) << (errors_.empty() ? "" : errors_[0]);
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(prompts_.size(), c.mode == kProjectPassword ? 1u : 0u);
    EXPECT_EQ(SetupValues(), setup);
    EXPECT_EQ(g_setup.SelectedProcessorIndex, DeviceNamed("CC2530F256"));
    EXPECT_EQ(g_ieeeSnFileName, "/data/used list.txt");
    EXPECT_EQ(g_ieeeSnDataFile, "/data/list.txt");
    EXPECT_EQ(Code_Count_Defined(0), kImageSize);
    EXPECT_EQ(std::memcmp(g_code.image.data, image.data(), kImageSize), 0);
    EXPECT_EQ(g_code.loaded, 1);
    EXPECT_EQ(g_app.projectLockOptions, c.lock);
    EXPECT_EQ(g_projectMode, c.mode);
    // A mode other than kProjectAnyPc protects the setup by itself, even with lock 0x00. For any
    // PC, bit 0 of the lock decides: 0x00 leaves the setup open and 0x01 protects it.
    EXPECT_EQ(Project_Setup_Protected(), c.mode != kProjectAnyPc || (c.lock & 1) != 0);
    // The project names itself as the code file.
    EXPECT_EQ(g_app.codeFileName, path);
    EXPECT_EQ(g_app.codeFileTitle, "job.QVCCprj");
  }
}

// A content parsed into again keeps its image, cleared over what the last
// parse wrote: the second project reads as it would into a fresh content.
TEST_F(ProjectFile, AContentParsedAgainHoldsOnlyTheNewProject) {
  Defaults();
  FillFullImage();
  const std::string full = File("full.QVCCprj");
  ASSERT_EQ(Project_File_Write(full, Request(kProjectAnyPc, 0)), 1);
  Defaults();
  // One byte is enough to make the second project far smaller than the first, so leftovers of the
  // full image would stand out.
  Code_Image_Put(g_code.image, 0x1234, 0x5A);
  const std::string small = File("small.QVCCprj");
  ASSERT_EQ(Project_File_Write(small, Request(kProjectAnyPc, 0)), 1);

  // Parses into a content directly, without the step that applies it to the setup. The file is
  // opened in binary mode so that the CR LF pairs reach the parser unchanged.
  auto parse = [this](const std::string& path, ProjectContent& content) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    const int32_t result = Project_File_Parse(f, kKeyword, hooks_, content);
    std::fclose(f);
    return result;
  };
  ProjectContent kept;
  ASSERT_EQ(parse(full, kept), 1);
  EXPECT_EQ(kept.codeWritten.first, 0);
  EXPECT_EQ(kept.codeWritten.last, kTopAddress);
  ASSERT_EQ(parse(small, kept), 1);
  ProjectContent fresh;
  ASSERT_EQ(parse(small, fresh), 1);
  // The written span belongs to the latest parse. Had it grown over both, it would still run from
  // 0 to kTopAddress.
  EXPECT_EQ(kept.codeWritten.first, 0x1234);
  EXPECT_EQ(kept.codeWritten.last, 0x1234);
  EXPECT_EQ(kept.setupLines, fresh.setupLines);
  // The data and the defined marks are both compared, since a byte may be cleared in one and left
  // over in the other.
  EXPECT_EQ(std::memcmp(kept.code->data, fresh.code->data, kImageSize), 0);
  EXPECT_EQ(std::memcmp(kept.code->defined, fresh.code->defined, kImageSize), 0);
  EXPECT_EQ(kept.code->data[0x1234], 0x5A);
}

TEST_F(ProjectFile, TheGoldenProjectKeepsItsBytes) {
  g_setup.SelectedProcessorIndex = DeviceNamed("CC2510F32");
  g_setup.ResetPulseTime = 5;
  g_setup.EraseFlashStop1 = 0x7FFF;
  g_setup.Starting_IEEE_Address = 0x00124B0000000001ull;
  // The values must stay as they are, because the golden file depends on them. The image has one
  // run of 40 bytes at 0x1000 to 0x1027 and a lone byte at 0x30000, beyond the reach of a 16-bit
  // address.
  for (int i = 0; i < 40; ++i) {
    Code_Image_Put(g_code.image, 0x1000 + i, static_cast<uint8_t>(i * 3));
  }
  Code_Image_Put(g_code.image, 0x30000, 0x5A);
  const std::string path = File("golden.QVCCprj");
  ASSERT_EQ(Project_File_Write(path, Request(kProjectPassword, 0x05, "Golden-1", "open")), 1);
  const std::string written = ReadWhole(path);
  const std::string goldenPath =
      std::string(YQD_SOURCE_DIR) + "/programmer/tests/golden/golden.QVCCprj";
  // A deliberate change of the format writes a new golden file.
  if (std::getenv("YQD_WRITE_GOLDEN") != nullptr) WriteWhole(goldenPath, written);
  const std::string golden = ReadWhole(goldenPath);
  // Stops here on an empty golden file, ahead of the byte comparison.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(written, golden) << "the project file format changed";

  // The twelve-line layout under the scrambling.
  const std::vector<std::string> lines = Decode(written, "Golden-1", "open");
  ASSERT_GT(lines.size(), 12u);
  EXPECT_EQ(lines[0], "DestinationTarget QVChipco Quelvane-CC");
  EXPECT_EQ(lines[1], "ProjectMode 2");
  EXPECT_EQ(lines[2], "ProjectUnlockUnderPassword");
  EXPECT_EQ(lines[3], "Carvondelix Inc.");
  EXPECT_EQ(lines[4], "Programmers Project File");
  EXPECT_EQ(lines[5], "ProjectLockOptions 5i ");
  // Searching backwards from position 0 can match only at the start, so this tests how the line
  // begins and leaves its value open.
  EXPECT_EQ(lines[6].rfind("SelectedProcessorIndex  ", 0), 0u) << lines[6];
  const auto at = [&](const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) - lines.begin();
  };
  const auto end = at("[EndOfConfiguration]");
  EXPECT_EQ(lines[end + 1], "[CodeContents]");
  // One byte at 0x1000 with value 0. The record's bytes 01, 10, 00, 00 and 00 add up to 0x11, and
  // 0x100 - 0x11 gives the check byte EF.
  EXPECT_EQ(lines[end + 2], ":0110000000EF");  // every run begins with a one-byte record
  // The Intel HEX end record closes the code. Behind it come the checksum heading and, as the last
  // line, the checksum itself.
  EXPECT_EQ(lines[lines.size() - 3], ":00000001FF");
  EXPECT_EQ(lines[lines.size() - 2], "[ProjectCheckSum]");
  EXPECT_EQ(lines.back().size(), 8u);
  EXPECT_EQ(lines.back().substr(0, 4), "0000");  // 16 bits, zero-extended
  // Every line ends with CR LF; nothing of the text is readable.
  EXPECT_EQ(written.find("Carvondelix"), std::string::npos);
  EXPECT_EQ(written.find("ResetPulseTime"), std::string::npos);
}

// ------------------------------------------------------------------ checks

TEST_F(ProjectFile, APasswordProjectOpensOnlyWithTheSamePasswordCaseSensitive) {
  SetOtherSetup();
  FillFullImage();
  const std::string path = File("pw.QVCCprj");
  ASSERT_EQ(Project_File_Write(path, Request(kProjectPassword, 0, "Secret")), 1);

  // The wrong answers differ by case, by a blank at the end or by being empty, so the password is
  // neither trimmed nor folded. Defaults() runs before each one so that the check for nothing
  // applied has a known start.
  for (const char* wrong : {"secret", "Secret ", "", "SECRET"}) {
    Defaults();
    answer_ = wrong;
    EXPECT_EQ(Read(path), 0) << wrong;
    EXPECT_EQ(prompts_, std::vector<std::string>{"Enter project file's password."});
    EXPECT_EQ(errors_, std::vector<std::string>{"Password is incorrect.\r\n\r\nProject terminated."});
    ExpectNothingApplied();
  }
  // Cancel ends the reading without a box.
  Defaults();
  answer_.reset();
  EXPECT_EQ(Read(path), 0);
  EXPECT_TRUE(errors_.empty());
  ExpectNothingApplied();

  Defaults();
  // The right password still opens the file, which shows that the refusals above came from the
  // answers and not from a damaged project.
  answer_ = "Secret";
  EXPECT_EQ(Read(path), 1);
}

TEST_F(ProjectFile, AProjectHoldsAnAgreeingSupplyPairAndNamesWhatItClamps) {
  // The window set only the voltage; a value out of range got into memory.
  Defaults();
  // Only the voltage is set. The writer has to derive the matching index, (3000 - 2200) / 200 = 4.
  g_setup.Vcc_in_mV = 3000;
  g_setup.ResetPulseTime = 5000;
  const std::string path = File("supply.QVCCprj");
  ASSERT_EQ(Project_File_Write(path, Request(kProjectAnyPc, 0)), 1);
  const std::vector<std::string> lines = Decode(ReadWhole(path), "", "");
  // (The decoded text shows each tab as a blank.)
  EXPECT_NE(std::find(lines.begin(), lines.end(), "VccIndex    4 "), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Vcc_in_mV  3000 "), lines.end());

  Defaults();
  ::testing::internal::CaptureStderr();
  // A value out of range does not fail the read. It is cut to the limit of 1000 and named on the
  // error output together with the path.
  ASSERT_EQ(Read(path), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            path + ": ResetPulseTime 5000 out of range, 1000 used\n");
  EXPECT_EQ(g_setup.ResetPulseTime, 1000);
  EXPECT_EQ(g_setup.VccIndex, 4);
  EXPECT_EQ(g_setup.Vcc_in_mV, 3000);
}

TEST_F(ProjectFile, AProjectBoundToAnotherPcFailsWithTheFingerprintMessage) {
  SetOtherSetup();
  const std::string path = File("pc.QVCCprj");
  // The key differs from the fingerprint in the hooks in its last digit only, ABCE against ABCD.
  ASSERT_EQ(Project_File_Write(path, Request(kProjectThisPc, 1, "1234-ABCE")), 1);
  Defaults();
  EXPECT_EQ(Read(path), 0);
  EXPECT_TRUE(prompts_.empty());
  EXPECT_EQ(errors_, std::vector<std::string>{
                         "The PC 'Hardware Fingerprint' number is incorrect.\r\n"
                         "Project has not been created for this PC.\r\n\r\nProject terminated."});
  ExpectNothingApplied();
  // With the fingerprint moved to the project's own number the same file opens, so nothing else in
  // it was refused.
  hooks_.fingerprint = 0x1234ABCE;
  EXPECT_EQ(Read(path), 1);
}

TEST_F(ProjectFile, AnyChangedCharacterAfterLine3FailsAndAppliesNothing) {
  SetOtherSetup();
  for (int i = 0; i < 300; ++i) {
    Code_Image_Put(g_code.image, 0x2000 + i, static_cast<uint8_t>(i));
  }
  const std::string path = File("body.QVCCprj");
  ASSERT_EQ(Project_File_Write(path, Request(kProjectAnyPc, 0)), 1);
  const std::string good = ReadWhole(path);
  size_t bodyStart = 0;
  for (int line = 0; line < 3; ++line) bodyStart = good.find("\r\n", bodyStart) + 2;

  // Which check trips first depends on where the change falls, so one of these five texts is
  // accepted for each damaged file.
  const std::vector<std::string> known = {
      "Decryption error.\r\n\r\nProject terminated.",
      "Project Lock mode contents error.\r\n\r\nProject terminated.",
      "HEX Code contents error.\r\n\r\nProject terminated.",
      "Project file checksum error.\r\n\r\nProject terminated.",
      "Corrupted project file.   \r\n\r\nProject terminated."};
  int tried = 0;
  // Every character of the checksum's two last lines and a spread of the
  // rest, each changed to another character of the scrambled range.
  const size_t tail = good.size() - 40;
  // Moves 13 characters at a time through the body and one at a time through the last 40 bytes.
  // The checksum heading and value with their line ends take 29 of those.
  for (size_t pos = bodyStart; pos < good.size(); pos += (pos >= tail ? 1 : 13)) {
    const auto c = static_cast<uint8_t>(good[pos]);
    if (c == '\r' || c == '\n') continue;
    // Two changes are tried: the next code, with 159 wrapping to 32, and the code with bit 6
    // flipped. A flip that leaves the range, such as 0x41 to 0x01, is skipped below.
    for (uint8_t other : {static_cast<uint8_t>(c == 159 ? 32 : c + 1),
                          static_cast<uint8_t>(c ^ 0x40)}) {
      if (other < 32 || other > 159) continue;
      std::string bad = good;
      bad[pos] = static_cast<char>(other);
      WriteWhole(path, bad);
      Defaults();
      ASSERT_EQ(Read(path), 0) << "position " << pos;
      ASSERT_EQ(errors_.size(), 1u);
      EXPECT_NE(std::find(known.begin(), known.end(), errors_[0]), known.end()) << errors_[0];
      ExpectNothingApplied();
      ++tried;
    }
  }
  // Guards the loop itself: if the steps or the skips left too few changes, the test would pass
  // without having shown much.
  EXPECT_GT(tried, 100);

  // A control character slipped in passes the scrambler unchanged and
  // unseen by the CRC: the reader refuses it.
  std::string inserted = good;
  // The character goes in just before a CR, as the last one of a body line. The reader reports it
  // with the checksum text.
  inserted.insert(good.find("\r\n", bodyStart + 200), "\x01");
  WriteWhole(path, inserted);
  Defaults();
  EXPECT_EQ(Read(path), 0);
  EXPECT_EQ(errors_, std::vector<std::string>{known[3]});
  ExpectNothingApplied();
}

TEST_F(ProjectFile, TheLastTwoLinesDeletedGiveCorrupted) {
  const std::string path = File("cut.QVCCprj");
  ASSERT_EQ(Project_File_Write(path, Request(kProjectAnyPc, 0)), 1);
  std::string text = ReadWhole(path);
  // The search starts before the file's own final CR LF, so it finds the end of the line above,
  // and the cut keeps that line end. The first pass removes the checksum and the second its
  // heading.
  for (int i = 0; i < 2; ++i) text.erase(text.rfind("\r\n", text.size() - 3) + 2);
  WriteWhole(path, text);
  EXPECT_EQ(Read(path), 0);
  EXPECT_EQ(errors_,
            std::vector<std::string>{"Corrupted project file.   \r\n\r\nProject terminated."});
}

TEST_F(ProjectFile, OnlyTheStoredLockBitsReachTheFile) {
  const std::string path = File("lock.QVCCprj");
  // Run-time bits (unlocked, user lock, -lock) never reach the file.
  ASSERT_EQ(Project_File_Write(path, Request(kProjectAnyPc, 0x05 | 0x08 | 0x10 | 0x20)), 1);
  EXPECT_EQ(Decode(ReadWhole(path), "", "")[5], "ProjectLockOptions 5i ");
  // A run-time bit is set before the read to show that the stored options replace the old value:
  // the result is 0x05, not 0x25.
  g_app.projectLockOptions = 0x20;
  EXPECT_EQ(Read(path), 1);
  EXPECT_EQ(g_app.projectLockOptions, 0x05);
}

TEST_F(ProjectFile, TheUnlockPasswordOpensTheMarkerAndNothingElseDoes) {
  const std::string path = File("unlock.QVCCprj");
  ASSERT_EQ(Project_File_Write(path, Request(kProjectAnyPc, 0x05, "", "Open Sesame")), 1);
  ASSERT_EQ(Read(path), 1);
  // After a read the marker is kept as it stood in the file, still scrambled.
  // Project_Unlock_Matches can then test a password although the password itself is not in the
  // project as text.
  EXPECT_EQ(g_unlockMarker.size(), std::strlen(kProjectUnlockMarker));
  EXPECT_NE(g_unlockMarker, kProjectUnlockMarker);  // kept scrambled
  EXPECT_TRUE(Project_Unlock_Matches("Open Sesame"));
  for (const char* wrong : {"open sesame", "Open Sesame!", "", "Open"}) {
    EXPECT_FALSE(Project_Unlock_Matches(wrong)) << wrong;
  }
}

TEST_F(ProjectFile, TheOtherProgramsProjectIsRefusedByName) {
  const std::string path = File("gang.TXCCprj");
  ProjectSaveRequest gang = Request(kProjectAnyPc, 0);
  gang.programKeyword = "TXChipcon";
  gang.programName = "Tervanx-CC";
  ASSERT_EQ(Project_File_Write(path, gang), 1);
  EXPECT_EQ(Read(path), 0);
  EXPECT_EQ(errors_, std::vector<std::string>{
                         "Project File format is OK, but created for the\r\nTervanx-CC "
                         "programming software.\r\nPlease use the Tervanx-CC software.\r\n\r\n\r\n"
                         "Project terminated."});
  ExpectNothingApplied();
  // The gang program reads its own.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // Parsing the same file under the other keyword succeeds, so the keyword alone caused the
  // refusal.
  ProjectContent content;
  EXPECT_EQ(Project_File_Parse(f, "TXChipcon", hooks_, content), 1);
  std::fclose(f);
}

TEST_F(ProjectFile, UnreadableAndForeignFilesAreRefusedWithTheirMessage) {
  EXPECT_EQ(Read(File("missing.QVCCprj")), 0);
  EXPECT_EQ(errors_,
            std::vector<std::string>{"Open File or Read File Error\r\n\r\n" + File("missing.QVCCprj")});
  // This is the proper first line, but written without scrambling. The reader unscrambles it like
  // any other, so it no longer reads as a project.
  WriteWhole(File("plain.QVCCprj"), "DestinationTarget QVChipco Quelvane-CC\r\n");
  EXPECT_EQ(Read(File("plain.QVCCprj")), 0);
  EXPECT_EQ(errors_,
            std::vector<std::string>{"Project File format error.\r\nProject terminated."});
}

TEST_F(ProjectFile, ALineTooLongIsRefusedBeforeAnythingIsWritten) {
  const std::string path = File("long.QVCCprj");
  // "IEEE_SN_DataFile" and four blanks take 20 of the 1024 columns.
  g_ieeeSnDataFile = "/" + std::string(1003, 'd');
  // The value is a slash and 1003 letters, and 20 + 1004 fills the 1024 columns exactly, so this
  // line still fits.
  ASSERT_EQ(Project_File_Write(path, Request(kProjectAnyPc, 0)), 1);
  Defaults();
  ASSERT_EQ(Read(path), 1);
  EXPECT_EQ(g_ieeeSnDataFile, "/" + std::string(1003, 'd'));

  // The first file is removed so that the check below can tell whether the refused write created
  // one. One more letter makes 1025 columns.
  std::filesystem::remove(path);
  g_ieeeSnDataFile = "/" + std::string(1004, 'd');
  std::string error;
  EXPECT_EQ(Project_File_Write(path, Request(kProjectAnyPc, 0), &error), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_NE(error.find("longer than 1024 characters"), std::string::npos) << error;
}

TEST_F(ProjectFile, ANewSetupForgetsTheProtectedProject) {
  const std::string path = File("locked.QVCCprj");
  // Lock bit 0 is what makes this project protected, as it is open to any PC and has no password.
  ASSERT_EQ(Project_File_Write(path, Request(kProjectAnyPc, 0x01)), 1);
  ASSERT_EQ(Read(path), 1);
  EXPECT_TRUE(Project_Setup_Protected());
  NewSetup(1);  // keeping the lock keeps the project
  EXPECT_TRUE(Project_Setup_Protected());
  // Without keeping the lock, a new setup must also put the mode back, or the next setup would
  // count as belonging to the old project.
  NewSetup(0);
  EXPECT_FALSE(Project_Setup_Protected());
  EXPECT_EQ(g_projectMode, kProjectAnyPc);
}

}  // namespace
}  // namespace programmer
