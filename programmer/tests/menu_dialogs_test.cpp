// The main dialog's menu commands open the settings dialogs, views and the
// About box, and take up what they changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/adapter/adapter.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "platform/ui/headless.h"
#include "platform/usb/bench.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/command_line.h"
#include "programmer/dialogs/about_dialog.h"
#include "programmer/dialogs/checksum_dialog.h"
#include "programmer/dialogs/combine_dialog.h"
#include "programmer/dialogs/options_dialog.h"
#include "programmer/dialogs/reset_dialog.h"
#include "programmer/dialogs/speed_dialog.h"
#include "programmer/edition/edition.h"
#include "programmer/single/main_dialog.h"
#include "programmer/files/setup_file.h"
#include "programmer/single/main_dialog_ids.h"
#include "programmer/window/views.h"
#include "sim/bench/bench.h"

namespace programmer {
namespace {

using platform::ui::Dialog;

// Each test starts with the window already open on a simulated adapter. Scripts given to ui_ act
// on a modal dialog from inside the menu call that opens it, so they must be set before that call.
class MenuDialogs : public ::testing::Test {
 protected:
  MenuDialogs() : useUi_(ui_) {
    App_State_Reset();
    Setup_Reset_Defaults();
    Code_Clear_Main_Image();
    g_commandLine.clear();
    // The start-up runs this dialog to its end, so its answer must be there before the window
    // opens.
    ui_.OnModal(StartUp2View::kDialogId, [](Dialog& d) { d.EndDialog(platform::ui::IDOK); });
    // Procedure buttons do nothing and report idle, so a busy state seen in a test comes from the
    // window itself.
    Set_Procedure_Seam([](int32_t) {}, [] { return false; });
    std::string error;
    bench_ = sim::Bench::Parse("adapter serial=20041234 type=8\n", &error);
    scoped_ = std::make_unique<platform::usb::ScopedBench>(bench_);
    Link_Construct();
    Adapter_Reset_State();
    // The table ends with a null record. The setup keeps the table index, and it has to be set
    // before WriteSetupFile puts the setup into the file the window starts from.
    for (int32_t i = 0; const DeviceRecord* r = Devtable_Record(i); ++i) {
      if (std::string(r->name) == "CC2510F32") g_setup.SelectedProcessorIndex = i;
    }
    // The window starts from config.ini in the working folder.
    WriteSetupFile(Config_Ini_Path(), kSetupFlagsBase | kSetupConfigIni);
    dialog_ = std::make_unique<CVELDRANDlg>(kQuelvaneEdition);
    ui_.Open(*dialog_);
    ui_.Pump();
  }
  ~MenuDialogs() override {
    // The dialog uses the link, and the link the bench, so they go in that order.
    dialog_.reset();
    Link_Close();
    scoped_.reset();
    Set_Procedure_Seam({}, {});
    App_State_Reset();
    Setup_Reset_Defaults();
    g_commandLine.clear();
  }
  bool Ran(int id) {
    // Kept in a local so that begin and end belong to the same list.
    const auto modals = ui_.ModalsRun();
    return std::find(modals.begin(), modals.end(), id) != modals.end();
  }

  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend useUi_;
  std::shared_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::usb::ScopedBench> scoped_;
  std::unique_ptr<CVELDRANDlg> dialog_;
};

TEST_F(MenuDialogs, EachCommandOpensItsDialog) {
  struct Case {
    int menu;
    int dialog;
  } cases[] = {{ids::kMenuSpeed, CommSpeedDlg::kDialogId},
               {ids::kMenuDeviceReset, ResetOptionDlg::kDialogId},
               {ids::kMenuChecksumOptions, CRC_Dlg::kDialogId},
               {ids::kMenuMemoryOptions, OptionsDlg::kDialogId},
               {ids::kMenuCodeView, MemoryViewDlg::kDialogId},
               {ids::kMenuFlashView, TargetMemViewDlg::kDialogId},
               {ids::kMenuAbout, AboutPrg::kDialogId}};
  for (const Case& c : cases) {
    // Ends the dialog as soon as it opens, so that the menu call returns and the loop can go on.
    ui_.OnModal(c.dialog, [](Dialog& d) { d.EndDialog(platform::ui::IDCANCEL); });
    ASSERT_TRUE(ui_.Menu(*dialog_, c.menu)) << c.menu;
    EXPECT_TRUE(Ran(c.dialog)) << c.menu;
  }
  EXPECT_TRUE(ui_.ScriptProblems().empty());
}

TEST_F(MenuDialogs, TheWindowTakesUpWhatTheDialogsStored) {
  // The speed dialog keeps the idle work away while it is open.
  bool busyWhileOpen = false;
  ui_.OnModal(CommSpeedDlg::kDialogId, [&](Dialog& d) {
    // Runs while the menu call below is still inside the dialog; Busy() has to be true here and
    // false once that call has returned.
    busyWhileOpen = dialog_->Busy();
    d.UserClick(CommSpeedDlg::kSpeed1M);
    d.UserClick(CommSpeedDlg::kOk);
  });
  ASSERT_TRUE(ui_.Menu(*dialog_, ids::kMenuSpeed));
  EXPECT_TRUE(busyWhileOpen);
  EXPECT_FALSE(dialog_->Busy());
  EXPECT_EQ(dialog_->Text(ids::kInterfaceSpeed), "Communication up to 1 Mb/s");

  // The options dialog lists the protection texts built for the device,
  // and the window shows the erase mode chosen there.
  std::vector<std::string> listed;
  ui_.OnModal(OptionsDlg::kDialogId, [&](Dialog& d) {
    listed = d.Items(OptionsDlg::kWriteProtect);
    d.UserClick(OptionsDlg::kEraseAppend);
    d.UserClick(OptionsDlg::kOk);
  });
  ASSERT_TRUE(ui_.Menu(*dialog_, ids::kMenuMemoryOptions));
  // Stops on a wrong count, since the loop below reads eight rows by index.
  ASSERT_EQ(listed.size(), 8u);
  for (int row = 0; row < 8; ++row) EXPECT_EQ(listed[row], dialog_->Protection(row).longText);
  // Index 0 is the append mode chosen in the dialog, and the window shows it as text.
  EXPECT_EQ(g_setup.FlashEraseModeIndex, 0);
  EXPECT_EQ(dialog_->Text(ids::kMemoryOption), "* Append only *");
}

TEST_F(MenuDialogs, CombineThenOffersToSaveAndShowsTheCode) {
  // An old name is stored first, so that the checks at the end show it was dropped although the
  // user refused to save.
  g_app.codeFileName = "/fw/old.hex";
  g_app.codeFileTitle = "old.hex";
  // One command needs three scripted steps: the combine dialog is left by Exit, the question is
  // answered No, and the code view is closed. Leaving with no file chosen still brings the
  // question and the view.
  ui_.OnModal(CombineFiles::kDialogId, [](Dialog& d) { d.UserClick(CombineFiles::kExit); });
  ui_.AnswerMessageBox(platform::ui::IDNO, "Would you like to save the Combined Code Data File");
  ui_.OnModal(MemoryViewDlg::kDialogId, [](Dialog& d) { d.UserClick(MemoryViewDlg::kExit); });
  ASSERT_TRUE(ui_.Menu(*dialog_, ids::kMenuCombine));
  EXPECT_TRUE(Ran(CombineFiles::kDialogId));
  EXPECT_TRUE(Ran(MemoryViewDlg::kDialogId));
  EXPECT_EQ(g_app.codeFileName, "");
  EXPECT_EQ(dialog_->Text(ids::kCodeFileName), "");
  EXPECT_TRUE(ui_.ScriptProblems().empty());
}

}  // namespace
}  // namespace programmer
