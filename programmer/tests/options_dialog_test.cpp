// The memory options dialog: the range checks of OK, the retained range
// warning, modes that are changed when shown, the controls each device
// allows, the lock bytes and the protection bits.
#include "programmer/dialogs/options_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/device/families.h"
#include "engine/setup/setup_keys.h"
#include "platform/ui/headless.h"
#include "programmer/edition/app_state.h"

namespace programmer {
namespace {

using platform::ui::Dialog;
using D = OptionsDlg;

class OptionsTest : public ::testing::Test {
 protected:
  // The headless backend is in place and the globals are reset before the device is chosen, a
  // debug-family one with g_newGeneration at 0. The result is kept for SetUp because a fatal
  // googletest assertion cannot be used in a constructor.
  OptionsTest() : useUi_(ui_) {
    App_State_Reset();
    Setup_Reset_Defaults();
    Code_Clear_Main_Image();
    selected_ = Select([] { return g_targetFamily == kFamilyDebug && g_newGeneration == 0; });
  }
  void SetUp() override { ASSERT_TRUE(selected_); }
  ~OptionsTest() override { Setup_Reset_Defaults(); }

  // Selects the first device for which `fits` holds once it is applied.
  bool Select(const std::function<bool()>& fits) {
    // The table ends at the first null record. When nothing fits, the last record tried stays
    // selected and false is returned.
    for (int32_t i = 0; Devtable_Record(i) != nullptr; ++i) {
      g_setup.SelectedProcessorIndex = i;
      // `fits` reads globals such as g_targetFamily that follow from the selected record, so the
      // selection must be applied first.
      Devtable_Select();
      if (fits()) return true;
    }
    return false;
  }
  void Run(const std::function<void(Dialog&)>& steps) {
    // The steps are registered first because Memory_Options_Dialog runs them while the dialog is
    // open and returns once it has closed. Each set of steps therefore has to close the dialog
    // itself, by OK, Cancel or Escape.
    ui_.OnModal(D::kDialogId, steps);
    Memory_Options_Dialog();
  }

  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend useUi_;
  bool selected_ = false;
};

TEST_F(OptionsTest, UserRangesAreCheckedInOrderWhenEnabled) {
  // The rows pin the order of the checks. Equal addresses pass the order check, so 0x1000 to
  // 0x1000 is refused for its even stop, and 0x3FFFF to 0x3FFFF for its odd start. The accepted
  // rows mark the edges: 0 to 1 at the bottom, 0x3FFFE to 0x3FFFF at the top, just below the
  // refused 0x40000.
  struct Case {
    const char* start;
    const char* stop;
    const char* message;  // empty: accepted
  } cases[] = {
      {"0x1000", "0x0FFF", "'Main Memory Stop Address' must be higher then Memory Start Address."},
      {"0x1000", "0x1000", "'Main Memory Stop Address' cannot be even."},
      {"0x1001", "0x2001", "'Main Memory Start Address' must be even."},
      {"0x3FFFF", "0x3FFFF", "'Main Memory Start Address' must be even."},  // odd comes first
      {"0x40000", "0x40001", "'Main Memory Start Address' must be lower then 0xFFFF."},
      {"-2", "0x101", "'Main Memory Start Address' must be higher then 0x1000."},
      {"0x100", "-1", "'Main Memory Stop Address' must be higher then 0x1001."},
      {"0x100", "0x40001", "'Main Memory Stop Address' cannot be higher then 0xFFFF."},
      {"0x3FFFE", "0x3FFFF", ""},
      {"0", "1", ""},
  };
  for (bool readGroup : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(readGroup ? "read " : "erase ") + c.start + " " + c.stop);
      // Each case starts from the defaults, so a range accepted in the case before cannot pass for
      // a stored one, and the erase mode is known to be 1.
      Setup_Reset_Defaults();
      const int mode = readGroup ? D::kReadUser : D::kEraseUser;
      // Index 2 picks the third of the group's ranges; the first, index 0, stays disabled and is
      // given a bad start below.
      const int enable = readGroup ? D::kReadEnable[2] : D::kEraseEnable[2];
      const int start = readGroup ? D::kReadStart[2] : D::kEraseStart[2];
      const int stop = readGroup ? D::kReadStop[2] : D::kEraseStop[2];
      const std::string heading = readGroup
                                      ? "'Read Address Range' error!!\r\n\r\n"
                                      : "'Memory Erase / Write Address Range' error!!\r\n\r\n";
      bool stayed = false;
      if (c.message[0]) ui_.AnswerMessageBox(platform::ui::IDOK, heading + c.message + "\r\n\r\n");
      Run([&](Dialog& d) {
        ASSERT_TRUE(d.UserClick(mode));
        ASSERT_FALSE(d.IsEnabled(start));
        ASSERT_TRUE(d.UserClick(enable));
        ASSERT_TRUE(d.UserEdit(start, c.start));
        ASSERT_TRUE(d.UserEdit(stop, c.stop));
        // A disabled range is not checked, whatever it holds.
        d.UserEdit(readGroup ? D::kReadStart[0] : D::kEraseStart[0], "0x3");
        d.UserClick(D::kOk);
        // The state is noted before Cancel, since after Cancel the dialog is closed whether or not
        // OK was refused.
        stayed = d.IsOpen();
        d.UserClick(D::kCancel);
      });
      EXPECT_EQ(stayed, c.message[0] != 0);
      if (c.message[0]) {
        ASSERT_FALSE(ui_.MessageBoxes().empty());
        const auto box = ui_.MessageBoxes().back();
        EXPECT_EQ(box.text, heading + c.message + "\r\n\r\nPlease correct the address.");
        EXPECT_EQ(box.caption, "Warning");
        EXPECT_EQ(g_setup.FlashEraseModeIndex, 1);  // nothing stored
      } else {
        EXPECT_EQ(readGroup ? g_setup.FlashReadModeIndex : g_setup.FlashEraseModeIndex, 3);
      }
    }
  }
  // googletest evaluates the streamed text only when the check fails, so index 0 is not read from
  // an empty list.
  EXPECT_TRUE(ui_.ScriptProblems().empty()) << ui_.ScriptProblems()[0];
}

