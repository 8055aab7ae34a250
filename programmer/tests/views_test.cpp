// The memory and code views: the listing line column for column, the four
// listings with their gaps, blanks and difference pairs, and what the
// buttons write (the fixed names into the public folder, "Copy" exactly
// where the user chose).
#include "programmer/window/views.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/code/code_file.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/target_state.h"
#include "engine/util/files.h"
#include "platform/os/tests/recording_program.h"
#include "platform/ui/headless.h"
#include "programmer/edition/app_state.h"

namespace programmer {
namespace {

namespace fs = std::filesystem;
using platform::ui::Dialog;

// Binary mode keeps the "\r\n" line ends as they are on disk, so texts compare byte for byte. A
// file that cannot be opened yields an empty string and shows up as a mismatch against the
// expected text.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The search resumes one character after each match, so overlapping matches count separately: "aa"
// occurs twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(MemViewFormatLine, GoldenLines) {
  uint8_t all[16];
  uint8_t letters[16];
  for (int k = 0; k < 16; ++k) {
    all[k] = 1;
    letters[k] = static_cast<uint8_t>(0x41 + k);
  }
  EXPECT_EQ(Mem_View_Line(0x0100, all, letters),
            "0x0100: 41 42 43 44 45 46 47 48   49 4A 4B 4C 4D 4E 4F 50 | ABCDEFGHIJKLMNOP\r\n");

  // Undefined bytes, the edges of the shown characters, a byte defined as
  // 0xFF.
  const uint8_t defined[16] = {1, 0, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1};
  // Bytes 1, 7 and 8 are undefined and print ".." whatever they hold, while the defined 0xFF at
  // byte 10 prints "FF". In the character column 0x20, 0x7E and even 0x7F appear as themselves;
  // 0x1F, 0x00, 0x80 and 0xFF turn into dots.
  const uint8_t data[16] = {0x41, 0x42, 0x80, 0x20, 0x7F, 0x1F, 0x00, 0xFF,
                            0x30, 0x31, 0xFF, 0x7E, 0x61, 0x7A, 0x2E, 0x09};
  EXPECT_EQ(Mem_View_Line(0x7FF0, defined, data),
            "0x7FF0: 41 .. 80 20 7F 1F 00 ..   .. 31 FF 7E 61 7A 2E 09 | A.. \x7F....1.~az..\r\n");

