// The combine files dialog: code files and raw files read into one image,
// the 40-file limit, the messages of bad and overlapping files, Clear All,
// and three files of the three formats combined as an independent tool
// combines them.
#include "programmer/dialogs/combine_dialog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/code/code_file.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"
#include "platform/ui/headless.h"
#include "programmer/edition/app_state.h"

// The tests write small code files into a temporary folder, feed them to the combine dialog
// through scripted file dialogs and check the list text, the message boxes and the resulting
// image. Most press the buttons of an open, non-modal dialog; the last one runs the modal call and
// compares the written result with that of an outside tool. An answer is queued before the click
// that needs it, since the click opens the file dialog or message box at once. The image, the
// setup and the application state are global, so the fixture resets them for each test. The
// environment declared here is passed on to the tools that are started.
extern char** environ;

namespace programmer {
namespace {

namespace fs = std::filesystem;
using platform::ui::Dialog;
using D = CombineFiles;

// Runs a tool from PATH with an argument list (no shell), its output
// discarded; the exit status, or -1 when it could not run.
int RunTool(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output and standard error are redirected in the child only, so the test's own output
  // is unaffected.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  // The pointers borrow the caller's strings, which outlive the call. The cast is needed because
  // the spawn function takes non-const pointers, though it does not write through them.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The spawn call returns its error number directly. A tool that is not installed may show up
  // here or, on some systems, as exit status 127 from the child; both count as failure for the
  // callers, which test for 0.
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CombineTest : public ::testing::Test {
 protected:
  CombineTest() : useUi_(ui_) {
    App_State_Reset();
    Setup_Reset_Defaults();
    // The device is looked up by name because the setup stores its index in the table; the loop
    // ends at the null record. The selection must follow, as it works from that index.
    for (int32_t i = 0; const DeviceRecord* r = Devtable_Record(i); ++i) {
      if (std::string(r->name) == "CC2530F256") g_setup.SelectedProcessorIndex = i;
    }
    Devtable_Select();
    Code_Clear_Main_Image();
    // mkdtemp writes the final name over the X characters, so it needs a writable array and not a
    // string literal. If it fails, the folder name stays empty and the destructor removes nothing.
    char dir[] = "/tmp/yqd-combine-XXXXXX";
    dir_ = mkdtemp(dir) ? dir : "";
  }
  ~CombineTest() override {
    // With an error code, a failed removal does not throw, which would end the program when it
    // happens in a destructor.
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
    Setup_Reset_Defaults();
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    // Binary mode keeps line breaks and raw bytes as given. The stream is a temporary, so the file
    // is flushed and closed before the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // A one-line Intel HEX file with `count` bytes of `value` at `addr`.
  std::string HexFile(const std::string& name, int addr, int count, int value) {
    char line[128];
    // The sum starts with the byte count and both address bytes; the record type is 00 and adds
    // nothing. One record has two digits for the count and four for the address, so count must
    // stay within 255 and addr within 0xFFFF.
    int sum = count + (addr >> 8) + (addr & 0xFF);
    std::string text;
    std::snprintf(line, sizeof line, ":%02X%04X00", count, addr);
    text = line;
    for (int k = 0; k < count; ++k) {
      std::snprintf(line, sizeof line, "%02X", value);
      text += line;
      sum += value;
    }
    // The checksum byte makes the whole record add up to zero modulo 256. Four bytes of 0x11 at
    // address 0 sum to 0x48, which gives B8 and the line :0400000011111111B8. The end-of-file
    // record follows in the same write.
    std::snprintf(line, sizeof line, "%02X\r\n:00000001FF\r\n", (-sum) & 0xFF);
    return Write(name, text + line);
  }
  // Opens the dialog (not modal) so that a test can press its buttons.
  D& Open() {
    dialog_ = std::make_unique<D>();
    ui_.Open(*dialog_);
    return *dialog_;
  }

  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend useUi_;
  // Declared after the backend, so the dialog is destroyed while its backend still exists.
  std::unique_ptr<D> dialog_;
  std::string dir_;
};

TEST(CombineNameText, LongPathsKeepTheirStartAndFileName) {
  EXPECT_EQ(Combine_Name_Text("/a/b/app.hex"), "/a/b/app.hex");
  const std::string sixty = "/home/someone/projects/board-17/firmware/release/v2/app.hex";
  ASSERT_EQ(sixty.size(), 59u);
  // The added letter brings the path to 60 characters. The first 35 end inside the word firmware,
  // then come four dots and the last slash with the file name.
  const std::string path = sixty + "x";
  EXPECT_EQ(Combine_Name_Text(path), path.substr(0, 35) + "..../app.hexx");
  // At 35 characters a name is kept whole, and from 36 it is shortened. The file name itself is
  // not cut, so the result can be longer than the input: the next case turns 36 characters into
  // 75.
  EXPECT_EQ(Combine_Name_Text(std::string(35, 'a')), std::string(35, 'a'));
  EXPECT_EQ(Combine_Name_Text("/" + std::string(35, 'a')),
            "/" + std::string(34, 'a') + "..../" + std::string(35, 'a'));
}

TEST_F(CombineTest, CodeFilesAndRawContentsAddUp) {
  const std::string first = HexFile("first.hex", 0x0000, 4, 0x11);
  const std::string second = HexFile("second.hex", 0x0100, 2, 0x22);
  std::string raw(256, '\0');
  // Every byte value occurs once, including zero, line breaks and 0xFF, so a reader that treated
  // the raw file as text would be noticed.
  for (int k = 0; k < 256; ++k) raw[k] = static_cast<char>(k);
  const std::string rawPath = Write("table.bin", raw);
  g_app.codeFileName = "/fw/current.hex";

  D& d = Open();
  EXPECT_EQ(d.Caption(), "Combine Files");
  EXPECT_EQ(d.Text(D::kStartAddress), "0x0000");
  ui_.AnswerFileDialog(first);
  ASSERT_TRUE(ui_.Click(d, D::kAddCode));
  ui_.AnswerFileDialog(second);
  ASSERT_TRUE(ui_.Click(d, D::kAddCode));
  // The start address applies to the raw file, which carries no addresses of its own; the code
  // files keep those in their records.
  ASSERT_TRUE(ui_.Type(d, D::kStartAddress, "0x1000"));
  ui_.AnswerFileDialog(rawPath);
  ASSERT_TRUE(ui_.Click(d, D::kAddContents));
  EXPECT_EQ(d.FileCount(), 3);
  // The second address is one past the last byte: 0x1000 + 256 = 0x1100, while the last byte lies
  // at 0x10FF.
  EXPECT_EQ(d.Text(D::kList),
            "File 1 - OK   : first.hex\r\n"
            "File 2 - OK   : second.hex\r\n"
            "File 3 - OK   : table.bin\r\n"
            "  -,,- Address: 0x1000 - 0x1100\r\n");
  const auto dialogs = ui_.FileDialogs();
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[0].request.start, "/fw/current.hex");  // the first file only
  EXPECT_EQ(dialogs[1].request.start, "");
  EXPECT_EQ(dialogs[2].request.filter, "APPEND: ASCII/Binary File    (*.*)|*.*||");
  EXPECT_EQ(Code_Count_Defined(0), 4 + 2 + 256);
  EXPECT_EQ(g_code.image.data[0x0003], 0x11);
  EXPECT_EQ(g_code.image.data[0x0101], 0x22);
  EXPECT_EQ(g_code.image.data[0x10FF], 0xFF);
  // A file byte of 0xFF counts as data like any other, which the defined flag records.
  EXPECT_EQ(g_code.image.defined[0x10FF], 1);
  EXPECT_TRUE(ui_.MessageBoxes().empty());

  // Clear All answered No keeps everything; Yes empties list and image.
  ui_.AnswerMessageBox(platform::ui::IDNO, "Are you sure?");
  ASSERT_TRUE(ui_.Click(d, D::kClearAll));
  EXPECT_EQ(d.FileCount(), 3);
  EXPECT_EQ(Code_Count_Defined(0), 262);
  ui_.AnswerMessageBox(platform::ui::IDYES, "Are you sure?");
  ASSERT_TRUE(ui_.Click(d, D::kClearAll));
  EXPECT_EQ(d.FileCount(), 0);
  EXPECT_EQ(d.Text(D::kList), "");
  EXPECT_EQ(Code_Count_Defined(0), 0);
  EXPECT_TRUE(ui_.ScriptProblems().empty());
}

TEST_F(CombineTest, TheFirstFileReplacesTheImage) {
  Code_Image_Put(g_code.image, 0x2000, 0xFF);  // left from an earlier code file
  D& d = Open();
  ui_.AnswerFileDialog(HexFile("a.hex", 0x0010, 1, 0x33));
  ASSERT_TRUE(ui_.Click(d, D::kAddCode));
  // The new file does not touch 0x2000, so the flag there can only have gone because the old image
  // was dropped.
  EXPECT_EQ(g_code.image.defined[0x2000], 0);
  EXPECT_EQ(Code_Count_Defined(0), 1);
}

TEST_F(CombineTest, BadAndOverlappingFilesAreReported) {
  D& d = Open();
  // Not a code file by its extension: neither counted nor listed.
  const std::string bin = Write("image.bin", "abc");
  ui_.AnswerFileDialog(bin);
  ui_.AnswerMessageBox(platform::ui::IDOK, "This in not a valid Code File");
  ASSERT_TRUE(ui_.Click(d, D::kAddCode));
  EXPECT_EQ(d.FileCount(), 0);
  EXPECT_EQ(d.Text(D::kList), "");
  // A file that cannot be opened.
  ui_.AnswerFileDialog(dir_ + "/missing.hex");
  ui_.AnswerMessageBox(platform::ui::IDOK, "Open File or Read File Error\r\n\r\n" + dir_);
  ASSERT_TRUE(ui_.Click(d, D::kAddCode));
  // A line that cannot be parsed.
  ui_.AnswerFileDialog(Write("broken.hex", ":10000000ZZ\r\n"));
  ui_.AnswerMessageBox(platform::ui::IDOK, "is invalid. Reading terminated !!");
  ASSERT_TRUE(ui_.Click(d, D::kAddCode));
  // Three refused files have left the count at 0, which is why one.hex is listed as File 1 below.
  EXPECT_EQ(d.FileCount(), 0);

  // A second file writing a byte the first defined: counted, with ERROR.
  ui_.AnswerFileDialog(HexFile("one.hex", 0x0100, 4, 0x01));
  ASSERT_TRUE(ui_.Click(d, D::kAddCode));
  // The first file covers 0x0100 to 0x0103 and this one 0x0103 to 0x0104, so a single shared byte
  // is enough for the error.
  ui_.AnswerFileDialog(HexFile("two.hex", 0x0103, 2, 0x02));
  ui_.AnswerMessageBox(platform::ui::IDOK, "Code data has been overwritten !!");
  ASSERT_TRUE(ui_.Click(d, D::kAddCode));
  EXPECT_EQ(d.FileCount(), 2);
  EXPECT_EQ(d.Text(D::kList), "File 1 - OK   : one.hex\r\nFile 2 - ERROR: two.hex\r\n");
  EXPECT_TRUE(ui_.ScriptProblems().empty()) << ui_.ScriptProblems()[0];
  const auto boxes = ui_.MessageBoxes();
  // The count is asserted before the boxes are indexed. They come in order: wrong extension,
  // missing file, broken line, overlap.
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].text, dir_ + "/image.bin \r\n\r\nThis in not a valid Code File");
  EXPECT_EQ(boxes[0].caption, "Warning");
  EXPECT_EQ(boxes[2].caption, "Error");
  EXPECT_EQ(boxes[3].text, "The Code File \r\n\r\n" + dir_ +
                               "/two.hex \r\n\r\nCode data has been overwritten !!\r\n\r\n");
}

TEST_F(CombineTest, TheFortyFirstFileIsRefusedBeforeAnyDialog) {
  D& d = Open();
  for (int k = 0; k < 40; ++k) {
    // The files lie 0x100 apart with two bytes each, so none overlap and no message box gets in
    // between.
    ui_.AnswerFileDialog(HexFile("f" + std::to_string(k) + ".hex", 0x100 * k, 2, k));
    ASSERT_TRUE(ui_.Click(d, D::kAddCode));
  }
  EXPECT_EQ(d.FileCount(), 40);
  ui_.AnswerMessageBox(platform::ui::IDOK, "Numbers of combined files reach the limit.");
  ASSERT_TRUE(ui_.Click(d, D::kAddCode));
  ui_.AnswerMessageBox(platform::ui::IDOK, "Numbers of combined files reach the limit.");
  ASSERT_TRUE(ui_.Click(d, D::kAddContents));
  // Still 40 file dialogs after 42 clicks: both buttons check the limit before they ask for a
  // file.
  EXPECT_EQ(ui_.FileDialogs().size(), 40u);
  EXPECT_EQ(d.FileCount(), 40);
  // The list text is bounded in length, yet the newest entry must still be in it.
  EXPECT_LE(d.Text(D::kList).size(), D::kListKeep);
  EXPECT_NE(d.Text(D::kList).find("File 40 - OK   : f39.hex\r\n"), std::string::npos);
  EXPECT_EQ(ui_.MessageBoxes().back().caption, "Error");
  EXPECT_TRUE(ui_.ScriptProblems().empty());
}

TEST_F(CombineTest, ThreeFormatsCombineAsTheIndependentToolCombinesThem) {
  // The reference comes from an outside program, so the test is skipped, not failed, where that
  // program is missing.
  if (RunTool({"srec_cat", "--version"}) != 0) GTEST_SKIP() << "srec_cat is not installed";
  // Three binary chunks placed by the tool as Intel HEX, S-record and
  // TI-TXT files, at addresses that do not overlap.
  struct Part {
    // The last two parts lie above 0xFFFF, so the formats must carry addresses longer than 16
    // bits. The parts end at 0x0012B, 0x1F2BB and 0x30069.
    const char* name;
    int address;
    int size;
    std::vector<std::string> format;
  } parts[] = {{"part.hex", 0x00000, 300, {"-intel"}},
               {"part.s28", 0x1F000, 700, {"-motorola", "--address-length=3"}},
               {"part.txt", 0x30010, 90, {"-ti-txt"}}};
  std::vector<std::string> reference = {"srec_cat"};
  uint32_t seed = 7;
  for (const Part& p : parts) {
    std::string bytes(p.size, '\0');
    for (char& b : bytes) {
      // A simple generator with a fixed seed gives the same bytes on every run. Unsigned
      // arithmetic wraps without error, and bits 16 to 23 are taken because the low bits of such a
      // generator repeat quickly.
      seed = seed * 1103515245u + 12345u;
      b = static_cast<char>(seed >> 16);
    }
    const std::string bin = Write(std::string(p.name) + ".bin", bytes);
    std::vector<std::string> make = {
        "srec_cat",         bin, "-binary", "-offset", std::to_string(p.address), "-o",
        dir_ + "/" + p.name};
    make.insert(make.end(), p.format.begin(), p.format.end());
    ASSERT_EQ(RunTool(make), 0) << p.name;
    reference.push_back(dir_ + "/" + p.name);
    // Only the first entry names the format. The address length is an option for writing and has
    // no place where the file is an input.
    reference.insert(reference.end(), p.format.begin(), p.format.begin() + 1);
  }
  const std::string ref = dir_ + "/reference.hex";
  reference.insert(reference.end(), {"-o", ref, "-intel"});
  ASSERT_EQ(RunTool(reference), 0);

  ui_.OnModal(D::kDialogId, [&](Dialog& dialog) {
    for (const Part& p : parts) {
      ui_.AnswerFileDialog(dir_ + "/" + p.name);
      ASSERT_TRUE(dialog.UserClick(D::kAddCode));
    }
    EXPECT_EQ(
        dialog.Text(D::kList),
        "File 1 - OK   : part.hex\r\nFile 2 - OK   : part.s28\r\nFile 3 - OK   : part.txt\r\n");
    // The script has to press Exit, since the modal call below returns only once the dialog is
    // closed.
    dialog.UserClick(D::kExit);
  });
  EXPECT_EQ(Combine_Code_Files_Dialog(), 1);
  EXPECT_EQ(Code_Count_Defined(0), 300 + 700 + 90);
  const std::string ours = dir_ + "/combined.hex";
  ASSERT_EQ(Code_Write_Main_File(kCodeFileIntelHex, ours.c_str()), 1);
  // The comparison is by address and data, not by text, so different record lengths in the two
  // files do not matter. Exit status 0 means equal content.
  EXPECT_EQ(RunTool({"srec_cmp", ours, "-intel", ref, "-intel"}), 0);
  // And the same through the TI-TXT writer.
  const std::string oursTxt = dir_ + "/combined.txt";
  ASSERT_EQ(Code_Write_Main_File(kCodeFileTiTxt, oursTxt.c_str()), 1);
  EXPECT_EQ(RunTool({"srec_cmp", oursTxt, "-ti-txt", ref, "-intel"}), 0);
  EXPECT_TRUE(ui_.ScriptProblems().empty());
}

}  // namespace
}  // namespace programmer