// A retained range that cannot be kept warns and keeps the dialog open on
// the field at fault; nothing is stored until it is corrected.
TEST_F(OptionsTest, AnInvalidRetainedRangeKeepsTheDialogOpenOnItsField) {
  // Both ends belong to the range and the limit is 0x0800 bytes: 0x1000 to 0x17FF is 0x7FF + 1 =
  // 0x800 bytes and passes, while a stop of 0x1800 makes 0x801. With both ends out of bounds, as
  // in 0x40000 to 0x40001, the focus goes to the start.
  struct Case {
    const char* start;
    const char* stop;
    int focus;  // 0: accepted
  } cases[] = {{"0x1000", "0x17FF", 0},
               {"0x1000", "0x1800", D::kRetainStop},
               {"0x2000", "0x1000", D::kRetainStop},
               {"0x1000", "0x50000", D::kRetainStop},
               {"0x40000", "0x40001", D::kRetainStart},
               {"-1", "0x100", D::kRetainStart}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + c.stop);
    // Each case stores a range in the end, so the fields are cleared for the check that nothing
    // was stored while the dialog stayed open.
    g_setup.RetainFlashDataEn = 0;
    g_setup.RetainStartAddr = 0;
    g_setup.RetainStopAddr = 0;
    // The backend keeps its boxes across cases, so the count is compared with its value before the
    // run.
    const size_t boxes = ui_.MessageBoxes().size();
    if (c.focus) ui_.AnswerMessageBox(platform::ui::IDOK, "'Retain Flash Address Range' error!!");
    Run([&](Dialog& d) {
      ASSERT_TRUE(d.UserClick(D::kRetainEnable));
      ASSERT_TRUE(d.UserEdit(D::kRetainStart, c.start));
      ASSERT_TRUE(d.UserEdit(D::kRetainStop, c.stop));
      d.UserClick(D::kOk);
      if (!c.focus) {
        EXPECT_FALSE(d.IsOpen());
        return;
      }
      EXPECT_TRUE(d.IsOpen());
      EXPECT_EQ(d.Focus(), c.focus);
      EXPECT_EQ(g_setup.RetainFlashDataEn, 0);  // nothing stored yet
      // Corrected, the range is taken.
      ASSERT_TRUE(d.UserEdit(D::kRetainStart, "0x3000"));
      // 0x3000 to 0x37FF is again exactly 0x800 bytes, the largest size accepted.
      ASSERT_TRUE(d.UserEdit(D::kRetainStop, "0x37FF"));
      d.UserClick(D::kOk);
      EXPECT_FALSE(d.IsOpen());
    });
    EXPECT_EQ(ui_.MessageBoxes().size(), boxes + (c.focus ? 1 : 0));
    EXPECT_EQ(g_setup.RetainFlashDataEn, 1);
    EXPECT_EQ(g_setup.RetainStopAddr, c.focus ? 0x37FF : 0x17FF);
  }
  EXPECT_EQ(ui_.MessageBoxes().back().text,
            "'Retain Flash Address Range' error!!\r\n\r\n'Note: max size = 0x0800 (2048)  "
            "bytes\r\n\r\nPlease correct an addressess.");

  // Cancelled with the range still wrong: nothing is stored.
  g_setup.RetainFlashDataEn = 0;
  ui_.AnswerMessageBox(platform::ui::IDOK, "'Retain Flash Address Range' error!!");
  Run([&](Dialog& d) {
    ASSERT_TRUE(d.UserClick(D::kRetainEnable));
    ASSERT_TRUE(d.UserEdit(D::kRetainStop, "0x50000"));
    d.UserClick(D::kOk);
    EXPECT_TRUE(d.IsOpen());
    d.UserClick(D::kCancel);
  });
  EXPECT_EQ(g_setup.RetainFlashDataEn, 0);
  EXPECT_TRUE(ui_.ScriptProblems().empty());
}

