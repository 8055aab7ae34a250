// Projects through the main dialog on the bench: a locked project named on
// the command line locks the setup and never reaches config.ini, so the
// next start is not unlocked; the unlock password opens the lock from the
// Lock/Unlock Setup command; the File and About menus reach the project
// commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/adapter/adapter.h"
#include "engine/code/code_image.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "platform/ui/headless.h"
#include "platform/usb/bench.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/command_line.h"
#include "programmer/edition/edition.h"
#include "programmer/single/main_dialog.h"
#include "programmer/single/main_dialog_ids.h"
#include "programmer/dialogs/project_dialogs.h"
#include "programmer/files/project_file.h"
#include "programmer/files/setup_file.h"
#include "programmer/tests/setup_test_window.h"
#include "sim/bench/bench.h"

namespace programmer {
namespace {

using platform::ui::MenuState;
using testing::ReadWhole;
using testing::WriteWhole;

// Starts the main dialog on a simulated adapter and follows a project's lock from the command line
// to the menus, config.ini and the next start. A test writes its files, sets g_commandLine and
// calls Open; Close takes the dialog, link and bench down again, so that a second Open in the same
// test acts as a new start. Setup, code, lock state and command line are process globals and the
// files lie in the current directory, so the fixture resets state and removes the files around
// each test.
class ProjectBench : public ::testing::Test {
 protected:
  ProjectBench() : useUi_(ui_) {
    testing::ResetSetupState();
    Project_Forget_Loaded();
    Project_Save_Options_Reset();
    Code_Clear_Main_Image();
    g_commandLine.clear();
    // Replaces the procedure hooks with one that does nothing and one that answers false. The
    // destructor puts empty functions back, so these do not reach later tests.
    Set_Procedure_Seam([](int32_t) {}, [] { return false; });
    for (const char* f : {"config.ini", "prefer.ini", "job.QVCCprj"}) std::filesystem::remove(f);
  }
  ~ProjectBench() override {
    // The dialog goes first, while the state it works on and the headless backend are still in
    // place.
    Close();
    Set_Procedure_Seam({}, {});
    testing::ResetSetupState();
    Project_Forget_Loaded();
    g_commandLine.clear();
    for (const char* f : {"config.ini", "prefer.ini", "job.QVCCprj"}) std::filesystem::remove(f);
  }
  void Open() {
    std::string error;
    bench_ = sim::Bench::Parse("adapter serial=20041234 type=8\n", &error);
    ASSERT_TRUE(bench_) << error;
    // The bench has to be in place before the link is constructed and the dialog opens, so that
    // both meet the simulated adapter.
    scoped_ = std::make_unique<platform::usb::ScopedBench>(bench_);
    Link_Construct();
    Adapter_Reset_State();
    // The splash shows without a switch on the command line and closes
    // itself after its time.
    ui_.OnModal(202, [this](platform::ui::Dialog&) { ui_.Advance(1500); });
    dialog_ = std::make_unique<CVELDRANDlg>(kQuelvaneEdition);
    ui_.Open(*dialog_);
    ui_.Pump();
  }
  void Close() {
    // Taken down in the reverse order of Open: the dialog while the link is there, then the link
    // while the bench is still in place.
    dialog_.reset();
    Link_Close();
    scoped_.reset();
  }
  // A project of the current defaults with ResetPulseTime 60 and a little
  // code, locked as `lock` says.
  void WriteProject(int32_t lock, const std::string& unlock = {}) {
    // This value and the 16 bytes C0 to CF at 0x40 to 0x4F are the project's marks: the tests look
    // for 60 and a count of 16 after loading.
    g_setup.ResetPulseTime = 60;
    for (int i = 0; i < 16; ++i) {
      Code_Image_Put(g_code.image, 0x40 + i, static_cast<uint8_t>(0xC0 + i));
    }
    ProjectSaveRequest request;
    request.programKeyword = "QVChipcon";
    request.programName = "Quelvane-CC";
    request.lockOptions = lock;
    request.unlockKeyText = unlock;
    ASSERT_EQ(Project_File_Write("job.QVCCprj", request), 1);
    // Setup and code are wiped once the file is written, so a later 60 or 16 can only have come
    // from reading the project.
    testing::ResetSetupState();
    Code_Clear_Main_Image();
  }
  CVELDRANDlg& D() { return *dialog_; }

  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend useUi_;
  std::shared_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::usb::ScopedBench> scoped_;
  std::unique_ptr<CVELDRANDlg> dialog_;
};

TEST_F(ProjectBench, ALockedProjectNeverReachesConfigIniAndTheNextStartIsUnlocked) {
  // 25 in config.ini against 60 in the project tells which of the two a start took its setup from.
  WriteWhole("config.ini", "MCU_name\t\tCC2510F32\r\nResetPulseTime\t\t 25 \r\n");
  const std::string before = ReadWhole("config.ini");
  WriteProject(kLockProject);

  g_commandLine = "-prj job.QVCCprj";
  Open();
  // The load must be silent; a box that did appear is reported with its text.
  for (const auto& box : ui_.MessageBoxes()) ADD_FAILURE() << box.text;
  EXPECT_EQ(g_setup.ResetPulseTime, 60);
  EXPECT_EQ(Code_Count_Defined(0), 16);
  EXPECT_EQ(g_app.setupUnlock.load(), 0);
  EXPECT_EQ(D().GetMenuState(ids::kMenuOpenProject), MenuState::kGrayed);
  // This lock has no unlock password, so the lock command is grayed too. With
  // kLockUnlockWithPassword, as in the next test, it stays enabled.
  EXPECT_EQ(D().GetMenuState(ids::kMenuLockSetup), MenuState::kGrayed);
  D().Exit();
  EXPECT_EQ(ReadWhole("config.ini"), before) << "the project's setup leaked into config.ini";
  Close();

  // Without this reset the second start would inherit 60 and the lock from memory, and would prove
  // nothing about config.ini.
  testing::ResetSetupState();
  g_commandLine.clear();
  Open();
  EXPECT_EQ(g_setup.ResetPulseTime, 25);
  EXPECT_EQ(g_app.setupUnlock.load(), 255);
  EXPECT_EQ(g_app.projectLockOptions, 0);
  EXPECT_FALSE(Project_Setup_Protected());
  // An ordinary setup is written at the end again.
  g_setup.ResetPulseTime = 30;
  D().Exit();
  EXPECT_NE(ReadWhole("config.ini").find("ResetPulseTime\t\t 30 \r\n"), std::string::npos);
}

TEST_F(ProjectBench, TheUnlockPasswordOpensTheLockFromTheLockCommand) {
  WriteProject(kLockProject | kLockUnlockWithPassword, "let me in");
  g_commandLine = "job.QVCCprj";  // the whole command line names the project
  Open();
  ASSERT_EQ(g_app.setupUnlock.load(), 0);
  ASSERT_EQ(D().GetMenuState(ids::kMenuLockSetup), MenuState::kEnabled);

  ui_.OnModal(project_ids::kPasswordDialog, [this](platform::ui::Dialog& d) {
    ui_.Type(d, project_ids::kPassword, "let me out");
    ui_.Click(d, platform::ui::IDOK);
  });
  // The password script and this answer are both queued before the menu command, because the
  // dialog and the box run inside that call.
  ui_.AnswerMessageBox(platform::ui::IDOK, "Wrong Password. ");
  ui_.Menu(D(), ids::kMenuLockSetup);
  EXPECT_EQ(g_app.setupUnlock.load(), 0);

  ui_.OnModal(project_ids::kPasswordDialog, [this](platform::ui::Dialog& d) {
    ui_.Type(d, project_ids::kPassword, "let me in");
    ui_.Click(d, platform::ui::IDOK);
  });
  ui_.Menu(D(), ids::kMenuLockSetup);
  EXPECT_EQ(g_app.setupUnlock.load(), 255);
  // Unlocking leaves 0x08 in the lock options, not the 0 seen after a start without a project.
  EXPECT_EQ(g_app.projectLockOptions, 0x08);
  EXPECT_EQ(ui_.PendingAnswers(), 0u);
}

TEST_F(ProjectBench, TheMenusReachTheProjectCommands) {
  Open();
  ui_.AnswerMessageBox(platform::ui::IDOK, "This PC Hardware Fingerprint Number");
  ui_.Menu(D(), ids::kMenuFingerprint);
  EXPECT_EQ(ui_.MessageBoxes().back().caption, "PC info");

  // 44 goes into the saved project and 10 replaces it in memory before opening, so reading 44
  // afterwards shows that the file was loaded.
  g_setup.ResetPulseTime = 44;
  ui_.OnModal(project_ids::kOptionsDialog,
              [this](platform::ui::Dialog& d) { ui_.Click(d, platform::ui::IDOK); });
  ui_.AnswerFileDialog((std::filesystem::current_path() / "job.QVCCprj").string());
  ui_.Menu(D(), ids::kMenuSaveProject);
  ASSERT_TRUE(std::filesystem::exists("job.QVCCprj"));

  g_setup.ResetPulseTime = 10;
  ui_.AnswerFileDialog((std::filesystem::current_path() / "job.QVCCprj").string());
  ui_.Menu(D(), ids::kMenuOpenProject);
  EXPECT_EQ(g_setup.ResetPulseTime, 44);
  // The dialog was answered with a full path, but the field shows the file name alone.
  EXPECT_EQ(D().Text(ids::kCodeFileName), "job.QVCCprj");
  for (const std::string& problem : ui_.ScriptProblems()) ADD_FAILURE() << problem;
}

}  // namespace
}  // namespace programmer
