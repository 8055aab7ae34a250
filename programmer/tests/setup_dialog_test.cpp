// Setups through the main dialog on the bench: config.ini read at start
// and written at the end, the recent setups in the File menu, the lock
// question after a setup is loaded from the menu (and none at start-up or
// in a script run), and the Preferences menu command.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/adapter/adapter.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "platform/ui/headless.h"
#include "platform/usb/bench.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/command_line.h"
#include "programmer/edition/edition.h"
#include "programmer/single/main_dialog.h"
#include "programmer/single/main_dialog_ids.h"
#include "programmer/dialogs/preferences_dialog.h"
#include "programmer/files/setup_file.h"
#include "programmer/tests/setup_test_window.h"
#include "sim/bench/bench.h"

namespace programmer {
namespace {

using platform::ui::MenuState;
using testing::ReadWhole;
using testing::WriteWhole;

// Walks the device table by index until Devtable_Record returns null, so a name that is not in the
// table gives -1 after the last record.
int32_t DeviceNamed(const char* name) {
  for (int32_t i = 0; const DeviceRecord* r = Devtable_Record(i); ++i) {
    if (std::string(r->name) == name) return i;
  }
  return -1;
}

class SetupDialog : public ::testing::Test {
 protected:
  // The ini files are removed here as well as in the destructor, because they lie in the current
  // directory and one left by an interrupted run would be read by the next dialog.
  SetupDialog() : useUi_(ui_) {
    testing::ResetSetupState();
    g_commandLine.clear();
    // The procedure hooks do nothing and answer false, so these tests run no real procedure on the
    // chip.
    Set_Procedure_Seam([](int32_t) {}, [] { return false; });
    std::filesystem::remove("config.ini");
    std::filesystem::remove("prefer.ini");
  }
  // Teardown runs opposite to Open: the dialog goes while the link and the bench still exist, then
  // the link is closed, and the simulated USB bench is released last.
  ~SetupDialog() override {
    dialog_.reset();
    Link_Close();
    scoped_.reset();
    Set_Procedure_Seam({}, {});
    testing::ResetSetupState();
    std::filesystem::remove("config.ini");
    std::filesystem::remove("prefer.ini");
  }
  // Kept apart from the constructor so that a test can write config.ini before the dialog starts.
  // A failed ASSERT here returns from Open alone; the test body would carry on without a dialog.
  void Open() {
    std::string error;
    bench_ = sim::Bench::Parse("adapter serial=20041234 type=8\n", &error);
    ASSERT_TRUE(bench_) << error;
    scoped_ = std::make_unique<platform::usb::ScopedBench>(bench_);
    Link_Construct();
    Adapter_Reset_State();
    dialog_ = std::make_unique<CVELDRANDlg>(kQuelvaneEdition);
    ui_.Open(*dialog_);
    ui_.Pump();
  }
  CVELDRANDlg& D() { return *dialog_; }
  std::string Path(const std::string& name) {
    return (std::filesystem::current_path() / name).string();
  }