TEST_F(OptionsTest, ModesOutsideTheirButtonsAreShownAndStoredAsTheDefault) {
  // None of these three numbers has a button. The dialog shows each group's default instead, which
  // is not the same number everywhere: read and erase fall back to 1, verify to 2.
  g_setup.FlashReadModeIndex = 2;
  g_setup.VerifyModeIndex = 5;
  g_setup.FlashEraseModeIndex = 9;
  g_setup.EraseFlashStart1 = 0x5000;
  g_setup.EraseFlashStop1 = 0x100;  // raised to the start when shown
  Run([](Dialog& d) {
    EXPECT_EQ(d.Caption(), "Memory Options");
    EXPECT_TRUE(d.IsChecked(D::kReadAll));
    EXPECT_FALSE(d.IsChecked(D::kReadUser));
    EXPECT_TRUE(d.IsChecked(D::kVerifyFast));
    EXPECT_TRUE(d.IsChecked(D::kEraseAll));
    EXPECT_EQ(d.Text(D::kEraseStop[0]), "0x5000");
    d.UserKey({platform::ui::VK_RETURN, '\r'});  // Enter stores nothing
    // The replacement lives in the controls until OK; the setup still holds 5 here.
    EXPECT_EQ(g_setup.VerifyModeIndex, 5);
    d.UserClick(D::kOk);
  });
  EXPECT_EQ(g_setup.FlashReadModeIndex, 1);
  EXPECT_EQ(g_setup.VerifyModeIndex, 2);
  EXPECT_EQ(g_setup.FlashEraseModeIndex, 1);
  EXPECT_EQ(g_setup.EraseFlashStop1, 0x5000);
}