  // Five hexadecimal digits: the first field takes the blank after the
  // colon.
  EXPECT_EQ(Mem_View_Line(0x1FFF0, all, letters),
            "0x1FFF0:41 42 43 44 45 46 47 48   49 4A 4B 4C 4D 4E 4F 50 | ABCDEFGHIJKLMNOP\r\n");
  // The data is still the letters A to P, yet nothing of it shows: the mask decides what is
  // printed, not the value.
  const uint8_t none[16] = {};
  EXPECT_EQ(Mem_View_Line(0x3FFF0, none, letters),
            "0x3FFF0:.. .. .. .. .. .. .. ..   .. .. .. .. .. .. .. .. | ................\r\n");
  // 8 for the address field, 23 for each half of the bytes, 3 blanks between the halves, 3 for " |
  // ", 16 characters and 2 for the line end: 8 + 23 + 3 + 23 + 3 + 16 + 2 = 78.
  EXPECT_EQ(Mem_View_Line(0x0100, all, letters).size(), 78u);
}

// The views work on global state (g_setup, g_code, g_infoMemory, g_textViewer) and on an
// environment variable, so the constructor brings these to a known start for each test and the
// destructor undoes what would reach beyond it. Tests then fill the images with Define() and
// Read() and compare the listings.
class ViewsTest : public ::testing::Test {
 protected:
  ViewsTest() : useUi_(ui_) {
    App_State_Reset();
    Setup_Reset_Defaults();
    // The loop ends at the first index without a record, for which Devtable_Record() returns null.
    // Finding the device by name keeps the tests independent of its position in the table.
    for (int32_t i = 0; const DeviceRecord* r = Devtable_Record(i); ++i) {
      if (std::string(r->name) == "CC2510F32") g_setup.SelectedProcessorIndex = i;
    }
    // Must follow the choice of the index: the call takes no argument and works from
    // g_setup.SelectedProcessorIndex. The tests below rely on this device's 32 KB of flash, which
    // ends at 0x7FFF.
    Devtable_Select();
    Code_Clear_Main_Image();
    Code_Clear_Slave_Image();
    Code_Clear_Write_Image();
    // The state of a chip not read yet: the bytes look erased, and the zero mask tells them from
    // bytes that were read as 0xFF.
    std::memset(g_code.readBack, 0xFF, sizeof g_code.readBack);
    std::memset(g_code.readMask, 0, sizeof g_code.readMask);
    std::memset(g_infoMemory, 0xFF, sizeof g_infoMemory);
    // The flag is kept beside the text because a variable set to an empty string and one not set
    // at all must be restored differently.
    if (const char* old = getenv("XDG_PUBLICSHARE_DIR")) oldShare_ = old, hadShare_ = true;
    publicDir_ = viewer_.folder() + "/public";
    fs::create_directories(publicDir_);
    // Files the buttons write land in the test's own folder instead of the user's public folder,
    // and the recording program stands in for the text viewer, so no editor opens.
    setenv("XDG_PUBLICSHARE_DIR", publicDir_.c_str(), 1);
    g_textViewer = viewer_.path();
  }
  ~ViewsTest() override {
    g_textViewer.clear();
    if (hadShare_) {
      setenv("XDG_PUBLICSHARE_DIR", oldShare_.c_str(), 1);
    } else {
      unsetenv("XDG_PUBLICSHARE_DIR");
    }
    Setup_Reset_Defaults();
  }
  // Fills addresses first to first + count - 1 through Code_Image_Put(), not by writing the
  // arrays; a test that pokes the data directly has to note the address in the image's held set
  // itself. A count of 0 changes nothing.
  void Define(CodeImage& image, int32_t first, int32_t count, uint8_t value) {
    for (int32_t a = first; a < first + count; ++a) {
      Code_Image_Put(image, a, value);
    }
  }
  // Sets value and mask together, as a read of the chip would: Read(0, 0x40, 0xFF) makes 64 bytes
  // that were read and are blank, which the listing treats differently from bytes not read.
  void Read(int32_t first, int32_t count, uint8_t value) {
    for (int32_t a = first; a < first + count; ++a) {
      g_code.readBack[a] = value;
      g_code.readMask[a] = 1;
    }
  }
  // The text the listing puts in place of undefined lines, with the address where the gap starts:
  // data that ends at 0x000F is followed by Gap(0x10).
  std::string Gap(int32_t a) {
    char text[80];
    std::snprintf(text, sizeof text,
                  "0x%4.4X:       -------------- g a p ---------------- \r\n\r\n", a);
    return text;
  }

