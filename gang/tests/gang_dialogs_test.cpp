// The gang forms of the settings dialogs and views: two interface speeds,
// the supply settle time kept within 0..5000, the erase choices stored in
// the gang's numbering, and the views that show one target's read memory
// at a time, chosen by "#1".."#6".
#include "gang/app/gang_dialogs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"
#include "gang/app/gang_edition.h"
#include "gang/app/gang_views.h"
#include "gang/engine/gang_state.h"
#include "platform/ui/headless.h"
#include "programmer/dialogs/combine_dialog.h"
#include "programmer/dialogs/options_dialog.h"
#include "programmer/edition/edition.h"
#include "programmer/dialogs/serial_dialogs.h"
#include "programmer/window/views.h"

namespace gang {
namespace {

namespace ui = platform::ui;

// Drives the settings dialogs and memory views through a headless backend, with the gang edition
// installed and a CC2530F256 selected. A test first queues what the user will do, as an OnModal
// handler or an answer to a message or file box, and then calls the function that opens the
// dialog. The handler runs while that call is in progress and must end the dialog, by a button or
// EndDialog, before the call can return. Results are then read from global state such as g_setup,
// which the fixture puts back after each test.
class GangDialogs : public ::testing::Test {
 protected:
  // Devtable_Apply_Target takes no argument and works from the selected index, so the index has to
  // be stored first.
  void SetUp() override {
    Gang_Edition_Install();
    g_setup.SelectedProcessorIndex = Devtable_Find_By_Name("CC2530F256");
    Devtable_Apply_Target();
  }
  // Settings and read marks are globals that outlive the fixture. The settle time and the marks
  // are cleared by hand in addition to the defaults, so that no test starts from the values
  // another one left.
  void TearDown() override {
    Setup_Reset_Defaults();
    g_setup.VccSettleTime = 0;
    g_readTargetMarks = {};
  }
  ui::HeadlessBackend ui_;
  // Declared after ui_ because members are built in this order and destroyed in reverse: the
  // backend exists before it is put in use and is still there when the scope ends.
  ui::ScopedBackend use_{ui_};
};

// Stored speeds 0, 1 and 7 show as the 3M choice, and 2 shows as 1M. So an index with no button of
// its own still opens with one choice checked.
TEST_F(GangDialogs, SpeedOffersTwoChoices) {
  const struct {
    int32_t stored;
    int checked;
  } cases[] = {{0, GangSpeedDlg::kSpeed3M},
               {1, GangSpeedDlg::kSpeed3M},
               {2, GangSpeedDlg::kSpeed1M},
               {7, GangSpeedDlg::kSpeed3M}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    g_setup.SoCSpeedIndex = c.stored;
    ui_.OnModal(GangSpeedDlg::kDialogId, [&](ui::Dialog& d) {
      EXPECT_TRUE(d.IsChecked(c.checked));
      EXPECT_FALSE(d.IsChecked(c.checked == GangSpeedDlg::kSpeed3M ? GangSpeedDlg::kSpeed1M
                                                                   : GangSpeedDlg::kSpeed3M));
      d.EndDialog(ui::IDCANCEL);
    });
    Gang_Speed_Dialog();
    // Opening must not tidy the stored index: 1 and 7 are shown as 3M, yet after Cancel they are
    // still 1 and 7.
    EXPECT_EQ(g_setup.SoCSpeedIndex, c.stored) << "Cancel stores nothing";
  }
  ui_.OnModal(GangSpeedDlg::kDialogId, [&](ui::Dialog& d) {
    ui_.Click(d, GangSpeedDlg::kSpeed1M);
    ui_.Click(d, GangSpeedDlg::kOk);
  });
  Gang_Speed_Dialog();
  EXPECT_EQ(g_setup.SoCSpeedIndex, 2);
  const ui::DialogSpec spec = Gang_Speed_Dialog_Spec();
  for (const auto& c : spec.controls) {
    EXPECT_EQ(c.caption.find("8 M"), std::string::npos) << "no third speed";
    EXPECT_EQ(c.caption.find("MHz"), std::string::npos) << "no crystal frequency";
  }
}

// Typed values are clamped when the field is left, and the shown text is padded to four
// characters: -20 becomes three spaces and a 0, 9000 becomes 5000, and 250 gets one leading space.
TEST_F(GangDialogs, SettleTimeStaysWithin0To5000) {
  const struct {
    const char* typed;
    const char* shown;
    int32_t stored;
  } cases[] = {{"-20", "   0", 0}, {"9000", "5000", 5000}, {"250", " 250", 250}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // No row expects 100, so a dialog that failed to store its value would be noticed.
    g_setup.VccSettleTime = 100;
    ui_.OnModal(GangResetOptionDlg::kDialogId, [&](ui::Dialog& d) {
      EXPECT_EQ(d.Text(GangResetOptionDlg::kSettleTime), " 100");
      ui_.Type(d, GangResetOptionDlg::kSettleTime, c.typed);
      // Leaving the field is what brings the clamped text into view, before OK stores the number.
      ui_.Leave(d, GangResetOptionDlg::kSettleTime);
      EXPECT_EQ(d.Text(GangResetOptionDlg::kSettleTime), c.shown);
      ui_.Click(d, GangResetOptionDlg::kOk);
    });
    Gang_Device_Reset_Dialog();
    EXPECT_EQ(g_setup.VccSettleTime, c.stored);
  }
  // Cancel keeps the setting; the programmer's fields still work.
  ui_.OnModal(GangResetOptionDlg::kDialogId, [&](ui::Dialog& d) {
    ui_.Type(d, GangResetOptionDlg::kSettleTime, "42");
    ui_.Click(d, GangResetOptionDlg::kHardwareReset);
    EXPECT_TRUE(d.IsEnabled(GangResetOptionDlg::kRunTime));
    d.EndDialog(ui::IDCANCEL);
  });
  Gang_Device_Reset_Dialog();
  // 250 is what the last row of the table stored; the 42 typed before Cancel must not replace it.
  EXPECT_EQ(g_setup.VccSettleTime, 250);
}

TEST_F(GangDialogs, EraseChoicesStoreTheGangNumbers) {
  using D = programmer::OptionsDlg;
  // The stored numbers are 0, 1, 3 and 4: they skip 2, so a button's position cannot serve as its
  // stored value.
  const struct {
    int button;
    int32_t stored;
  } cases[] = {{D::kEraseAppend, 0}, {D::kEraseAll, 1}, {D::kEraseUsed, 3}, {D::kEraseUser, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    g_setup.FlashEraseModeIndex = 1;
    ui_.OnModal(D::kDialogId, [&](ui::Dialog& d) {
      // The click alone must switch the address ranges, since their state is checked before OK;
      // for the stored value 4 they are enabled, for 0, 1 and 3 disabled.
      ui_.Click(d, c.button);
      // Only User Defined opens the address ranges.
      EXPECT_EQ(d.IsEnabled(D::kEraseEnable[0]), c.stored == 4);
      ui_.Click(d, D::kOk);
    });
    Gang_Memory_Options_Dialog();
    EXPECT_EQ(g_setup.FlashEraseModeIndex, c.stored);
    // Opened again, the stored mode shows as its choice.
    ui_.OnModal(D::kDialogId, [&](ui::Dialog& d) {
      EXPECT_TRUE(d.IsChecked(c.button));
      d.EndDialog(ui::IDCANCEL);
    });
    Gang_Memory_Options_Dialog();
  }
}

// The same SerialDlg::Spec call gives different controls depending on the installed edition, so
// the test compares it before and after changing that edition.
TEST_F(GangDialogs, SerializationSetupHasNoBarcodeReaderAndCombineNamesTheDevice) {
  const ui::DialogSpec gangSpec = programmer::SerialDlg::Spec();
  auto has = [](const ui::DialogSpec& spec, int id) {
    for (const auto& c : spec.controls) {
      if (c.id == id) return true;
    }
    return false;
  };
  EXPECT_FALSE(has(gangSpec, programmer::serial_ids::kBarcodeEnable));
  EXPECT_FALSE(has(gangSpec, programmer::serial_ids::kBarcodeAutoStart));
  EXPECT_TRUE(has(gangSpec, programmer::serial_ids::kSerialEnable));
  EXPECT_NE(kTervanxEdition.combineOversizeText.find("change the device."), std::string::npos);
  // With a null edition the barcode control is back and the oversize text speaks of a
  // microcontroller, which shows that the gang's differences come from its edition alone.
  programmer::Edition_Install(nullptr);
  EXPECT_TRUE(has(programmer::SerialDlg::Spec(), programmer::serial_ids::kBarcodeEnable));
  EXPECT_NE(programmer::CurrentEdition().combineOversizeText.find("microcontroller"),
            std::string::npos);
  Gang_Edition_Install();
}

// Code beyond the selected device's flash gets the gang's words, one box
// for a code file and another for a file read raw.
TEST_F(GangDialogs, CombineSaysCodeBeyondTheFlashInTheGangWords) {
  // The fixture's larger chip would hold address 0x9000, so the 32 kB one is selected and applied
  // again; its flash ends at 0x7FFF.
  g_setup.SelectedProcessorIndex = Devtable_Find_By_Name("CC2530F32");
  Devtable_Apply_Target();
  char pattern[] = "/tmp/yqd-gang-combine-XXXXXX";
  // mkdtemp writes the final name into the array it is given, so the pattern must be writable and
  // is copied to dir only afterwards.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  // Four bytes at 0x9000, past the 32 kB of flash.
  const std::string hex = dir + "/high.hex";
  // The checksum closes the record: 04 + 90 + 00 + 00 + 11 + 22 + 33 + 44 is 0x13E in hex, and C2
  // brings the low byte to zero. Changed data needs a new checksum.
  std::ofstream(hex, std::ios::binary) << ":0490000011223344C2\r\n:00000001FF\r\n";
  const std::string raw = dir + "/high.bin";
  std::ofstream(raw, std::ios::binary) << std::string(16, '\x5A');
  struct Case {
    int button;
    std::string file;
    const char* text;
  };
  const Case cases[] = {
      {programmer::CombineFiles::kAddCode, hex,
       "Code size exceeds FLASH memory\r\navailable on the selected device.\r\n\r\n"
       "Check the code file or change the device.\r\n\r\nExcess data will be ignored."},
      {programmer::CombineFiles::kAddContents, raw,
       "Code size exceeds FLASH memory\r\navailable on the device.\r\n\r\n"
       "Check the code file or change the device.\r\n\r\nExcess data will be ignored."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The backend keeps the boxes of earlier rows, so the count is taken first and exactly one
    // more is expected.
    const size_t shown = ui_.MessageBoxes().size();
    programmer::CombineFiles d;
    ui_.Open(d);
    // The raw file carries no addresses, so this field is what puts its 16 bytes past the flash.
    ASSERT_TRUE(ui_.Type(d, programmer::CombineFiles::kStartAddress, "0x9000"));
    ui_.AnswerFileDialog(c.file);
    ASSERT_TRUE(ui_.Click(d, c.button));
    // The box is a warning, not a refusal: the file is in the list all the same.
    EXPECT_EQ(d.FileCount(), 1);
    const auto boxes = ui_.MessageBoxes();
    ASSERT_EQ(boxes.size(), shown + 1);
    EXPECT_EQ(boxes.back().text, c.text);
    EXPECT_EQ(boxes.back().caption, "Warning");
    d.DestroyWindow();
  }
  std::filesystem::remove_all(dir);
  Code_Clear_Main_Image();
}

int g_reads = 0;
// A plain function, because g_gangReadForViews is a function pointer; the count therefore lives in
// a global that the test clears for each answer.
int32_t CountRead() {
  ++g_reads;
  return 1;
}

TEST_F(GangDialogs, CompareAsksToReadTheTargetsFirst) {
  g_gangReadForViews = CountRead;
  // Yes must read once and No must not read, but the compare view opens after either answer.
  for (int answer : {ui::IDYES, ui::IDNO}) {
    SCOPED_TRACE(answer);
    g_reads = 0;
    ui_.AnswerMessageBox(answer, "Would you like to upload data from the target device first?");
    bool shown = false;
    ui_.OnModal(programmer::CompareMemViewDlg::kDialogId, [&](ui::Dialog& d) {
      shown = true;
      d.EndDialog(ui::IDOK);
    });
    Gang_Compare_Code_And_Flash();
    EXPECT_EQ(g_reads, answer == ui::IDYES ? 1 : 0);
    EXPECT_TRUE(shown);
  }
  // TearDown does not touch this pointer, so the test takes its counter out itself.
  g_gangReadForViews = nullptr;
}

// Target t's byte at a: t + 1 in the high nibble, the address's low byte
// in the low one.
uint8_t TargetByte(int t, int a) {
  // Target 1 at address 3 gives 0x23, and so does address 0x13, because the low nibble repeats
  // every 16 addresses. The high nibble, 1 to 6, tells which target a shown byte came from.
  return static_cast<uint8_t>(((t + 1) << 4) | (a & 0x0F));
}

TEST_F(GangDialogs, ViewsShowTheTargetsThatWereRead) {
  std::memset(g_code.readMask, 0, kImageSize);
  for (int a = 0; a < 0x20; ++a) {
    g_code.readMask[a] = 1;
    for (int t = 0; t < kGangTargets; ++t) {
      g_gangReadBack[static_cast<size_t>(Gang_Index(a, t))] = TargetByte(t, a);
    }
  }
  // Only targets 2 and 5 were active when the read ran.
  g_targetLineBits.activeMask =
      static_cast<uint8_t>(g_targetLineBits.lineBit[1] | g_targetLineBits.lineBit[4]);
  // Target 0 was not read, so the marking that follows has to move the selection to the first
  // target that was, index 1.
  Gang_View_Select(0);
  Gang_Views_Mark_Read_Targets();
  // All six lines become active again after the marking. The views must go by the marks taken at
  // the read, not by the present mask, or all six buttons would be enabled.
  g_targetLineBits.activeMask = 0x3F;
  EXPECT_EQ(Gang_View_Selected(), 1);

  const int kFlashView = programmer::TargetMemViewDlg::kDialogId;
  const int kCompareView = programmer::CompareMemViewDlg::kDialogId;
  for (int view : {kFlashView, kCompareView}) {
    SCOPED_TRACE(view);
    const int text = view == kFlashView ? programmer::TargetMemViewDlg::kText
                                        : programmer::CompareMemViewDlg::kText;
    ui_.OnModal(view, [&](ui::Dialog& d) {
      for (int t = 0; t < 6; ++t) {
        EXPECT_EQ(d.IsEnabled(kViewTargetButtons[t]), t == 1 || t == 4) << t;
        EXPECT_EQ(d.IsChecked(kViewTargetButtons[t]), t == 1) << t;
        EXPECT_EQ(d.Text(kViewTargetButtons[t]), "#" + std::to_string(t + 1));
      }
      if (view == kFlashView) {
        // Addresses 1 to 3 of target index 1 hold 21 22 23; the same addresses of index 4 hold 51
        // 52 53, which the click on #5 must bring up instead.
        EXPECT_NE(d.Text(text).find("21 22 23"), std::string::npos);
      }
      ui_.Click(d, kViewTargetButtons[4]);
      EXPECT_TRUE(d.IsChecked(kViewTargetButtons[4]));
      EXPECT_FALSE(d.IsChecked(kViewTargetButtons[1]));
      if (view == kFlashView) {
        EXPECT_NE(d.Text(text).find("51 52 53"), std::string::npos);
        EXPECT_EQ(d.Text(text).find("21 22 23"), std::string::npos);
      }
      // Going back to #2 restores the selection that the next view's first checks expect, and the
      // readBack check after the loop as well.
      ui_.Click(d, kViewTargetButtons[1]);
      d.EndDialog(ui::IDOK);
    });
    if (view == kFlashView) {
      programmer::Flash_View();
    } else {
      programmer::Compare_Memory_View();
    }
  }
  // Choosing a target also fills the shared readBack image with that target's bytes: here 0x23,
  // from index 1.
  EXPECT_EQ(g_code.readBack[3], TargetByte(1, 3));
}

}  // namespace
}  // namespace gang
