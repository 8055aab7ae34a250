// Start-up with the command line: which setup, project, code file, list
// file and script are taken, the lock, the splash, the start-up command
// and the shut-down.
#include "programmer/startup/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/ui/headless.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/command_line.h"
#include "programmer/edition/edition.h"
#include "programmer/edition/report.h"
#include "programmer/tests/recording_actions.h"
#include "programmer/tests/test_main_dialog.h"

namespace programmer {

namespace {

using testing::RecordingActions;

// Checks how start-up turns the global g_commandLine into calls, which RecordingActions logs as
// text, and into g_app fields and a StartupResult. Many tests call ApplyCommandLine directly,
// while the StartupCommand fixture adds a virtual clock and a headless UI for the dialog start,
// the start-up command and the shut-down. The command line must be set before the call under test.
// Tests of the later stages clear actions.calls after ApplyCommandLine, so that the comparison
// sees just their own stage.
std::string Ini() {
  return Config_Ini_Path();
}

// One row of the table: a command line and the state expected after it. The calls are compared as
// a whole list, so an extra call or a changed order fails too.
struct StartupCase {
  const char* name;
  std::string commandLine;
  std::vector<std::string> calls;  // after NewSetup and PreferencesLoad
  bool project;
  bool script;
  bool locked;
  std::string codeFile;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StartupCase. Failures then print the row's name instead of its raw bytes.
void PrintTo(const StartupCase& c, std::ostream* os) {
  *os << c.name;
}

// Serves the table and also the TEST_F cases below, which have no parameter and so must not call
// GetParam.
class Startup : public ::testing::TestWithParam<StartupCase> {
 protected:
  void SetUp() override { App_State_Reset(); }
};

TEST_P(Startup, TakesWhatTheCommandLineNames) {
  const StartupCase& c = GetParam();
  g_commandLine = c.commandLine;
  RecordingActions actions;
  const StartupResult result = ApplyCommandLine(actions, kQuelvaneEdition);

  std::vector<std::string> expected = {"NewSetup 0", "PreferencesLoad"};
  expected.insert(expected.end(), c.calls.begin(), c.calls.end());
  EXPECT_EQ(actions.calls, expected);
  EXPECT_EQ(result.projectOpened, c.project);
  EXPECT_EQ(result.scriptLoaded, c.script);
  EXPECT_EQ(g_app.scriptLoaded, c.script ? 1 : 0);
  EXPECT_EQ(g_app.scriptAutoRun.load(), c.script ? 1 : 0);
  EXPECT_EQ(result.locked, c.locked);
  // The unlock value is 0 when locked and 255 when not.
  EXPECT_EQ(g_app.setupUnlock.load(), c.locked ? 0 : 255);
  EXPECT_EQ(g_app.codeFileName, c.codeFile);
  EXPECT_EQ(g_app.startingUp, 0);
  EXPECT_EQ(g_app.configIniPath, Ini());
}

// Switches and the project extension match in either case, and a path may contain blanks up to the
// next switch. A project replaces the setup and code file calls and keeps a script from loading.
// The number after a loaded setup's path is 1 with both -sf and -cf, 2 more without -cf and 16
// more without -sf: an empty line gives 1 + 2 + 16 = 19. The script caption drops the folder and
// keeps 16 characters of the name, "a very long scri".
const StartupCase kStartupCases[] = {
    {"NothingGivenReadsConfigIniAndItsCode",
     "",
     {"LoadSetupFile " + Ini() + " 19", "ReadCodeFile 0", "SerialPrepareNext"},
     false,
     false,
     false,
     ""},
    {"SetupFileWithoutCode",
     "-sf /s/board.cfg",
     {"LoadSetupFile /s/board.cfg 3", "ReadCodeFile 0", "SerialPrepareNext"},
     false,
     false,
     false,
     ""},
    {"CodeFileWithBlankThenList",
     "-cf /home/my files/app.hex -nf /l/list.txt",
     {"LoadSetupFile " + Ini() + " 17", "ReadCodeFile 0", "OpenIeeeSnListFile /l/list.txt",
      "SerialPrepareNext"},
     false,
     false,
     false,
     "/home/my files/app.hex"},
    {"SetupAndCode",
     "-SF /s/b.cfg -Cf /c/a.hex",
     {"LoadSetupFile /s/b.cfg 1", "ReadCodeFile 0", "SerialPrepareNext"},
     false,
     false,
     false,
     "/c/a.hex"},
    {"WholeLineIsAProject",
     "/p/my board.qvccPRJ",
     {"OpenProject /p/my board.qvccPRJ", "SerialPrepareNext"},
     true,
     false,
     false,
     ""},
    {"PrjSwitch",
     "-prj /p/board.QVCCprj -nf l.txt",
     {"OpenProject /p/board.QVCCprj", "OpenIeeeSnListFile l.txt", "SerialPrepareNext"},
     true,
     false,
     false,
     ""},
    {"PrjSwitchAlone",
     "-prj /p/board.QVCCprj",
     {"OpenProject /p/board.QVCCprj", "SerialPrepareNext"},
     true,
     false,
     false,
     ""},
    {"ScriptWithPrjIsNotLoaded",
     "-prj /p/board.QVCCprj -rf /s/run.sf",
     {"OpenProject /p/board.QVCCprj", "SerialPrepareNext"},
     true,
     false,
     false,
     ""},
    {"ScriptAlone",
     "-rf /scripts/a very long script name.sf",
     {"LoadSetupFile " + Ini() + " 19", "ReadCodeFile 0", "Caption Script: a very long scri",
      "ScriptFileLoad", "SerialPrepareNext"},
     false,
     true,
     false,
     ""},
    {"LockLocksAfterStartup",
     "-sf b.cfg -LOCK",
     {"LoadSetupFile b.cfg 3", "ReadCodeFile 0", "SerialPrepareNext", "RefreshSetupState"},
     false,
     false,
     true,
     ""},
};

// GoogleTest needs these names to be unique and made of letters, digits or underscores, so a new
// row's name can't contain blanks or dashes.
INSTANTIATE_TEST_SUITE_P(Table, Startup, ::testing::ValuesIn(kStartupCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The blank in the folder and the one in the file name both stay, while the blank before -lock
// ends the path. The title is what follows the last slash.
TEST_F(Startup, TheCodeFileKeepsItsPathAndName) {
  g_commandLine = "-cf /home/my files/app v2.hex -lock";
  RecordingActions actions;
  ApplyCommandLine(actions, kQuelvaneEdition);
  EXPECT_EQ(g_app.codeFileName, "/home/my files/app v2.hex");
  EXPECT_EQ(g_app.codeFileTitle, "app v2.hex");
}

TEST_F(Startup, LockHoldsEvenWhenTheLoadedSetupClearsTheLockOptions) {
  g_commandLine = "-lock";
  RecordingActions actions;
  // Stands for a loaded setup whose lock options are 0. The lock bit must still be set at the end,
  // so the load may not have the last word on it.
  actions.lockOptionsAfterLoad = 0;
  const StartupResult result = ApplyCommandLine(actions, kQuelvaneEdition);
  EXPECT_TRUE(result.locked);
  EXPECT_EQ(g_app.setupUnlock.load(), 0);
  EXPECT_NE(g_app.projectLockOptions & kLockAfterStartup, 0);
}

TEST_F(Startup, WithoutLockTheBitIsCleared) {
  // Sets a second bit beside the lock bit to show that only the lock bit is removed and 0x01
  // survives.
  g_app.projectLockOptions = kLockAfterStartup | 0x01;
  g_commandLine = "-sf b.cfg";
  RecordingActions actions;
  EXPECT_FALSE(ApplyCommandLine(actions, kQuelvaneEdition).locked);
  EXPECT_EQ(g_app.projectLockOptions, 0x01);
}

// All three texts are filled first, so finding them empty proves that ApplyCommandLine cleared
// them.
TEST_F(Startup, ReportTextsAreEmptiedFirst) {
  AppendReport("old report");
  AppendReportHistory("old history");
  Report_Set_Used_Entries("old entries");
  g_commandLine = "";
  RecordingActions actions;
  ApplyCommandLine(actions, kQuelvaneEdition);
  EXPECT_EQ(Report_Text(), "");
  EXPECT_EQ(Report_History(), "");
  EXPECT_EQ(Report_Used_Entries(), "");
}

// Only the start of a blank-separated token counts: a lone "-" after a project path suppresses the
// splash, but the dash inside "a-b" does not.
TEST(Splash, AnyTokenBeginningWithADashSuppressesIt) {
  struct Case {
    const char* line;
    bool splash;
  } cases[] = {
      {"", true},       {"/p/board.QVCCprj", true},
      {"-x", false},    {"/p/board.QVCCprj -", false},
      {"-LOCK", false}, {"a-b", true},
  };
  for (const Case& c : cases) {
    g_commandLine = c.line;
    EXPECT_EQ(Startup_Shows_Splash(), c.splash) << c.line;
  }
}

// Each backend is declared before the scoped object that installs it, so it is still alive when
// that object is destroyed. The virtual clock lets a test check an exact wait.
class StartupCommand : public ::testing::Test {
 protected:
  StartupCommand() : useClock_(clock_), useUi_(ui_) { App_State_Reset(); }
  ~StartupCommand() override { App_State_Reset(); }

  platform::os::VirtualClock clock_;
  platform::os::ScopedClock useClock_;
  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend useUi_;
};

TEST_F(StartupCommand, TheDialogStartRunsInOrderAndPostsTheStartupCommand) {
  g_commandLine = "-sf b.cfg";
  testing::TestMainDialog dialog;
  ui_.Open(dialog);
  RecordingActions actions;
  Main_Dialog_Start(actions, dialog, kQuelvaneEdition);
  // The adapter is connected before the command line is applied, and the Vcc list and lamps are
  // refreshed after the setup is loaded. ShowSplash is absent because -sf begins with a dash.
  EXPECT_EQ(actions.calls,
            (std::vector<std::string>{"PrepareMenus", "PrepareControls", "ConnectAdapter",
                                      "NewSetup 0", "PreferencesLoad", "LoadSetupFile b.cfg 3",
                                      "ReadCodeFile 0", "SerialPrepareNext", "FillVccList",
                                      "RefreshSetupState", "RefreshStatusLamps"}));
  EXPECT_EQ(g_app.mainDialog, &dialog);
  EXPECT_EQ(g_app.controlsReady, 1);
  EXPECT_EQ(g_app.dialogUp.load(), 1);
  EXPECT_EQ(g_app.writtenSinceErase, 3);
  ASSERT_TRUE(dialog.HasTimer(5));
  EXPECT_EQ(dialog.Timers().at(5), 1500u);
  EXPECT_TRUE(dialog.commands.empty());  // handled after the start returns
  // The posted command reaches the dialog only when the message queue is pumped.
  ui_.Pump();
  EXPECT_EQ(dialog.commands, std::vector<int>{21});
}

TEST_F(StartupCommand, TheSplashShowsOnlyWithoutADashToken) {
  g_commandLine = "/p/board.QVCCprj";
  testing::TestMainDialog dialog;
  ui_.Open(dialog);
  RecordingActions actions;
  Main_Dialog_Start(actions, dialog, kQuelvaneEdition);
  // Guards the two indexed reads below; a shorter list would be read past its end.
  ASSERT_GE(actions.calls.size(), 3u);
  EXPECT_EQ(actions.calls[1], "ShowSplash");
  EXPECT_EQ(actions.calls[2], "PrepareControls");
}

TEST_F(StartupCommand, RunsTheCommandLineScriptAndCloses) {
  g_commandLine = "-rf /s/run.sf";
  RecordingActions actions;
  ApplyCommandLine(actions, kQuelvaneEdition);
  // ApplyCommandLine has already logged a ScriptFileLoad of its own; without the clearing, the
  // list below would not show that OnStartupCommand loads the script again.
  actions.calls.clear();
  const uint64_t before = clock_.NowMs();
  EXPECT_TRUE(OnStartupCommand(actions));
  // The wait runs on the virtual clock, so exactly 100 ms must have passed.
  EXPECT_EQ(clock_.NowMs() - before, 100u);
  EXPECT_EQ(actions.calls, (std::vector<std::string>{"ScriptFileLoad", "RunScriptFile", "Exit"}));
  EXPECT_TRUE(ui_.MessageBoxes().empty());
}

TEST_F(StartupCommand, AnUnreadableScriptShowsARealBoxThenRunsAndCloses) {
  g_commandLine = "-rf /s/missing.sf";
  RecordingActions actions;
  ApplyCommandLine(actions, kQuelvaneEdition);
  actions.calls.clear();
  // Set after ApplyCommandLine, so the first load succeeds and leaves the script marked to run;
  // only the second load, in OnStartupCommand, fails.
  actions.scriptLoadResult = 0;
  // The answer has to be queued before the box opens, because the call below returns only after
  // the box is answered.
  ui_.AnswerMessageBox(platform::ui::IDOK, "Script File Open or Read Error");
  EXPECT_TRUE(OnStartupCommand(actions));
  const auto boxes = ui_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);  // shown although the script runs by itself
  EXPECT_EQ(boxes[0].text, "Script File Open or Read Error\r\n\r\n/s/missing.sf");
  EXPECT_EQ(boxes[0].caption, "Error");
  // The mask compares the icon alone and leaves the button flags out.
  EXPECT_EQ(boxes[0].flags & platform::ui::MB_ICONMASK, platform::ui::MB_ICONERROR);
  EXPECT_EQ(actions.calls, (std::vector<std::string>{"ScriptFileLoad", "RunScriptFile", "Exit"}));
  EXPECT_TRUE(ui_.ScriptProblems().empty());
}

// Unattended without a display nobody can answer the box: the error goes
// to the report and the program still closes.
TEST_F(StartupCommand, AnUnreadableScriptWithoutADisplayIsReportedAndCloses) {
  g_commandLine = "-rf /s/missing.sf";
  RecordingActions actions;
  ApplyCommandLine(actions, kQuelvaneEdition);
  actions.calls.clear();
  actions.scriptLoadResult = 0;
  g_app.noDisplay = 1;
  EXPECT_TRUE(OnStartupCommand(actions));
  g_app.noDisplay = 0;
  EXPECT_TRUE(ui_.MessageBoxes().empty());
  // Searched for rather than compared whole, since the report may hold other text around the
  // message.
  EXPECT_NE(Report_Text().find("Script File Open or Read Error\r\n\r\n/s/missing.sf"),
            std::string::npos);
  EXPECT_EQ(actions.calls, (std::vector<std::string>{"ScriptFileLoad", "RunScriptFile", "Exit"}));
}

TEST_F(StartupCommand, DoesNothingWithoutACommandLineScript) {
  // The first line names no script; the second names one, but its project keeps ApplyCommandLine
  // from loading it.
  for (const char* line : {"", "-prj /p/b.QVCCprj -rf /s/run.sf"}) {
    // The fixture resets the state only once per test, so each pass needs its own reset to start
    // clean.
    App_State_Reset();
    g_commandLine = line;
    RecordingActions actions;
    ApplyCommandLine(actions, kQuelvaneEdition);
    actions.calls.clear();
    EXPECT_FALSE(OnStartupCommand(actions)) << line;
    EXPECT_TRUE(actions.calls.empty()) << line;
  }
}

TEST_F(StartupCommand, ShutDownWritesConfigIniAndTakesTheDialogDown) {
  g_commandLine = "";
  RecordingActions actions;
  ApplyCommandLine(actions, kQuelvaneEdition);
  actions.calls.clear();
  // ApplyCommandLine alone brings no dialog up, so the flag is raised by hand for ShutDown to
  // lower.
  g_app.dialogUp = 1;
  ShutDown(actions);
  EXPECT_EQ(actions.calls,
            (std::vector<std::string>{"KillIdleTimer", "WriteSetupFile " + Ini() + " 17"}));
  EXPECT_EQ(g_app.dialogUp.load(), 0);
}

}  // namespace
}  // namespace programmer
