// The four serialization dialogs driven headless: the setup dialog's rules
// and checks, the used-list report with its counts, deletion and report
// file, the serial number editor (also opened from a worker thread) and the
// pending-list view.
#include "programmer/dialogs/serial_dialogs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/code/code_image.h"
#include "engine/target/target_state.h"
#include "engine/util/files.h"
#include "platform/ui/headless.h"
#include "programmer/tests/serial_test_support.h"

namespace programmer {
namespace {

namespace ui = platform::ui;
namespace ids = serial_ids;

// Each test registers a script for a dialog number with OnModal (190 setup, 216 report, 231
// editor, 233 list view) and then calls the function that opens that dialog. The script runs while
// the dialog is up, clicking, typing and checking. What the dialog leaves in g_setup,
// Current_Serial() and the files in folder_ is checked after the call returns. Those settings are
// globals shared by the tests, so SetUp and TearDown bracket each test with known values. Scripts
// and message box answers have to be queued before the step that needs them.
class SerialDialogsTest : public SerialTest {
 protected:
  void SetUp() override {
    SerialTest::SetUp();
    // The dialogs' text reports are looked for in this folder later on (SN_list.txt,
    // IEEESNList.txt), so pointing the variable at the test folder keeps them out of the real
    // public share.
    setenv("XDG_PUBLICSHARE_DIR", folder_.c_str(), 1);
    // `true` is a command that exits at once with success, so a viewer is set without a window
    // being opened.
    g_textViewer = "true";
  }
  void TearDown() override {
    unsetenv("XDG_PUBLICSHARE_DIR");
    g_textViewer.clear();
    // The editor's fields live in the global serial state and not in the fixture. A conflict or an
    // edited value left here would still be set when the next test starts.
    Current_Serial().snConflict = 0;
    Current_Serial().ieeeConflict = 0;
    Current_Serial().editText.clear();
    Current_Serial().editIeee = 0;
    SerialTest::TearDown();
  }
  // Runs the setup dialog with `drive` and returns its result.
  void RunSetup(const std::function<void(ui::Dialog&)>& drive) {
    ui_.OnModal(190, [&](ui::Dialog& d) {
      drive(d);
      // A refused OK leaves the dialog open. Cancelling it here lets the modal call return and
      // writes nothing to g_setup, so a test may end its script in either state.
      if (d.IsOpen()) ui_.Click(d, ids::kCancel);
    });
    Serialization_Setup_Dialog();
  }
  // Declared before use_, which is built on it: members are destroyed in reverse order, so the
  // backend outlives the scope that refers to it.
  ui::HeadlessBackend ui_;
  ui::ScopedBackend use_{ui_};
};

// ---------------------------------------------------------------- SerialDlg

TEST_F(SerialDialogsTest, SetupShowsTheUsedSizeTheEncoderWrites) {
  g_setup.SNDispFormatIndex = kSnCustom;
  // Twelve characters in the default memory form are hex digits, two to a byte, which gives the
  // used size of 6 below. In Ascii each character takes a byte and the size becomes 12.
  g_setup.Custom_SN_size = 12;
  RunSetup([&](ui::Dialog& d) {
    auto& dlg = static_cast<SerialDlg&>(d);
    EXPECT_TRUE(d.IsChecked(ids::kDisplayFormat[kSnCustom]));
    EXPECT_EQ(d.Text(ids::kUsedSize), "Used size: 6");
    EXPECT_EQ(d.Text(ids::kCustomLimit), "(4..256)");
    EXPECT_FALSE(d.IsEnabled(ids::kMemoryFormat[kMemBcd]));
    EXPECT_FALSE(d.IsEnabled(ids::kStartingSn));
    ui_.Click(d, ids::kMemoryFormat[kMemAscii]);
    EXPECT_EQ(d.Text(ids::kUsedSize), "Used size: 12");
    ui_.Click(d, ids::kDisplayFormat[kSnDate]);
    EXPECT_EQ(dlg.UsedSize(), 10);  // the ten characters the encoder writes
    EXPECT_FALSE(d.IsEnabled(ids::kCustomSize));
    EXPECT_FALSE(d.IsEnabled(ids::kMemoryFormat[kMemHexMsbFirst]));
    // BCD is picked while the date format still allows it. The change to kSnPlain then has to move
    // the choice to kMemHexMswFirst, or a form that the format can not hold would stay checked.
    ui_.Click(d, ids::kMemoryFormat[kMemBcd]);
    ui_.Click(d, ids::kDisplayFormat[kSnPlain]);  // kept in binary only
    EXPECT_TRUE(d.IsChecked(ids::kMemoryFormat[kMemHexMswFirst]));
    EXPECT_FALSE(d.IsEnabled(ids::kMemoryFormat[kMemBcd]));
    EXPECT_FALSE(d.IsEnabled(ids::kMemoryFormat[kMemAscii]));
    EXPECT_TRUE(d.IsEnabled(ids::kMemoryFormat[kMemHexMsbFirst]));
  });
  EXPECT_EQ(g_setup.SNDispFormatIndex, kSnCustom);  // cancelled: nothing changed
  EXPECT_EQ(g_setup.SNMemFormatIndex, 0);
}

TEST_F(SerialDialogsTest, TheBarcodeReaderLeavesOnlyCustom) {
  RunSetup([&](ui::Dialog& d) {
    EXPECT_FALSE(d.IsEnabled(ids::kBarcodeAutoStart));
    ui_.Click(d, ids::kBarcodeEnable);
    // The comparison covers both directions in one line: the custom format must stay enabled and
    // the other seven must be grey. The index is printed on failure to tell which button was
    // wrong.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d.IsEnabled(ids::kDisplayFormat[i]), i == kSnCustom) << i;
    EXPECT_TRUE(d.IsEnabled(ids::kBarcodeAutoStart));
    EXPECT_TRUE(d.IsEnabled(ids::kTerminatorList));
    ui_.Click(d, ids::kSerialEnable);  // serialization off: the model goes off too
    EXPECT_FALSE(d.IsEnabled(ids::kBarcodeEnable));
    EXPECT_FALSE(d.IsEnabled(ids::kModelEnable));
    EXPECT_FALSE(d.IsEnabled(ids::kDisplayFormat[kSnCustom]));
  });
}

TEST_F(SerialDialogsTest, SerializationOffGreysEveryRadioButtonOfItsGroups) {
  // These formats allow different memory forms: the date format greys kMemHexMsbFirst, the plain
  // one greys BCD and Ascii, the custom one greys BCD. Switching serialization off has to win over
  // each of these rules.
  for (int format : {kSnDate, kSnPlain, kSnCustom}) {
    g_setup.SNDispFormatIndex = format;
    // The first click in the script is a toggle, so it means "off" only if the pass starts with
    // serialization on.
    g_setup.SerializationEnable = 1;
    RunSetup([&](ui::Dialog& d) {
      ui_.Click(d, ids::kSerialEnable);
      for (int i = 0; i < 8; ++i) EXPECT_FALSE(d.IsEnabled(ids::kDisplayFormat[i])) << i;
      for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(d.IsEnabled(ids::kMemoryFormat[i])) << format << " form " << i;
      }
      ui_.Click(d, ids::kSerialEnable);
      // After the second click the format's own rules apply again; kMemHexLsbFirst is a form that
      // all three formats permit.
      EXPECT_TRUE(d.IsEnabled(ids::kMemoryFormat[kMemHexLsbFirst])) << format;
    });
  }
}

// One row of the table below: name labels a failure, edit makes the change in the open dialog, and
// refusal is the text expected in the message box that OK brings up.
struct CheckCase {
  const char* name;
  std::function<void(ui::HeadlessBackend&, ui::Dialog&)> edit;
  const char* refusal;  // nullptr: accepted
};

// Each check with the value just inside and just outside its limit.
TEST_F(SerialDialogsTest, OkRefusesWhatDoesNotFitAndKeepsTheDialogOpen) {
  // The rows come in pairs around a limit where they can. The number takes four bytes here:
  // started at 0x3FFFC it ends exactly at 0x40000, the end of memory, and started at 0x3FFFD it
  // would run one byte past it.
  const std::vector<CheckCase> cases = {
      {"SN up to the last byte", [](auto& u, auto& d) { u.Type(d, ids::kSnStart, "0x3FFFC"); },
       nullptr},
      {"SN one byte higher", [](auto& u, auto& d) { u.Type(d, ids::kSnStart, "0x3FFFD"); },
       "'SN Start Address in Memory'\r\n\r\n"
       "must be lower than ( 0x1FFF8 minus the number of bytes used by SN )).\r\n\r\n"
       "Please correct the address."},
      {"no record file", [](auto& u, auto& d) { u.Type(d, ids::kUsedListFile, ""); },
       "'SN File has not been specified."},
      {"custom size 3",
       [](auto& u, auto& d) {
         // The format comes first because the size field belongs to the custom format; it is
         // greyed under the date format, for instance.
         u.Click(d, ids::kDisplayFormat[kSnCustom]);
         u.Type(d, ids::kCustomSize, "3");
       },
       "Custom SN size must be number between 4 and 256"},
      {"model overlaps the SN",
       [](auto& u, auto& d) {
         u.Click(d, ids::kModelEnable);
         u.Type(d, ids::kModelStart, "0x100");
         u.Type(d, ids::kModelSize, "32");
         // The model text covers 0x100 to 0x11F (0x100 + 32 = 0x120), so a number starting at
         // 0x11C lands on its last four bytes.
         u.Type(d, ids::kSnStart, "0x11C");
       },
       "SN address space location is overlaping"},
      {"model next to the SN",
       [](auto& u, auto& d) {
         u.Click(d, ids::kModelEnable);
         u.Type(d, ids::kModelStart, "0x100");
         u.Type(d, ids::kModelSize, "32");
         // 0x120 is the first byte after the model text. Touching areas are accepted, only shared
         // bytes are refused.
         u.Type(d, ids::kSnStart, "0x120");
       },
       nullptr},
      {"model of 33 bytes",
       [](auto& u, auto& d) {
         u.Click(d, ids::kModelEnable);
         u.Type(d, ids::kModelSize, "33");
       },
       "'Text size in Bytes' must be between 1 and 32."},
      {"IEEE increment 0",
       [](auto& u, auto& d) {
         // With option 5 the next address is the largest used one plus the increment, so an
         // increment of zero would hand out the same address again.
         u.Select(d, ids::kIeeeOptionList, 5);
         u.Type(d, ids::kIeeeIncrement, "00 00 00 00 00 00 00 00");
       },
       "IEEE Address increment can not be zero."},
      {"IEEE location 0x3FFF9",
       [](auto& u, auto& d) {
         u.Click(d, ids::kIeeeDefinedLocation);
         // An address is eight bytes long, and 0x3FFF9 + 8 is one past 0x40000. The value is odd
         // as well, so the expected text also pins the order: the range is reported ahead of the
         // evenness. The last row, 0x3FFF8, is the highest start that fits.
         u.Type(d, ids::kIeeeLocation, "0x3FFF9");
       },
       "IEEE Address location out of flash memory space."},
      {"IEEE location 0x1001",
       [](auto& u, auto& d) {
         u.Click(d, ids::kIeeeDefinedLocation);
         // Well inside the memory, so that nothing but the odd start can cause the refusal.
         u.Type(d, ids::kIeeeLocation, "0x1001");
       },
       "IEEE Address location must be EVEN."},
      {"IEEE location 0x3FFF8",
       [](auto& u, auto& d) {
         u.Click(d, ids::kIeeeDefinedLocation);
         u.Type(d, ids::kIeeeLocation, "0x3FFF8");
       },
       nullptr},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    // An accepted row has written its values into g_setup, so each row starts again from the
    // defaults and the three values set below.
    Setup_Reset_Defaults();
    g_setup.SerializationEnable = 1;
    g_setup.SNStartAddress = 0x800;
    g_ieeeSnFileName = folder_ + "/used.sn";
    // Queued before the dialog runs, because the box comes up inside the click on OK and needs its
    // answer there.
    if (c.refusal != nullptr) ui_.AnswerMessageBox(ui::IDOK, c.refusal);
    bool stayedOpen = false;
    RunSetup([&](ui::Dialog& d) {
      c.edit(ui_, d);
      ui_.Click(d, ids::kOkExit);
      // Has to be read inside the script: RunSetup cancels a dialog that is still open, so
      // afterwards both outcomes would look closed.
      stayedOpen = d.IsOpen();
    });
    EXPECT_EQ(stayedOpen, c.refusal != nullptr);
    // No answer left over means that the expected refusal did come up; a check that quietly
    // stopped refusing would leave its answer in the queue.
    EXPECT_EQ(ui_.PendingAnswers(), 0u);
    EXPECT_TRUE(ui_.ScriptProblems().empty());
    if (c.refusal != nullptr) {
      EXPECT_EQ(g_setup.SNStartAddress, 0x800);  // nothing written back
    }
  }
}

TEST_F(SerialDialogsTest, OkWritesTheCopyBackAndEnterDoesNotClose) {
  // Planted values. The checks at the end expect both to be 0, which shows that OK drops the
  // running count and the next address belonging to the old setup.
  Current_Serial().count = 77;
  Current_Serial().nextIeee = 0x55;
  RunSetup([&](ui::Dialog& d) {
    ui_.Click(d, ids::kDisplayFormat[kSnYearDay]);
    ui_.Click(d, ids::kMemoryFormat[kMemBcd]);
    ui_.Type(d, ids::kSnStart, "0x1F00");
    ui_.Type(d, ids::kStartingSn, "25");
    ui_.Type(d, ids::kSnIncrement, "2");
    ui_.Click(d, ids::kModelEnable);
    ui_.Select(d, ids::kModelTypeList, 0);
    // Typed as plain text (type 0), five characters make five bytes. Switching to type 1 then
    // shows the same bytes as hex, three characters each, hence the 15 characters compared below.
    ui_.Type(d, ids::kModelText, "Rev B");
    EXPECT_EQ(d.Text(ids::kModelByteCount), " 5 bytes");
    ui_.Select(d, ids::kModelTypeList, 1);
    EXPECT_EQ(d.Text(ids::kModelText).substr(0, 15), "52 65 76 20 42 ");
    ui_.Select(d, ids::kIeeeOptionList, 5);
    ui_.Type(d, ids::kIeeeStart, "00 12 4B 00 00 00 10 00");
    EXPECT_FALSE(d.IsEnabled(ids::kTerminatorList));
    // The terminator list is grey until the reader is enabled, so this click must precede the
    // selection.
    ui_.Click(d, ids::kBarcodeEnable);
    ui_.Select(d, ids::kTerminatorList, 5);
    // Enter must not act as OK here; only the click on kOkExit below may write the copy back.
    ui_.Key(d, {ui::VK_RETURN, 0});
    EXPECT_TRUE(d.IsOpen());
    ui_.Click(d, ids::kOkExit);
    EXPECT_FALSE(d.IsOpen());
  });
  // Enabling the reader greyed this format's button but did not change the choice made earlier, so
  // kSnYearDay is what gets stored.
  EXPECT_EQ(g_setup.SNDispFormatIndex, kSnYearDay);
  EXPECT_EQ(g_setup.SNMemFormatIndex, kMemBcd);
  EXPECT_EQ(g_setup.SNStartAddress, 0x1F00);
  EXPECT_EQ(g_setup.Starting_SN, 25);
  EXPECT_EQ(g_setup.SN_increment, 2);
  EXPECT_EQ(g_setup.ModelTextEnable, 1);
  EXPECT_EQ(g_setup.ModelDataType, 1);
  // The text was last shown as hex, yet the stored bytes still read as "Rev B"; the conversion
  // stops at the zero bytes that follow it.
  EXPECT_EQ(Model_Bytes_To_Text(false, 32, g_code.modelBytes), "Rev B");
  EXPECT_EQ(g_setup.IEEEAddressOption, 5);
  EXPECT_EQ(g_setup.Starting_IEEE_Address, 0x00124B0000001000ull);
  EXPECT_EQ(g_setup.PostAmbleIndex, 5);
  EXPECT_EQ(g_setup.BarCodeReaderEnable, 1);
  EXPECT_EQ(Current_Serial().count, 0u);
  EXPECT_EQ(Current_Serial().nextIeee, 0u);
}

TEST_F(SerialDialogsTest, BrowseTakesTheChosenRecordFile) {
  ui_.AnswerFileDialog(folder_ + "/other.sn");
  RunSetup([&](ui::Dialog& d) {
    ui_.Click(d, ids::kBrowse);
    EXPECT_EQ(d.Text(ids::kUsedListFile), folder_ + "/other.sn");
    ui_.Click(d, ids::kOkExit);
  });
  EXPECT_EQ(g_ieeeSnFileName, folder_ + "/other.sn");
  const auto dialogs = ui_.FileDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].request.filter, "Serial number (*.sn)|*.sn|Any (*.*)|*.*||");
  // The file dialog opens at the record file in use at that moment, not at the one chosen in it.
  EXPECT_EQ(dialogs[0].request.start, folder_ + "/used.sn");
}

