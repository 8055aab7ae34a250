#include "programmer/startup/startup.h"

#include <cstdio>

#include "engine/adapter/supply.h"
#include "engine/link/link.h"
#include "engine/target/power.h"
#include "engine/util/timing.h"
#include "platform/ui/dialog.h"
#include "platform/ui/types.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/command_line.h"
#include "programmer/edition/edition.h"
#include "programmer/edition/exit_status.h"
#include "programmer/edition/message_box.h"
#include "programmer/edition/procedure.h"
#include "programmer/edition/report.h"
#include "programmer/files/project_file.h"
#include "programmer/files/setup_file.h"
#include "protocol/opcodes.h"

namespace programmer {

bool Startup_Shows_Splash() {
  return Command_Line_Find_Option("-") == 0;
}

void Main_Dialog_Start(StartupActions& actions, MainDialog& dialog, const Edition& edition) {
  actions.PrepareMenus();
  g_app.mainDialog = &dialog;
  g_app.programFolder = Program_Folder();
  if (Startup_Shows_Splash()) actions.ShowSplash();
  actions.PrepareControls();
  g_app.controlsReady = 0;
  g_app.writtenSinceErase = 3;

  actions.ConnectAdapter();
  ApplyCommandLine(actions, edition);

  Link_New_Packet();
  actions.FillVccList();
  if (g_link.openFlag != 0) {
    Link_Add_Command({protocol::ADP_PORT_INIT});
    Tgt_Power(0);
    Adapter_Measure_Vcc();
    char serial[sizeof g_link.serialText];
    Link_Serial_Text(serial);
  }

  g_app.controlsReady = 1;
  actions.RefreshSetupState();
  actions.RefreshStatusLamps();

  platform::ui::Dialog& window = dialog.Window();
  window.SetTimer(edition.idleTimerId, edition.idleTimerPeriodMs);
  g_app.dialogUp = 1;
  window.PostCommand(edition.startupCommand);
}

StartupResult ApplyCommandLine(StartupActions& actions, const Edition& edition) {
  StartupResult result;
  Report_Clear_All();
  g_app.startingUp = 1;

  actions.NewSetup(0);
  actions.PreferencesLoad();
  g_app.configIniPath = Config_Ini_Path();

  const bool lockRequested = Command_Line_Find_Option("-lock") == 1;
  if (lockRequested) {
    g_app.projectLockOptions |= kLockAfterStartup;
  } else {
    g_app.projectLockOptions &= ~kLockAfterStartup;
  }

  // A command line that is a project path opens it; one that begins with a
  // switch is not a path, even when it ends in a project's extension
  // ("-prj board.QVCCprj" opens board.QVCCprj below).
  const size_t first = g_commandLine.find_first_not_of(" \t");
  const bool startsWithSwitch = first != std::string::npos && g_commandLine[first] == '-';
  if (!startsWithSwitch && Command_Line_Has_Extension(g_commandLine, edition.projectExtension)) {
    result.projectOpened = true;
    actions.OpenProject(g_commandLine);
  } else if (Command_Line_Find_Option("-prj") == 1) {
    result.projectOpened = true;
    actions.OpenProject(g_switchArgument);
  } else {
    const bool codeGiven = Command_Line_Find_Option("-cf") == 1;
    const std::string codeFile = g_switchArgument;
    int32_t flags = codeGiven ? kSetupFlagsBase : kSetupFlagsBase | kSetupAlsoCode;
    std::string setupFile;
    if (Command_Line_Find_Option("-sf") == 1) {
      setupFile = g_switchArgument;
    } else {
      setupFile = g_app.configIniPath;
      flags |= kSetupConfigIni;
    }
    actions.LoadSetupFile(setupFile, flags);
    const std::string setupCode = g_app.codeFileName;
    if (codeGiven) {
      g_app.codeFileName = codeFile;
      g_app.codeFileTitle = File_Title(codeFile);
    }
    // A -cf file that cannot be read leaves the setup's code file named.
    if (actions.ReadCodeFile(CodeRead::kMain) != 1 && codeGiven) {
      g_app.codeFileName = setupCode;
      g_app.codeFileTitle = File_Title(setupCode);
    }
  }

  if (Command_Line_Find_Option("-nf") == 1) actions.OpenIeeeSnListFile(g_switchArgument);

  if (!result.projectOpened && Command_Line_Find_Option("-rf") == 1) {
    g_app.scriptFileName = g_switchArgument;
    g_app.scriptFileTitle = File_Title(g_app.scriptFileName);
    g_app.scriptLoaded = 1;
    g_app.scriptAutoRun = 1;
    result.scriptLoaded = true;
    actions.SetScriptButtonCaption(Script_Button_Caption(g_app.scriptFileTitle));
    actions.ScriptFileLoad();
  }

  actions.SerialPrepareNext();

  // A project or setup read above may have replaced the lock options; the
  // switch still asks for the lock.
  if (lockRequested) g_app.projectLockOptions |= kLockAfterStartup;
  if ((g_app.projectLockOptions & kLockAfterStartup) != 0) {
    g_app.setupUnlock = 0;
    result.locked = true;
    actions.RefreshSetupState();
  }
  g_app.startingUp = 0;
  return result;
}

bool OnStartupCommand(StartupActions& actions) {
  const bool scriptToRun = g_app.scriptLoaded == 1 && g_app.scriptAutoRun.load() == 1;
  // Without a display only a script can run (the program does not start
  // without -rf): after a fault at start-up that nobody could acknowledge,
  // or with a project, which runs no script, the program ends at once.
  const bool scriptAsked = Command_Line_Find_Option("-rf") == 1;
  if (g_app.noDisplay != 0 && scriptAsked && (!scriptToRun || Startup_Failed())) {
    std::fprintf(stderr, "%s: %s\n", std::string(CurrentEdition().programName).c_str(),
                 Startup_Failed() ? "start-up failed without a display; the script is not run"
                                  : "a project runs no script (-rf), and without a display nothing "
                                    "else can run");
    Note_Startup_Failure();
    actions.Exit();
    return true;
  }
  if (!scriptToRun) return false;
  Delay_Ms(100);
  if (actions.ScriptFileLoad() != 1) {
    Note_Script_Error();
    Message_Box_Real("Script File Open or Read Error\r\n\r\n" + g_app.scriptFileName, "Error",
                     platform::ui::MB_OK | platform::ui::MB_ICONERROR);
  }
  actions.RunScriptFile();
  actions.Exit();
  return true;
}

void ShutDown(StartupActions& actions) {
  actions.KillIdleTimer();
  Link_Close();
  // A locked or protected project's setup never goes to config.ini in plain
  // text: the file keeps the setup it had before the project was opened.
  // A config.ini that could not be read at start-up is kept as well.
  if (!Project_Setup_Protected() && !Config_Ini_Kept()) {
    actions.WriteSetupFile(g_app.configIniPath, kSetupFlagsBase | kSetupConfigIni);
  }
  g_app.dialogUp = 0;
}

}  // namespace programmer