  // Declared before useUi_, whose constructor takes it; members are destroyed in reverse order, so
  // the backend also outlives its scope.
  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend useUi_;
  yqd_test::RecordingProgram viewer_;
  std::string publicDir_;
  std::string oldShare_;
  bool hadShare_ = false;
};

TEST_F(ViewsTest, CodeViewListsLinesWithOneGapBetweenThem) {
  Define(g_code.image, 0x0000, 16, 0x11);
  Define(g_code.image, 0x0100, 16, 0x22);
  const std::string listing = Code_View_Listing(0);
  const std::string bank0 =
      "\r\n============== Code Memory - Bank 0 (0x00000 - 0x07FFF)===========\r\n\r\n";
  const uint8_t* all = g_code.image.defined;
  const std::string line0 = Mem_View_Line(0, all, g_code.image.data);
  // Data and mask advance by the same 0x100, since Mem_View_Line() reads both from the start of
  // the line it prints.
  const std::string line1 = Mem_View_Line(0x100, all + 0x100, g_code.image.data + 0x100);
  // rfind() with position 0 can match at the very start alone, so this is a prefix test. The
  // second gap, from 0x110, runs to the end of the device's flash.
  ASSERT_EQ(listing.rfind(bank0 + line0 + Gap(0x10) + line1 + Gap(0x110), 0), 0u) << listing;
  // The banks beyond the 32 KB of the device carry their headers only.
  EXPECT_NE(listing.find("Bank 7 (0x38000 - 0x3FFFF)"), std::string::npos);
  EXPECT_EQ(Count(listing, "g a p"), 2u);
  EXPECT_EQ(listing.find("Data out of the Flash"), std::string::npos);
}

TEST_F(ViewsTest, CodeViewNamesDataBeyondTheFlashOnce) {
  // With the flash ending at 0x7FFF, the data at 0x9000 and at 0x20010 both lie outside. The one
  // notice stands before the first of them and is not repeated for the second.
  Define(g_code.image, 0x0000, 4, 0x11);
  Define(g_code.image, 0x9000, 16, 0x41);
  Define(g_code.image, 0x20010, 1, 0x80);
  const std::string listing = Code_View_Listing(0);
  const std::string notice = "\r\n!!!!! Data out of the Flash Memory Space - Ignored !!!!!\r\n\r\n";
  EXPECT_EQ(Count(listing, notice), 1u);
  const size_t at = listing.find(notice);
  ASSERT_NE(at, std::string::npos);
  // Nine characters, up to the first digit of 0x41, are enough to show that the data line follows
  // the notice directly, with no gap text between.
  EXPECT_EQ(listing.compare(at + notice.size(), 9, "0x9000: 4"), 0);
  EXPECT_NE(listing.find("0x20010:80 .. .. .. .. .. .. ..   .. .. .. .. .. .. .. .. | ...."),
            std::string::npos);
  // A partly defined line shows "..".
  EXPECT_NE(listing.find("0x0000: 11 11 11 11 .. .."), std::string::npos);

  // The slave image is listed on its own: the main image still holds data at 0x9000, and none of
  // it may appear here.
  Define(g_code.slaveImage, 0x0200, 2, 0x5A);
  const std::string slave = Code_View_Listing(1);
  EXPECT_NE(slave.find("0x0200: 5A 5A .."), std::string::npos);
  EXPECT_EQ(slave.find("0x9000"), std::string::npos);
}

TEST_F(ViewsTest, FlashViewListsReadLinesBlankRunsAndTheInfoPage) {
  Read(0x0000, 0x40, 0xFF);   // four blank lines: one blank text
  Read(0x0040, 0x10, 0x12);   // a line right after them
  Read(0x0100, 0x10, 0x34);   // after lines not read: an empty line first
  g_infoMemory[0x10] = 0x77;  // the information page's second line
  const std::string listing = Flash_View_Listing();
  EXPECT_EQ(listing.find("Information Page"), std::string::npos);  // not read
  const std::string blank = "0x0000:       ------- b l a n k ----(all 0xFF)------- \r\n\r\n";
  EXPECT_EQ(Count(listing, "b l a n k"), 1u);
  // The start of the read mask serves for both lines: bytes 0x0000 to 0x000F were read, so the
  // sixteen entries used are all 1, as they are at 0x40 and 0x100.
  const uint8_t* all = g_code.readMask;
  const std::string line40 = Mem_View_Line(0x40, all, g_code.readBack + 0x40);
  const std::string line100 = Mem_View_Line(0x100, all, g_code.readBack + 0x100);
  EXPECT_NE(listing.find(blank + line40 + "\r\n" + line100), std::string::npos) << listing;
  EXPECT_EQ(listing.find("0x0050"), std::string::npos);

  // A device with an information page, read with the option on.
  for (int32_t i = 0; const DeviceRecord* r = Devtable_Record(i); ++i) {
    // Takes the first other device that has an information page. The assertion on g_infoSize after
    // the new selection stops the test if the table offers none, since the header checked below
    // would then not exist.
    if (r->infoSize > 0 && g_setup.SelectedProcessorIndex != i) {
      g_setup.SelectedProcessorIndex = i;
      break;
    }
  }
  Devtable_Select();
  ASSERT_GT(g_infoSize, 0);
  g_setup.InfoMemoryReadEn = 1;
  const std::string withInfo = Flash_View_Listing();
  char header[120];
  // The range in the header is capped at 2048 bytes: a page of that size ends at g_infoAddr +
  // 0x7FF.
  std::snprintf(header, sizeof header,
                "\r\n===== Information Page Memory (as XRAM) - (0x%4.4X - 0x%4.4X) ======\r\n\r\n",
                g_infoAddr, g_infoAddr + std::min(g_infoSize, 2048) - 1);
  ASSERT_EQ(withInfo.rfind(header, 0), 0u) << withInfo.substr(0, 200);
  char second[16];
  std::snprintf(second, sizeof second, "0x%4.4X: 77 FF", g_infoAddr + 0x10);
  EXPECT_NE(withInfo.find(second), std::string::npos);
}

TEST_F(ViewsTest, CompareWithTheFlashShowsOnlyCodeBytesThatDiffer) {
  EXPECT_NE(Compare_Flash_Listing().find("No differencies found."), std::string::npos);
  Define(g_code.image, 0x0200, 16, 0x55);
  Read(0x0200, 16, 0x55);
  // Changed after Read(), so the mask still says the byte was read. Of the sixteen code bytes just
  // this one differs, and the pair shows 55 from the code file above 54 from the flash.
  g_code.readBack[0x0203] = 0x54;
  g_code.readBack[0x0300] = 0x00;  // extra data in the flash is ignored
  const std::string listing = Compare_Flash_Listing();
  EXPECT_EQ(listing.find("No differencies"), std::string::npos);
  EXPECT_NE(
      listing.find(
          "0x0200: .. .. .. 55 .. .. .. ..   .. .. .. .. .. .. .. .. | ...U............\r\n"
          "0x0200: .. .. .. 54 .. .. .. ..   .. .. .. .. .. .. .. .. | ...T............\r\n\r\n"),
      std::string::npos)
      << listing;
  EXPECT_EQ(listing.find("0x0300"), std::string::npos);

  Define(g_code.image, 0x9000, 2, 0x66);  // beyond the flash: shown whole, after its notice
  const std::string outside = Compare_Flash_Listing();
  EXPECT_NE(outside.find("      :== Data from the Code File Only. ==\r\n"), std::string::npos);
  // Two bytes are defined, yet the bytes after them print as FF and not as "..", unlike in the
  // difference pairs above.
  EXPECT_NE(outside.find("0x9000: 66 66 FF FF"), std::string::npos);
}

TEST_F(ViewsTest, CompareTwoCodeFilesMarksEachSide) {
  Define(g_code.image, 0x1000, 4, 0x10);
  Define(g_code.writeImage, 0x1000, 4, 0x10);
  EXPECT_NE(Compare_Codes_Listing().find("No differencies found."), std::string::npos);
  Define(g_code.writeImage, 0x1005, 1, 0x99);  // only in the second file
  // Writes past Code_Image_Put(), so the address is added to the held set by hand. The byte counts
  // as defined already, from the Define() of 0x1000 to 0x1003.
  g_code.writeImage.data[0x1001] = 0x11;       // different in both
  g_code.writeImage.held.Add(0x1001);
  const std::string listing = Compare_Codes_Listing();
  EXPECT_NE(
      listing.find(
          "0x1000: .. 10 .. .. .. .. .. ..   .. .. .. .. .. .. .. .. | ................\r\n"
          "0x1000: .. 11 .. .. .. 99 .. ..   .. .. .. .. .. .. .. .. | ................\r\n\r\n"),
      std::string::npos)
      << listing;

  // Exit clears the write image that held the second file.
  ui_.OnModal(CompareCodesViewDlg::kDialogId, [](Dialog& d) {
    EXPECT_EQ(d.Caption(), "Two Code Data Files Comparation Result");
    EXPECT_NE(d.Text(CompareCodesViewDlg::kText).find("0x1000: .. 11"), std::string::npos);
    d.UserClick(CompareCodesViewDlg::kExit);
  });
  // Runs the dialog until the handler registered above clicks Exit, so the handler has to be in
  // place before this call.
  Compare_Two_Code_Files_View();
  EXPECT_EQ(std::count(g_code.writeImage.defined, g_code.writeImage.defined + kImageSize, 1), 0);
}

TEST_F(ViewsTest, CopyWritesTheReadMemoryExactlyWhereTheUserChose) {
  Read(0x0000, 0x20, 0xA5);
  Read(0x4000, 0x08, 0x3C);
  const std::string chosen = viewer_.folder() + "/copies/board 7.txt";
  fs::create_directories(viewer_.folder() + "/copies");
  g_app.codeFileName = "/firmware/app.hex";
  ui_.AnswerFileDialog(chosen);
  ui_.OnModal(TargetMemViewDlg::kDialogId, [](Dialog& d) {
    EXPECT_TRUE(d.IsEnabled(TargetMemViewDlg::kCopy));
    EXPECT_TRUE(d.UserClick(TargetMemViewDlg::kCopy));
    // Copy closes the dialog by itself, which is why this handler has no click on Exit.
    EXPECT_FALSE(d.IsOpen());
  });
  // A leftover value makes sure that the path checked afterwards was set by this run.
  g_copyFilePath = "stale";
  Flash_View(true);
  ASSERT_EQ(ui_.FileDialogs().size(), 1u);
  const platform::ui::FileDialogRequest request = ui_.FileDialogs()[0].request;
  EXPECT_TRUE(request.save);
  EXPECT_EQ(request.filter, "Texas Instruments format (*.txt)|*.txt||");
  EXPECT_EQ(request.defaultExtension, "txt");
  EXPECT_EQ(request.start, "/firmware/app.hex");
  EXPECT_EQ(g_copyFilePath, chosen);
  EXPECT_EQ(g_copyFileTitle, "board 7.txt");
  EXPECT_EQ(ReadFile(chosen),
            Code_Image_File_Text(kCodeFileTiTxt, g_code.readBack, g_code.readMask));
  EXPECT_TRUE(fs::is_empty(publicDir_));  // nothing went to the public folder

  // Opened from the menu: no Copy, and the kept path is emptied.
  ui_.OnModal(TargetMemViewDlg::kDialogId, [](Dialog& d) {
    EXPECT_FALSE(d.IsEnabled(TargetMemViewDlg::kCopy));
    d.UserClick(TargetMemViewDlg::kExit);
  });
  Flash_View();
  EXPECT_EQ(g_copyFilePath, "");
  EXPECT_TRUE(ui_.ScriptProblems().empty());
}

TEST_F(ViewsTest, CopyToARelativeNameStaysBesideTheWorkingFolder) {
  Read(0x0010, 0x10, 0x42);
  const fs::path before = fs::current_path();
  fs::create_directories(viewer_.folder() + "/work/out");
  fs::create_directories(publicDir_ + "/out");  // a copy there would succeed
  // The working folder belongs to the whole process. It is put back right after the view closes,
  // before the checks, which use absolute paths.
  fs::current_path(viewer_.folder() + "/work");
  ui_.AnswerFileDialog("out/copy.txt");
  ui_.OnModal(TargetMemViewDlg::kDialogId,
              [](Dialog& d) { EXPECT_TRUE(d.UserClick(TargetMemViewDlg::kCopy)); });
  Flash_View(true);
  fs::current_path(before);
  EXPECT_EQ(ReadFile(viewer_.folder() + "/work/out/copy.txt"),
            Code_Image_File_Text(kCodeFileTiTxt, g_code.readBack, g_code.readMask));
  EXPECT_TRUE(fs::is_empty(publicDir_ + "/out"));
}

TEST_F(ViewsTest, NotepadAndExportButtonsWriteIntoThePublicFolder) {
  Define(g_code.image, 0x0010, 3, 0x42);
  std::string listing;
  ui_.OnModal(MemoryViewDlg::kDialogId, [&](Dialog& d) {
    EXPECT_EQ(d.Caption(), "File Code Data");
    listing = d.Text(MemoryViewDlg::kText);
    EXPECT_EQ(d.Text(MemViewDialog::kHeader), kMemViewHeader);
    // Notepad leaves the dialog open, so Exit must be clicked as well or the modal would not end.
    // The listing is taken before that, while the dialog still holds its text.
    d.UserClick(MemoryViewDlg::kNotepad);
    d.UserClick(MemoryViewDlg::kExit);
  });
  Code_View(0);
  EXPECT_EQ(listing, Code_View_Listing(0));
  EXPECT_EQ(ReadFile(publicDir_ + "/MemView.txt"), listing);
  EXPECT_EQ(viewer_.Arguments(), std::vector<std::string>{publicDir_ + "/MemView.txt"});

  ui_.OnModal(MemoryViewDlg::kDialogId, [&](Dialog& d) {
    d.UserClick(MemoryViewDlg::kConvert);
    d.UserClick(MemoryViewDlg::kExit);
  });
  Code_View(0);
  // The recorded arguments are those of the latest start of the viewer: the MemView.txt of the
  // first dialog is no longer among them.
  EXPECT_EQ(viewer_.Arguments(), std::vector<std::string>{publicDir_ + "/code_mem.txt"});
  EXPECT_EQ(ReadFile(publicDir_ + "/code_mem.txt"),
            Code_Image_File_Text(kCodeFileTiTxt, g_code.image.data, g_code.image.defined));
}

TEST_F(ViewsTest, SaveCodeAsWritesTheFormatOfTheExtension) {
  Define(g_code.image, 0x0000, 40, 0x5A);
  const std::string path = viewer_.folder() + "/saved.hex";
  ui_.AnswerFileDialog(path);
  EXPECT_EQ(Code_Save_As_Dialog(), path);
  EXPECT_EQ(ReadFile(path), Code_Main_File_Text(kCodeFileIntelHex));
  // An empty answer is the user's Cancel: the function returns an empty string. The request of
  // this second dialog still starts from the file saved by the first.
  ui_.AnswerFileDialog(std::nullopt);
  EXPECT_EQ(Code_Save_As_Dialog(), "");
  ASSERT_EQ(ui_.FileDialogs().size(), 2u);
  EXPECT_EQ(ui_.FileDialogs()[1].request.start, path);  // the name chosen last

  Read(0x0000, 0x10, 0x66);
  // The extension picks the format here too: ".s19" gives S-records, as ".hex" gave Intel HEX
  // above.
  const std::string memory = viewer_.folder() + "/memory.s19";
  ui_.AnswerFileDialog(memory);
  Memory_Save_As_Dialog();
  EXPECT_EQ(ReadFile(memory), Code_Memory_File_Text(kCodeFileSrec, g_code.readBack));
}

}  // namespace
}  // namespace programmer