// ---------------------------------------------------------------- SerStatDlg

constexpr const char* kFiveLines =
    "00124B0000000001 \tF3 \t00001 \t.. \t( Thu, Dec 17,2026, 14:20 ) \tapp.hex \tmodel a\r\n"
    "00124B0000000009 \tF3 \t00002 \tnu \t( Thu, Dec 17,2026, 14:21 ) \t\"my app.hex\"\r\n"
    "00124B0000000003 \tF3 \t00007 \tmo \t( Thu, Dec 17,2026, 14:22 ) \tapp.hex\r\n"
    "\r\n"
    "00124B0000000004 \tF3 \t00004 \tu. \t( Fri, Dec 18,2026, 09:00 ) \tapp.hex\r\n"
    "00124B0000000005 \tF3 \t00005 \t( Fri, Dec 18,2026, 09:01 ) \tapp.hex\r\n";

TEST_F(SerialDialogsTest, ReportCountsTheStatusesAndFindsTheHighestValues) {
  Write_File(g_ieeeSnFileName, kFiveLines);
  g_setup.SNDispFormatIndex = kSnCount;
  ui_.OnModal(216, [&](ui::Dialog& d) {
    auto& dlg = static_cast<SerStatDlg&>(d);
    // The list has six lines ending in CR LF, but the blank one is not an entry and gets no
    // number.
    EXPECT_EQ(dlg.LineCount(), 5);
    EXPECT_EQ(d.Text(ids::kReportFile), g_ieeeSnFileName);
    // "nu": a kept SN and an IEEE address entered by hand and overwritten.
    EXPECT_EQ(d.Text(ids::kCountSnNew), "     2");
    EXPECT_EQ(d.Text(ids::kCountSnKept), "     1");
    EXPECT_EQ(d.Text(ids::kCountSnOverwritten), "     1");
    EXPECT_EQ(d.Text(ids::kCountSnManual), "     0");
    // The first status character belongs to the IEEE address and the second to the serial number.
    // "nu" and "mo" make two manual addresses, "n" also counts as overwritten, "u." is the kept
    // one and ".." the new one. The fifth entry has no status and adds to none of the counts.
    EXPECT_EQ(d.Text(ids::kCountIeeeNew), "     1");
    EXPECT_EQ(d.Text(ids::kCountIeeeManual), "     2");
    EXPECT_EQ(d.Text(ids::kCountIeeeOverwritten), "     1");
    EXPECT_EQ(d.Text(ids::kCountIeeeKept), "     1");
    EXPECT_EQ(d.Text(ids::kTopIeeeNumber), "Line #     2");
    EXPECT_EQ(d.Text(ids::kTopSnNumber), "Line #     3");
    EXPECT_NE(d.Text(ids::kTopSnLine).find("00007"), std::string::npos);
    EXPECT_EQ(dlg.SelectedLine(), 5);
    EXPECT_EQ(d.Text(ids::kSelectedNumber), "    5");
    ui_.Click(d, ids::kUp);
    ui_.Click(d, ids::kUp);
    EXPECT_EQ(d.Text(ids::kSelectedNumber), "    3");
    EXPECT_NE(d.Text(ids::kReportText).find(">0003"), std::string::npos);
    EXPECT_EQ(d.Text(ids::kReportText).find(">0005"), std::string::npos);
    EXPECT_EQ(d.Text(ids::kSelectedLine).substr(0, 8), "   >0003");
    ui_.Click(d, ids::kSnKept);  // the filter boxes change the setting at once
    // 15 has all four filter bits set and 4 is the bit for kept numbers, which leaves 11.
    EXPECT_EQ(g_setup.SNInfoMode, 15 & ~4);
    ui_.Click(d, ids::kExit);
  });
  Serialization_Report_Dialog();
  EXPECT_EQ(Report_Used_Entries(), "");
}

