// The project dialogs headless: the Project Security Options dialog's
// enabling rules, checks and lengths, the Password dialog, saving and
// opening through the file dialogs with their exact filters, unlocking a
// project's setup, and the fingerprint box.
#include "programmer/dialogs/project_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/code/code_image.h"
#include "engine/setup/setup_keys.h"
#include "platform/ui/headless.h"
#include "programmer/single/main_dialog_ids.h"
#include "programmer/files/project_file.h"
#include "programmer/edition/report.h"
#include "programmer/files/setup_file.h"
#include "programmer/tests/setup_test_window.h"

namespace programmer {
namespace {

using platform::ui::Dialog;
using platform::ui::IDCANCEL;
using platform::ui::IDOK;
namespace pid = project_ids;

// Scripts the project dialogs on a headless backend and checks both what they show and what they
// leave in the save options, setup and code image. A script is queued with OnModal,
// AnswerFileDialog or AnswerMessageBox before the call that opens the dialog, since that call
// returns only when the dialog has ended. The save options, the loaded project and g_projectPath
// outlive a dialog, so the fixture clears them before and after each test; within a test they
// carry over on purpose, as when a second save offers the earlier passwords.
class ProjectDialogs : public testing::SetupFixture {
 protected:
  ProjectDialogs() {
    Code_Clear_Main_Image();
    Project_Save_Options_Reset();
    Project_Forget_Loaded();
    g_projectPath.clear();
  }
  ~ProjectDialogs() override {
    Project_Save_Options_Reset();
    Project_Forget_Loaded();
    g_projectPath.clear();
  }
  // The Password dialog answers `password` with OK (or Cancel when empty).
  void AnswerPassword(std::optional<std::string> password) {
    // The script runs later, when the dialog opens, so it holds its own copy of the password. Only
    // nullopt cancels; an empty string would be typed and confirmed with OK.
    ui_.OnModal(pid::kPasswordDialog, [this, password](Dialog& d) {
      if (!password) {
        ui_.Click(d, IDCANCEL);
        return;
      }
      ui_.Type(d, pid::kPassword, *password);
      ui_.Click(d, IDOK);
    });
  }
  std::string LastBox() const {
    const auto boxes = ui_.MessageBoxes();
    // With no box yet this gives an empty string, so a comparison fails plainly instead of reading
    // the back of an empty list.
    return boxes.empty() ? std::string() : boxes.back().caption + ": " + boxes.back().text;
  }
};

TEST_F(ProjectDialogs, TheOptionsDialogEnablesFieldsByModeAndLock) {
  ui_.OnModal(pid::kOptionsDialog, [this](Dialog& d) {
    EXPECT_EQ(d.Caption(), "Project Security Options");
    EXPECT_TRUE(d.IsChecked(pid::kAnyPc));
    // Lists the ids whose state differs from the wanted one, in either direction, so a field
    // wrongly enabled counts as much as one wrongly disabled. An empty result means that all seven
    // match, and a failure prints the ids at fault.
    const auto enabled = [&d](std::initializer_list<int> ids) {
      std::string on;
      for (int id : {pid::kPassword, pid::kRepeatPassword, pid::kFingerprint, pid::kLockedRead,
                     pid::kUnlockWithPassword, pid::kUnlockPassword, pid::kUnlockRepeat}) {
        const bool want = std::find(ids.begin(), ids.end(), id) != ids.end();
        if (d.IsEnabled(id) != want) on += " " + std::to_string(id);
      }
      return on;
    };
    EXPECT_EQ(enabled({}), "");
    ui_.Click(d, pid::kPasswordPc);
    EXPECT_EQ(enabled({pid::kPassword, pid::kRepeatPassword}), "");
    ui_.Click(d, pid::kSelectedPc);
    EXPECT_EQ(enabled({pid::kFingerprint}), "");
    ui_.Click(d, pid::kLockedProject);
    EXPECT_EQ(enabled({pid::kFingerprint, pid::kLockedRead, pid::kUnlockWithPassword}), "");
    ui_.Click(d, pid::kUnlockWithPassword);
    EXPECT_EQ(enabled({pid::kFingerprint, pid::kLockedRead, pid::kUnlockWithPassword,
                       pid::kUnlockPassword, pid::kUnlockRepeat}),
              "");
    // Clearing the lock disables everything below it, including the two unlock password fields,
    // although the unlock box had been checked before.
    ui_.Click(d, pid::kLockedProject);  // cleared again
    EXPECT_EQ(enabled({pid::kFingerprint}), "");
    ui_.Click(d, IDCANCEL);
  });
  EXPECT_EQ(Ask_Project_Options(), 0);
  EXPECT_EQ(Project_Save_Options().mode, kProjectAnyPc);  // Cancel keeps nothing
  EXPECT_EQ(Project_Save_Options().lockOptions, 0);
}

TEST_F(ProjectDialogs, OkChecksTheFieldsAndStaysOpenOnAMistake) {
  struct Case {
    int radio;
    const char* password;
    const char* repeat;
    const char* fingerprint;
    bool unlock;
    const char* unlock1;
    const char* unlock2;
    const char* message;  // empty: accepted
  };
  // Passwords are compared with case, so abc and abC differ. A fingerprint is four hex digits, a
  // dash and four more: 1234-abc is one digit short, while 1234xabcd has the right length but no
  // dash.
  const Case cases[] = {
      {pid::kPasswordPc, "abc", "abC", "", false, "", "", "Protection passwords 1 and 2 are not the same.\r\nPlease retype passwords again."},
      {pid::kSelectedPc, "", "", "1234-abc", false, "", "", "PC 'hardware fingerprint' format error.\r\nCorrect format: XXXX-XXXX where X-Hex number.\r\nPlease correct PC 'hardware fingerprint' number."},
      {pid::kSelectedPc, "", "", "1234xabcd", false, "", "", "PC 'hardware fingerprint' format error.\r\nCorrect format: XXXX-XXXX where X-Hex number.\r\nPlease correct PC 'hardware fingerprint' number."},
      {pid::kAnyPc, "", "", "", true, "one", "two", "Unlock passwords 1 and 2 are not the same.\r\nPlease retype passwords again."},
      // The other mode's fields are not checked.
      {pid::kAnyPc, "abc", "abd", "zz", false, "", "", ""},
      {pid::kSelectedPc, "", "", "1234-abcd", true, "u", "u", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The dialog starts from the saved options, so each case needs fresh ones. What the last case
    // saves is kept for the checks after the loop.
    Project_Save_Options_Reset();
    const bool accepted = std::string(c.message).empty();
    if (!accepted) ui_.AnswerMessageBox(IDOK, c.message);
    ui_.OnModal(pid::kOptionsDialog, [&](Dialog& d) {
      ui_.Click(d, c.radio);
      ui_.Type(d, pid::kPassword, c.password);
      // Every field is filled whatever the radio button, which lets the fifth case show that
      // unequal passwords and the fingerprint zz are ignored in the mode for any PC.
      ui_.Type(d, pid::kRepeatPassword, c.repeat);
      ui_.Type(d, pid::kFingerprint, c.fingerprint);
      if (c.unlock) {
        ui_.Click(d, pid::kLockedProject);
        ui_.Click(d, pid::kUnlockWithPassword);
        ui_.Type(d, pid::kUnlockPassword, c.unlock1);
        ui_.Type(d, pid::kUnlockRepeat, c.unlock2);
      }
      ui_.Click(d, IDOK);
      // After a mistake OK leaves the dialog up, so Cancel has to end it, and Ask_Project_Options
      // then gives 0.
      if (!accepted) ui_.Click(d, IDCANCEL);  // still open after the box
    });
    EXPECT_EQ(Ask_Project_Options(), accepted ? 1 : 0);
    EXPECT_EQ(ui_.PendingAnswers(), 0u);
    if (!accepted) {
      EXPECT_EQ(LastBox(), std::string("Error: ") + c.message);
      // A rejected entry stores nothing: the mode is still the one set by the reset, even where
      // another radio button was clicked.
      EXPECT_EQ(Project_Save_Options().mode, kProjectAnyPc);
    }
  }
  // The last case: mode 3, the fingerprint upper-cased, locked with unlock.
  EXPECT_EQ(Project_Save_Options().mode, kProjectThisPc);
  EXPECT_EQ(Project_Save_Options().fingerprint, "1234-ABCD");
  EXPECT_EQ(Project_Save_Options().lockOptions, kLockProject | kLockUnlockWithPassword);
  EXPECT_EQ(Project_Save_Options().unlockPassword, "u");
}

TEST_F(ProjectDialogs, FieldsKeepTheirLengthsAndASecondSaveOffersThePasswordsAgain) {
  ui_.OnModal(pid::kOptionsDialog, [this](Dialog& d) {
    ui_.Click(d, pid::kSelectedPc);
    // Twelve characters are typed and the field keeps nine, the length of XXXX-XXXX.
    ui_.Type(d, pid::kFingerprint, "1234-ABCD-99");
    EXPECT_EQ(d.Text(pid::kFingerprint), "1234-ABCD");
    ui_.Click(d, pid::kPasswordPc);
    EXPECT_FALSE(d.IsChecked(pid::kSelectedPc));
    ui_.Type(d, pid::kPassword, "0123456789abcdefXYZ");
    // The first password loses its XYZ at 16 characters, which makes it equal to this one. Without
    // the cut OK would report unequal passwords.
    ui_.Type(d, pid::kRepeatPassword, "0123456789abcdef");
    EXPECT_EQ(d.Text(pid::kPassword), "0123456789abcdef");
    ui_.Click(d, pid::kLockedProject);
    ui_.Click(d, pid::kLockedRead);
    ui_.Click(d, IDOK);
  });
  ASSERT_EQ(Ask_Project_Options(), 1);
  EXPECT_EQ(Project_Save_Options().lockOptions, kLockProject | kLockReadOptions);

  // The fingerprint comes back too, although the saved mode was the password one. This script
  // presses no button, and the call then gives 0, as it does for Cancel.
  ui_.OnModal(pid::kOptionsDialog, [](Dialog& d) {
    EXPECT_TRUE(d.IsChecked(pid::kPasswordPc));
    EXPECT_EQ(d.Text(pid::kPassword), "0123456789abcdef");
    EXPECT_EQ(d.Text(pid::kRepeatPassword), "0123456789abcdef");
    EXPECT_EQ(d.Text(pid::kFingerprint), "1234-ABCD");
    EXPECT_TRUE(d.IsChecked(pid::kLockedProject));
    EXPECT_TRUE(d.IsChecked(pid::kLockedRead));
    EXPECT_FALSE(d.IsChecked(pid::kUnlockWithPassword));
  });
  EXPECT_EQ(Ask_Project_Options(), 0);
}

TEST_F(ProjectDialogs, ThePasswordDialogShowsThePromptAndKeepsSixteenCharacters) {
  ui_.OnModal(pid::kPasswordDialog, [this](Dialog& d) {
    EXPECT_EQ(d.Caption(), "Password");
    EXPECT_EQ(d.Text(pid::kPrompt), "Enter unlock password.");
    EXPECT_EQ(d.Text(pid::kPassword), "");
    ui_.Type(d, pid::kPassword, "ABCDEFGHIJKLMNOPQRST");
    ui_.Click(d, IDOK);
  });
  // The caller's old text is not offered in the field. OK replaces it with the first 16 of the 20
  // letters, A to P.
  std::string password = "old";
  EXPECT_EQ(Ask_Project_Password("Enter unlock password.", password), 1);
  EXPECT_EQ(password, "ABCDEFGHIJKLMNOP");
  AnswerPassword(std::nullopt);
  EXPECT_EQ(Ask_Project_Password("Enter unlock password.", password), 0);
  // Cancel empties the string, so a caller cannot count on its earlier value surviving.
  EXPECT_EQ(password, "");
}

TEST_F(ProjectDialogs, SaveAndOpenGoThroughTheFileDialogsWithTheirFilters) {
  g_setup.ResetPulseTime = 77;
  // Twenty bytes from 0x100 to 0x113; the same count, 0x0014 in hex, is expected in the report
  // after opening.
  for (int i = 0; i < 20; ++i) {
    Code_Image_Put(g_code.image, 0x100 + i, static_cast<uint8_t>(i));
  }
  const std::string path = File("saved.QVCCprj");
  ui_.OnModal(pid::kOptionsDialog, [this](Dialog& d) {
    ui_.Click(d, pid::kPasswordPc);
    ui_.Type(d, pid::kPassword, "Pw");
    ui_.Type(d, pid::kRepeatPassword, "Pw");
    ui_.Click(d, IDOK);
  });
  ui_.AnswerFileDialog(path);
  EXPECT_EQ(Project_File_Save("QVChipcon", "Quelvane-CC", "QVCCprj"), 1);
  ASSERT_EQ(ui_.FileDialogs().size(), 1u);
  const auto save = ui_.FileDialogs()[0].request;
  EXPECT_TRUE(save.save);
  EXPECT_EQ(save.filter, "Project format(*.QVCCprj)|*.QVCCprj|Project format(*.prj)|*.prj||)");
  EXPECT_EQ(save.defaultExtension, "prj");
  ASSERT_TRUE(std::filesystem::exists(path));

  // A wrong password: the setup and code stay as they were, nothing of the
  // project.
  g_setup.ResetPulseTime = 33;
  ui_.AnswerFileDialog(path);
  // Differs from the saved Pw only in case, and that is enough to be refused.
  AnswerPassword("pw");
  ui_.AnswerMessageBox(IDOK, "Password is incorrect.");
  // An empty path makes OpenProject ask through the file dialog; the later call with a path skips
  // it.
  EXPECT_EQ(OpenProject(""), 0);
  const auto open = ui_.FileDialogs()[1].request;
  EXPECT_FALSE(open.save);
  EXPECT_EQ(open.filter,
            "Any project format(*.QVCCprj, *.prj)|*.QVCCprj;*.prj|Project format(*.QVCCprj)|"
            "*.QVCCprj||)");
  EXPECT_EQ(g_setup.ResetPulseTime, 33);
  EXPECT_EQ(Code_Count_Defined(0), 20);
  // The refused open left the 20 bytes in memory. They are cleared here so that the next count of
  // 20 must come from the file.
  Code_Clear_Main_Image();

  AnswerPassword("Pw");
  EXPECT_EQ(OpenProject(path), 1);
  EXPECT_EQ(ui_.FileDialogs().size(), 2u);  // a path given: no dialog
  EXPECT_EQ(g_setup.ResetPulseTime, 77);
  EXPECT_EQ(Code_Count_Defined(0), 20);
  EXPECT_NE(Report_Text().find("-- Code size = 0x0014 ( 20 ) bytes\r\n"), std::string::npos);
  EXPECT_EQ(window_.Text(ids::kCodeFileName), "saved.QVCCprj");
  EXPECT_TRUE(ui_.ScriptProblems().empty());
}

TEST_F(ProjectDialogs, TheUnlockPasswordUnlocksAndAnyOtherTextIsWrong) {
  ProjectSaveRequest request;
  request.programKeyword = "QVChipcon";
  request.programName = "Quelvane-CC";
  request.lockOptions = kLockProject | kLockUnlockWithPassword;
  request.unlockKeyText = "Key";
  const std::string path = File("locked.QVCCprj");
  ASSERT_EQ(Project_File_Write(path, request), 1);
  ProjectReadHooks hooks;
  // Reading the file back makes its lock and unlock password those of the loaded project, which
  // Project_Unlock_Setup then checks against.
  ASSERT_EQ(Project_File_Read(path, "QVChipcon", hooks), 1);

  // The three results in turn: -1 for a wrong password, after a box; 0 for Cancel, without one; 1
  // for the right password. A failed try does not block the next, and case counts here too.
  AnswerPassword("key");
  ui_.AnswerMessageBox(IDOK, "Wrong Password. ");
  EXPECT_EQ(Project_Unlock_Setup(), -1);
  EXPECT_EQ(LastBox(), "Error: Wrong Password. ");
  AnswerPassword(std::nullopt);
  EXPECT_EQ(Project_Unlock_Setup(), 0);
  AnswerPassword("Key");
  EXPECT_EQ(Project_Unlock_Setup(), 1);
  EXPECT_EQ(ui_.PendingAnswers(), 0u);
}

TEST_F(ProjectDialogs, TheFingerprintBoxShowsThisPcsNumber) {
  // The expected text is only the start of the message; the whole message, number included, is
  // compared at the end.
  ui_.AnswerMessageBox(IDOK, "This PC Hardware Fingerprint Number");
  EXPECT_EQ(Show_Pc_Fingerprint(), 1);
  char text[128];
  const uint32_t f = Pc_Fingerprint();
  // The high 16 bits come before the dash and the low 16 after it, each padded with zeros to four
  // digits: 0x00AB12CD would show as 00AB-12CD, the form that the fingerprint field accepts.
  std::snprintf(text, sizeof text,
                "This PC Hardware Fingerprint Number\r\n\r\n                   %4.4X-%4.4X \r\n",
                f >> 16, f & 0xFFFF);
  EXPECT_EQ(LastBox(), std::string("PC info: ") + text);
}

}  // namespace
}  // namespace programmer