TEST_F(OptionsTest, CancelAndEscapeStoreNothing) {
  // The 0 stands for closing with Escape instead of a button. The second pass also depends on the
  // first having stored nothing, as the defaults are not restored between them.
  for (int close : {D::kCancel, 0}) {
    Run([&](Dialog& d) {
      d.UserClick(D::kEraseAppend);
      d.UserClick(D::kVerifyNone);
      d.UserClick(D::kUnblock);
      if (close) {
        d.UserClick(close);
      } else {
        d.UserKey({platform::ui::VK_ESCAPE, 0});
      }
    });
    EXPECT_EQ(g_setup.FlashEraseModeIndex, 1);
    EXPECT_EQ(g_setup.VerifyModeIndex, 2);
    EXPECT_EQ(g_setup.UnblockDebugEn, 0);
  }
}

TEST_F(OptionsTest, OtherFamiliesCannotEraseByCodeOrUserRanges) {
  ASSERT_TRUE(Select([] { return g_targetFamily == kFamilySpi; }));
  Run([](Dialog& d) {
    EXPECT_FALSE(d.IsEnabled(D::kEraseUsed));
    EXPECT_FALSE(d.IsEnabled(D::kEraseUser));
    EXPECT_TRUE(d.IsEnabled(D::kEraseAll));
    // rfind with position 0 can match at the start alone, so this is a prefix test that leaves the
    // rest of the label free.
    EXPECT_EQ(d.Text(D::kBlockDebug).rfind("SPIRE bit (read access).", 0), 0u);
    d.UserClick(D::kCancel);
  });
  ASSERT_TRUE(Select([] { return g_targetFamily == kFamilyDebug; }));
  Run([](Dialog& d) {
    EXPECT_TRUE(d.IsEnabled(D::kEraseUsed));
    EXPECT_TRUE(d.IsEnabled(D::kEraseUser));
    EXPECT_EQ(d.Text(D::kBlockDebug).rfind("Block debug commands (incl. read access).", 0), 0u);
    EXPECT_EQ(d.Text(D::kDeviceName), g_selectedDevice.name);
    d.UserClick(D::kCancel);
  });
}

TEST_F(OptionsTest, ProtectionBitsFollowTheListAndBoxes) {
  // Bit 0 is the debug block and bit 4 the boot protection, each protecting when clear; bits 1 to
  // 3 hold the list position. 0x1F thus shows position 7 with both boxes unchecked.
  g_setup.FlashLockProtectionBits = 0x1F;  // nothing protected
  Run([](Dialog& d) {
    EXPECT_EQ(d.Selection(D::kWriteProtect), 7);
    EXPECT_EQ(d.Text(D::kWriteProtect), "No protection            ");
    EXPECT_FALSE(d.IsChecked(D::kBootProtect));
    EXPECT_FALSE(d.IsChecked(D::kBlockDebug));
    EXPECT_FALSE(d.IsEnabled(D::kLockEdits[0]));  // the older lock layout
    EXPECT_FALSE(d.IsEnabled(D::kReadLockBits));
    ASSERT_TRUE(d.UserSelect(D::kWriteProtect, 3));
    ASSERT_TRUE(d.UserClick(D::kBootProtect));
    d.UserClick(D::kOk);
  });
  // Position 3 in bits 1 to 3 gives 0x06, the unchecked debug box leaves bit 0 set, and the
  // checked boot box clears bit 4: 0x07.
  EXPECT_EQ(g_setup.FlashLockProtectionBits, 0x07);
  Run([](Dialog& d) {
    EXPECT_EQ(d.Selection(D::kWriteProtect), 3);
    EXPECT_TRUE(d.IsChecked(D::kBootProtect));
    ASSERT_TRUE(d.UserClick(D::kBlockDebug));
    d.UserClick(D::kOk);
  });
  // Checking the debug box clears bit 0 and keeps the rest, so 0x07 becomes 0x06.
  EXPECT_EQ(g_setup.FlashLockProtectionBits, 0x06);
}