// "----" takes the line that the view shows eleventh; Delete beside the
// highest IEEE address takes that line; an unreadable list shows nothing.
TEST_F(SerialDialogsTest, ReportSelectsAtTheViewAndDeletesTheHighestAddress) {
  std::string many;
  for (int i = 1; i <= 30; ++i) {
    char line[80];
    std::snprintf(line, sizeof line, "00124B00000000%02X \tF3 \t%05d \t..\r\n", i == 7 ? 0xF0 : i, i);
    many += line;
  }
  Write_File(g_ieeeSnFileName, many);
  g_setup.SNDispFormatIndex = kSnCount;
  ui_.AnswerMessageBox(ui::IDOK, "Are you sure?");
  ui_.OnModal(216, [&](ui::Dialog& d) {
    auto& dlg = static_cast<SerStatDlg&>(d);
    EXPECT_EQ(d.FirstVisibleLine(ids::kReportText), 30 - 11);
    ui_.Click(d, ids::kAtView);
    EXPECT_EQ(dlg.SelectedLine(), 30);
    d.ScrollToLine(ids::kReportText, 2);
    ui_.Click(d, ids::kAtView);
    EXPECT_EQ(dlg.SelectedLine(), 13);
    EXPECT_EQ(d.Text(ids::kTopIeeeNumber), "Line #     7");
    ui_.Click(d, ids::kDeleteTopIeee);
    EXPECT_EQ(dlg.LineCount(), 29);
    EXPECT_EQ(d.Text(ids::kTopIeeeNumber), "Line #    29");
    ui_.Click(d, ids::kExit);
  });
  Serialization_Report_Dialog();
  EXPECT_EQ(Read_File(g_ieeeSnFileName).find("00124B00000000F0"), std::string::npos);

  g_ieeeSnFileName = folder_ + "/missing.sn";
  ui_.OnModal(216, [&](ui::Dialog& d) {
    EXPECT_EQ(static_cast<SerStatDlg&>(d).LineCount(), 0);
    EXPECT_EQ(d.Text(ids::kCountSnNew), "     0");
    ui_.Click(d, ids::kDeleteSelected);  // nothing to delete, nothing asked
    ui_.Click(d, ids::kExit);
  });
  Serialization_Report_Dialog();
  // The single answer was used by the deletion above; the empty list has neither used one nor
  // asked for one.
  EXPECT_EQ(ui_.PendingAnswers(), 0u);
  EXPECT_TRUE(ui_.ScriptProblems().empty());
}