  // Declared before useUi_, which is built from it; members are destroyed in reverse, so the
  // backend outlives its scope object.
  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend useUi_;
  std::shared_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::usb::ScopedBench> scoped_;
  std::unique_ptr<CVELDRANDlg> dialog_;
};

TEST_F(SetupDialog, StartReadsConfigIniWithoutAskingAndTheEndWritesIt) {
  // Must be written before Open. The device is stored by name and has to come back as its index in
  // the device table, and the padded " 25 " has to read as 25.
  WriteWhole("config.ini", "SetupFileX1\t\t" + Path("line3.cfg") +
                               "   \r\n"
                               "SetupFileX2\t\t" +
                               Path("older.cfg") +
                               "   \r\n"
                               "MCU_name\t\tCC2510F32\r\n"
                               "ResetPulseTime\t\t 25 \r\n");
  Open();
  EXPECT_TRUE(ui_.MessageBoxes().empty());
  // 255 means unlocked; a locked setup holds 0.
  EXPECT_EQ(g_app.setupUnlock.load(), 255);
  EXPECT_EQ(g_setup.SelectedProcessorIndex, DeviceNamed("CC2510F32"));
  EXPECT_EQ(D().Items(ids::kDeviceList)[D().Selection(ids::kDeviceList)], "CC2510F32");
  EXPECT_EQ(g_setup.ResetPulseTime, 25);
  EXPECT_EQ(D().MenuText(ids::kMenuRecent[0]), Recent_Setup_Menu_Text(1, Path("line3.cfg")));
  EXPECT_EQ(D().GetMenuState(ids::kMenuRecent[1]), MenuState::kEnabled);
  EXPECT_EQ(D().GetMenuState(ids::kMenuRecent[2]), MenuState::kGrayed);  // no name

  // 40 differs from the 25 in the file, so finding it after Exit proves that the current setup was
  // written and not that the old file survived.
  g_setup.ResetPulseTime = 40;
  D().Exit();
  const std::string saved = ReadWhole("config.ini");
  EXPECT_NE(saved.find("ResetPulseTime\t\t 40 \r\n"), std::string::npos);
  EXPECT_NE(saved.find("SetupFileX1\t\t" + Path("line3.cfg") + "   \r\n"), std::string::npos);
}

TEST_F(SetupDialog, ASetupLoadedFromTheMenuAsksWhetherToLockIt) {
  Open();
  WriteWhole("job.cfg", "ResetIdleTime 99\r\n");
  // Both answers are queued before the menu command, which asks for the file and then about the
  // lock before it returns.
  ui_.AnswerFileDialog(Path("job.cfg"));
  ui_.AnswerMessageBox(platform::ui::IDYES, "lock current Setup");
  ui_.Menu(D(), ids::kMenuLoadSetup);
  EXPECT_EQ(g_setup.ResetIdleTime, 99);
  EXPECT_EQ(g_app.setupUnlock.load(), 0);
  // Zero pending answers shows that the file dialog and the lock question both really came up.
  EXPECT_EQ(ui_.PendingAnswers(), 0u);
  EXPECT_EQ(g_recentSetups[0], Path("job.cfg"));
  // The entry has a name by now, so it is the lock that grays it, unlike the empty third entry in
  // the start-up test.
  EXPECT_EQ(D().GetMenuState(ids::kMenuRecent[0]), MenuState::kGrayed);  // locked
}

TEST_F(SetupDialog, AScriptRunLoadsASetupWithoutTheQuestionAndUnlocked) {
  Open();
  WriteWhole("job.cfg", "ResetIdleTime 77\r\nScriptFileName  /scripts/next.sf\r\n");
  // Starts out locked, so the 255 checked below must come from the load itself.
  g_app.setupUnlock = 0;
  g_app.scriptRunning = 1;
  LoadSetupFile(Path("job.cfg"), kSetupFlagsBase | kSetupAlsoCode);
  g_app.scriptRunning = 0;
  EXPECT_TRUE(ui_.MessageBoxes().empty());
  EXPECT_EQ(g_app.setupUnlock.load(), 255);
  EXPECT_EQ(g_setup.ResetIdleTime, 77);
  // A running script keeps its own name.
  EXPECT_EQ(g_app.scriptFileName, "");

  // Outside a script the name is taken and the script loaded, not run.
  ui_.AnswerMessageBox(platform::ui::IDNO, "lock current Setup");
  // The same file is loaded again with scriptRunning back at 0; this time the question comes, and
  // answering No leaves the setup at 255.
  LoadSetupFile(Path("job.cfg"), kSetupFlagsBase | kSetupAlsoCode);
  EXPECT_EQ(g_app.scriptFileName, "/scripts/next.sf");
  EXPECT_EQ(D().Text(ids::kScriptFile), "Script: next.sf");
  EXPECT_EQ(g_app.setupUnlock.load(), 255);
}

TEST_F(SetupDialog, ThePreferencesMenuOpensTheDialog) {
  Open();
  bool shown = false;
  // The handler has to be registered before the menu command. Its Cancel click ends the modal
  // dialog, and the flag catches a command that opens nothing, since the handler's own checks
  // would then never run.
  ui_.OnModal(prefs_ids::kDialog, [&](platform::ui::Dialog& d) {
    shown = true;
    EXPECT_EQ(d.Caption(), "Preferences");
    ui_.Click(d, platform::ui::IDCANCEL);
  });
  ui_.Menu(D(), ids::kMenuPreferences);
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace programmer
