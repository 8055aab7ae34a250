// Every kind of modal the programmer can open, without a display: none is
// shown, each is answered Cancel (No for a Yes/No box), and its note goes to
// the report (and the standard error). With a display the same calls reach
// the window system.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/ui/headless.h"
#include "platform/ui/modal_door.h"
#include "programmer/dialogs/adapter_selector.h"
#include "programmer/dialogs/project_dialogs.h"
#include "programmer/dialogs/serial_dialogs.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/exit_status.h"
#include "programmer/edition/message_box.h"
#include "programmer/edition/report.h"
#include "programmer/files/code_file_read.h"
#include "programmer/files/setup_file.h"
#include "programmer/run/steps.h"
#include "programmer/script/script.h"
#include "programmer/single/main_dialog.h"
#include "programmer/single/main_dialog_ids.h"

namespace programmer {
namespace {

namespace ui = platform::ui;

struct Kind {
  const char* name;
  std::function<int()> open;  // the answer, where the caller gets one
  int unattended;             // the answer without a display
  std::string noted;          // in the report
};

const Kind kKinds[] = {
    {"yes/no box",
     [] { return Message_Box_Real("Erase it?", "Question", ui::MB_YESNO | ui::MB_ICONQUESTION); },
     ui::IDNO, "Message box \"Question\" answered No (no display to show it):\r\nErase it?\r\n"},
    {"error box", [] { return Message_Box_Real("Broken", "Error", ui::MB_OK); }, ui::IDCANCEL,
     "Message box \"Error\" answered Cancel (no display to show it):\r\nBroken\r\n"},
    {"setup file dialog",
     [] {
       Setup_Menu_Command(ids::kMenuLoadSetup);
       return 0;
     },
     0, "File dialog \"Load Setup\" answered Cancel (no display to show it)\r\n"},
    {"code file dialog", [] { return Open_Code_File_For_Run(); }, 0,
     "File dialog \"Open Code File\" answered Cancel (no display to show it)\r\n"},
    {"script file dialog",
     [] {
       Open_Script_File_Dialog();
       return g_app.scriptLoaded;
     },
     0, "File dialog \"Script File (*.sf)\" answered Cancel (no display to show it)\r\n"},
    {"serial-number editor",
     [] {
       Open_Sn_Editor();
       return Current_Serial().editCancelled;
     },
     1, "Dialog \"IEEE Address & Serial Number Editor\" answered Cancel (no display to show it)"},
    {"project password",
     [] {
       std::string password = "left";
       return Ask_Project_Password("Enter password.", password);
     },
     0, "Dialog \"Password\" answered Cancel (no display to show it)"},
    {"unlock password", [] { return Unlock_Password_Dialog(); }, 0,
     "Dialog \"Password\" answered Cancel (no display to show it)"},
    {"project options", [] { return Ask_Project_Options(); }, 0,
     "Dialog \"Project Security Options\" answered Cancel (no display to show it)"},
    {"adapter selector",
     [] {
       Show_Adapter_Selector();
       return 0;
     },
     0, "answered Cancel (no display to show it)"},
};

class UnattendedModals : public ::testing::Test {
 protected:
  UnattendedModals() {
    App_State_Reset();
    Script_State_Reset();
    Report_Clear_All();
  }
  ~UnattendedModals() override {
    App_State_Reset();
    Script_State_Reset();
  }

  ui::HeadlessBackend ui_;
  ui::ScopedBackend useUi_{ui_};
};

TEST_F(UnattendedModals, WithoutADisplayNoneIsShownAndEachIsAnsweredCancel) {
  g_app.noDisplay = 1;
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    Report_Clear_All();
    EXPECT_EQ(kind.open(), kind.unattended);
    EXPECT_NE(Report_Text().find(kind.noted), std::string::npos) << Report_Text();
  }
  EXPECT_TRUE(ui_.MessageBoxes().empty());
  EXPECT_TRUE(ui_.FileDialogs().empty());
  EXPECT_TRUE(ui_.ModalsRun().empty());
  // Before the window is up nobody could acknowledge a fault of the start.
  EXPECT_TRUE(Startup_Failed());
}

TEST_F(UnattendedModals, WithADisplayEachIsShown) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const size_t before =
        ui_.MessageBoxes().size() + ui_.FileDialogs().size() + ui_.ModalsRun().size();
    kind.open();
    EXPECT_GT(ui_.MessageBoxes().size() + ui_.FileDialogs().size() + ui_.ModalsRun().size(),
              before);
  }
  EXPECT_EQ(Report_Text().find("no display"), std::string::npos);
  EXPECT_FALSE(Startup_Failed());
}

// In a script run a box nobody can answer ends the script after its
// command; the script's own questions keep the answers it gives them.
TEST_F(UnattendedModals, InAScriptOnlyTheBoxesNobodyCanAnswerEndIt) {
  g_app.noDisplay = 1;
  g_app.scriptAutoRun = 1;
  EXPECT_EQ(Message_Box_Auto("Continue?", "Question", ui::MB_YESNO), ui::IDYES);
  EXPECT_EQ(g_script.stopRequested.load(), 0);
  EXPECT_TRUE(Report_Text().empty());
  g_app.forceRealBox = 1;  // GUIMSGBOX ENABLE
  EXPECT_EQ(Message_Box_Auto("Continue?", "Question", ui::MB_YESNO), ui::IDNO);
  EXPECT_NE(Report_Text().find("answered No (no display to show it)"), std::string::npos);
  EXPECT_TRUE(ui_.MessageBoxes().empty());
}

}  // namespace
}  // namespace programmer