TEST_F(SerialDialogsTest, DeletingALineKeepsTheOthersByteForByteAndABackup) {
  Write_File(g_ieeeSnFileName, kFiveLines);
  g_setup.SNDispFormatIndex = kSnCount;
  ui_.AnswerMessageBox(ui::IDOK, "Are you sure?");
  ui_.OnModal(216, [&](ui::Dialog& d) {
    ui_.Click(d, ids::kUp);
    ui_.Click(d, ids::kUp);
    ui_.Click(d, ids::kDeleteSelected);
    EXPECT_EQ(static_cast<SerStatDlg&>(d).LineCount(), 4);
    ui_.Click(d, ids::kExit);
  });
  Serialization_Report_Dialog();
  // The backup holds the list as it was before the deletion, blank line included.
  EXPECT_EQ(Read_File(g_ieeeSnFileName + "~"), kFiveLines);
  std::string expected = kFiveLines;
  const size_t third = expected.find("00124B0000000003");
  // Erases up to and including the line's own CR LF; the 2 is the length of that ending.
  expected.erase(third, expected.find("\r\n", third) + 2 - third);
  expected.erase(expected.find("\r\n\r\n") + 2, 2);  // lines without a token go
  EXPECT_EQ(Read_File(g_ieeeSnFileName), expected);

  // No backup, no deletion.
  std::filesystem::remove(g_ieeeSnFileName + "~");
  // A directory under the backup's name makes writing the backup fail. The earlier backup file has
  // to be removed first, or the directory could not be created.
  std::filesystem::create_directory(g_ieeeSnFileName + "~");
  std::string why;
  // Returns 0 with a reason, and the list must keep its content: the backup comes before the
  // change.
  EXPECT_EQ(Used_List_Delete_Line(g_ieeeSnFileName, 1, &why), 0);
  EXPECT_NE(why.find("backup"), std::string::npos);
  EXPECT_EQ(Read_File(g_ieeeSnFileName), expected);
}