TEST_F(OptionsTest, LockBytesFromTheCodeAndTyped) {
  ASSERT_TRUE(Select([] { return g_newGeneration != 0 && g_lockGroups == 8; }))
      << "no device with 8 lock bytes";
  // Sixteen bytes are filled although the device has eight, so the checks on edits 8 and 15 can
  // show that the read stops at the device's count.
  for (int k = 0; k < 16; ++k) {
    g_code.image.data[g_lockLocation + k] = static_cast<uint8_t>(0x10 + k);
    g_code.image.held.Add(g_lockLocation + k);
  }
  g_code.image.data[g_lockLocation + 7] = 0x7F;  // bit 7 of the last byte taken clear
  g_setup.FlashLockProtectionBits = 0x1F;
  g_setup.LockBitsFromCodeEnable = 0;
  Run([](Dialog& d) {
    EXPECT_EQ(d.Text(D::kLockEdits[0]), "0xFF");  // the setup's bytes
    EXPECT_TRUE(d.IsEnabled(D::kLockEdits[7]));
    EXPECT_FALSE(d.IsEnabled(D::kLockEdits[8]));
    EXPECT_TRUE(d.IsEnabled(D::kLockLabels[7]));
    EXPECT_FALSE(d.IsEnabled(D::kLockLabels[8]));
    EXPECT_FALSE(d.IsEnabled(D::kWriteProtect));
    EXPECT_FALSE(d.IsEnabled(D::kBootProtect));
    ASSERT_TRUE(d.UserClick(D::kReadLockBits));
    EXPECT_EQ(d.Text(D::kLockEdits[0]), "0x10");
    EXPECT_EQ(d.Text(D::kLockEdits[7]), "0x7F");
    EXPECT_EQ(d.Text(D::kLockEdits[8]), "0xFF");
    EXPECT_EQ(d.Text(D::kLockEdits[15]), "0xFF");
    EXPECT_TRUE(d.IsChecked(D::kBlockDebug));  // bit 0 cleared with bit 7 of byte 7
    // A typed value is cut to its low byte, 0x1FE to 0xFE, and one without 0x is read as decimal,
    // so 12 stays 12.
    ASSERT_TRUE(d.UserEdit(D::kLockEdits[1], "0x1FE"));
    ASSERT_TRUE(d.UserEdit(D::kLockEdits[2], "12"));
    d.UserClick(D::kOk);
  });
  EXPECT_EQ(g_setup.LockBitsPage7_0, 0x10);
  EXPECT_EQ(g_setup.LockBitsPage15_8, 0xFE);
  EXPECT_EQ(g_setup.LockBitsPage23_16, 12);
  EXPECT_EQ(g_setup.LockBitsPage63_56, 0x7F);
  EXPECT_EQ(g_setup.LockBitsPage71_64, 0xFF);
  // The read button copies the bytes into the edits once and does not turn the from-code setting
  // on.
  EXPECT_EQ(g_setup.LockBitsFromCodeEnable, 0);
  // "Lock Bits from Code only" shows the bytes again and locks the edits
  // and the debug box.
  Run([](Dialog& d) {
    EXPECT_EQ(d.Text(D::kLockEdits[1]), "0xFE");
    ASSERT_TRUE(d.UserClick(D::kLockFromCode));
    EXPECT_FALSE(d.IsEnabled(D::kLockEdits[0]));
    EXPECT_FALSE(d.IsEnabled(D::kBlockDebug));
    EXPECT_TRUE(d.IsEnabled(D::kReadLockBits));
    d.UserClick(D::kOk);
  });
  EXPECT_EQ(g_setup.LockBitsFromCodeEnable, 1);
  // The debug box is disabled by now, yet its checked state is still stored as a clear bit 0.
  EXPECT_EQ(g_setup.FlashLockProtectionBits & 1, 0);
}

}  // namespace
}  // namespace programmer