TEST_F(SerialDialogsTest, NotePadWritesTheFilteredReport) {
  Write_File(g_ieeeSnFileName, kFiveLines);
  g_setup.SNDispFormatIndex = kSnCount;
  g_setup.SNInfoMode = 4 | 8;  // kept and overwritten serial numbers
  g_setup.IEEEInfoMode = 4;    // kept IEEE addresses
  ui_.OnModal(216, [&](ui::Dialog& d) {
    // Enter does not close this dialog; the report file is there to be read once Exit has ended
    // it.
    ui_.Key(d, {ui::VK_RETURN, 0});
    EXPECT_TRUE(d.IsOpen());
    ui_.Click(d, ids::kExit);
  });
  Serialization_Report_Dialog();
  // Eleven spaces before the five digits fill a column of sixteen characters.
  const std::string sn = "\t " + std::string(11, ' ');
  EXPECT_EQ(Read_File(folder_ + "/SN_list.txt"),
            "00124B0000000009\t Man_OverWr \t Unmodified " + sn + "00002\t \t "
            "Thu, Dec 17,2026, 14:21\t my app.hex\r\n"
            "00124B0000000003\t Manual     \t Overwritten" + sn + "00007\t \t "
            "Thu, Dec 17,2026, 14:22\t app.hex\r\n"
            "00124B0000000004\t Unmodified \t ....       " + sn + "00004\t \t "
            "Fri, Dec 18,2026, 09:00\t app.hex\r\n");
  const std::string all = Sn_List_Report(kFiveLines, 1, 0);
  EXPECT_EQ(all.substr(0, all.find("Thu")),
            "00124B0000000001\t ....       \t ....       " + sn + "00001\t model a\t ");
  // The fifth entry has no status field, so its date stands one field earlier than in the others.
  // The date and file name must still be found.
  EXPECT_NE(all.find("00005\t \t Fri, Dec 18,2026, 09:01\t app.hex"), std::string::npos);
}

// ---------------------------------------------------------------- SnEditDlg

TEST_F(SerialDialogsTest, TheEditorAppliesTheChosenValues) {
  g_setup.SNDispFormatIndex = kSnCount;
  g_setup.SNMemFormatIndex = kMemBcd;
  g_setup.IEEEAddressOption = 5;
  // The used list holds both values the chip carries, number 0042 and address 0x33. That makes
  // 0042 "used" as an edited number, while the edited address 0x34 is not on the list and is "OK".
  Write_File(g_ieeeSnFileName, "0000000000000033 \tF3 \t0042 \t..\r\n");
  Current_Serial().count = 43;
  Current_Serial().readText = "0042";
  Current_Serial().editText = "0042";
  g_targetIeeeAddress = 0x33;
  Current_Serial().nextIeee = 0x34;
  Current_Serial().editIeee = 0x34;
  Current_Serial().snConflict = 1;
  // Source 2 checks the "new" button and 3 the "edited" one; for the address, 1 is the target's
  // own. The checks on the radio buttons below follow from these values.
  Current_Serial().snSource = 2;
  Current_Serial().ieeeSource = 1;
  Current_Serial().snStatus = 8;
  ui_.OnModal(231, [&](ui::Dialog& d) {
    EXPECT_EQ(d.Text(ids::kTargetSn), "0042");
    EXPECT_EQ(d.Text(ids::kNewSn), "0043");
    EXPECT_EQ(d.Text(ids::kTargetIeee), "00 00 00 00 00 00 00 33 ");
    EXPECT_TRUE(d.IsChecked(ids::kSnNewRadio));
    EXPECT_TRUE(d.IsChecked(ids::kIeeeTargetRadio));
    EXPECT_EQ(d.Text(ids::kSnVerdict), "used");
    EXPECT_EQ(d.Text(ids::kIeeeVerdict), "OK");
    ui_.Type(d, ids::kEditedSn, "0050");
    // The verdict is brought up to date with the typed text by this click: 0050 is not on the used
    // list, so "used" turns into "OK".
    ui_.Click(d, ids::kVerify);
    EXPECT_EQ(d.Text(ids::kSnVerdict), "OK");
    ui_.Click(d, ids::kSnEditedRadio);
    // The choice is stored by the click on the button itself, before OK is pressed.
    EXPECT_EQ(Current_Serial().snSource, 3);
    ui_.Key(d, {ui::VK_RETURN, 0});
    EXPECT_TRUE(d.IsOpen());
    ui_.Click(d, ids::kEditOk);
  });
  EXPECT_EQ(Open_Sn_Editor(), 0);
  EXPECT_EQ(Current_Serial().editText, "0050");
  // Entered by hand over the chip's own number: 'n' in the used list.
  EXPECT_EQ(Current_Serial().snStatus, 10);
  EXPECT_EQ(Current_Serial().ieeeStatus, 4);
  // The address set beforehand was 0x34; the choice of the target's address replaces it with the
  // chip's 0x33, and status 4 marks it as kept.
  EXPECT_EQ(Current_Serial().editIeee, 0x33u);

  // Open_Sn_Editor returns 0 after OK and 1 after Cancel.
  ui_.OnModal(231, [&](ui::Dialog& d) { ui_.Click(d, ids::kEditCancel); });
  EXPECT_EQ(Open_Sn_Editor(), 1);
}

// The worker opens the editor through the dialog layer; the GUI thread runs
// it while the worker waits.
TEST_F(SerialDialogsTest, TheWorkerOpensTheEditorOnTheGuiThread) {
  Current_Serial().snConflict = 1;
  Current_Serial().readText = "0001";
  std::thread::id ranOn;
  ui_.OnModal(231, [&](ui::Dialog& d) {
    ranOn = std::this_thread::get_id();
    // Choosing the target's number copies readText into editText and gives status 4, kept.
    ui_.Click(d, ids::kSnTargetRadio);
    ui_.Click(d, ids::kEditOk);
  });
  // The editor returns 0 or 1, so -1 can mean "not finished yet". It is atomic because the worker
  // writes it while this thread polls it.
  std::atomic<int32_t> result{-1};
  std::thread worker([&] { result = Open_Sn_Editor(); });
  // This thread must keep pumping until the worker has its result. Joining first would block both:
  // the worker waits for a dialog that only this thread can run.
  EXPECT_TRUE(ui_.PumpUntil([&] { return result.load() != -1; }));
  worker.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(Current_Serial().editText, "0001");
  EXPECT_EQ(Current_Serial().snStatus, 4);
}

// ---------------------------------------------------------------- IeeeSnListView

TEST_F(SerialDialogsTest, TheListViewShowsThePendingEntriesAsAListFile) {
  g_setup.SNDispFormatIndex = kSnFromFile;
  g_setup.IEEEAddressOption = 6;
  // The size applies to the list's numbers, and "S,0004" has six characters without its quotes;
  // the quotes keep its comma from being taken as a separator.
  g_setup.Custom_SN_size = 6;
  Write_File(g_ieeeSnFileName, "00124B0000000002 \tF7 \tSN0002 \t..\r\n");
  const std::string list = folder_ + "/list.txt";
  Write_File(list,
             "#IEEE_SN_LIST\n00124B0000000001 SN0001\n00124B0000000002 SN0009\n"
             "00124B000000003 SN0003\n00124B0000000004 \"S,0004\"\n");
  // Two of four entries remain: the address ending in 02 is already in the used list, and the
  // third address has 15 digits instead of 16.
  ASSERT_EQ(Ieee_Sn_List_Read(list), 2);
  ui_.OnModal(233, [&](ui::Dialog& d) {
    const std::string shown = d.Text(ids::kListText);
    EXPECT_EQ(shown.substr(0, 28), "#IEEE_SN_LIST\r\n#SN_SIZE 6\r\n;");
    EXPECT_NE(shown.find(";   1 - Number of the IEEE/SN found in the data base"), std::string::npos);
    EXPECT_NE(shown.find(";   1 - Number of the IEEE addresses with incorrect size"),
              std::string::npos);
    EXPECT_NE(shown.find(";   2 - Number of the IEEE/SN attached to the list"), std::string::npos);
    EXPECT_NE(shown.find("001:\t00124B0000000001 \tSN0001\r\n002:\t00124B0000000004 \t\"S,0004\""),
              std::string::npos);
    ui_.Click(d, ids::kPasteToNotepad);
    // Enter closes this view, unlike the setup, report and editor dialogs.
    ui_.Key(d, {ui::VK_RETURN, 0});
    EXPECT_FALSE(d.IsOpen());
  });
  Pending_List_View();
  // What the view wrote reads back as the same pending entries.
  const std::string written = Read_File(folder_ + "/IEEESNList.txt");
  // Kept as a copy, since reading the written file fills the pending list again. The line numbers,
  // the ';' remarks and the quotes in that file must not change the entries.
  const std::string before = Serial_Records().pending.text;
  ASSERT_EQ(Ieee_Sn_List_Read(folder_ + "/IEEESNList.txt"), 2);
  EXPECT_EQ(Serial_Records().pending.text, before);

  Serial_Records().pending = PendingList{};
  ui_.OnModal(233, [&](ui::Dialog& d) {
    // For an empty list the view shows nothing, while the written file says so in words.
    EXPECT_EQ(d.Text(ids::kListText), "");
    ui_.Click(d, ids::kPasteToNotepad);
    ui_.Click(d, ids::kListExit);
  });
  Pending_List_View();
  EXPECT_EQ(Read_File(folder_ + "/IEEESNList.txt"),
            "IEEE addresses / Serial numbers list is empty. \r\n");
}

}  // namespace
}  // namespace programmer
