// Start-up and shut-down of the programmer: what the main dialog does with
// the command line when it starts (which setup, project, code file, list
// file and script), the start-up command that runs a command-line script
// and closes the program, and the shut-down that writes config.ini.
//
// The steps that belong to other parts of the application (setup files,
// preferences, projects, code files, list files, scripts, serial numbers,
// the window) are reached through StartupActions; the main dialog
// implements it, and tests record what is asked of it.
#pragma once

#include <cstdint>
#include <string>

#include "programmer/files/code_file_read.h"
#include "programmer/files/setup_file.h"

namespace programmer {

struct Edition;
class MainDialog;

class StartupActions {
 public:
  virtual ~StartupActions() = default;
  // The window's own start, before the program folder and the splash: the
  // window menu's About item and the menu.
  virtual void PrepareMenus() = 0;
  // After the splash: icon, controls, lamps, the greyed serialization
  // menu items.
  virtual void PrepareControls() = 0;
  virtual void ShowSplash() = 0;
  // Connects the adapter (honouring -yqd); a failure is reported there.
  virtual void ConnectAdapter() = 0;
  virtual void FillVccList() = 0;
  virtual void RefreshStatusLamps() = 0;
  // Setup defaults (mode 0 at start).
  virtual void NewSetup(int32_t mode) = 0;
  virtual void PreferencesLoad() = 0;
  virtual int32_t OpenProject(const std::string& path) = 0;
  // Flags: bit 0 always, bit 1 also load the code file the setup names,
  // bit 0x10 the config.ini form.
  virtual int32_t LoadSetupFile(const std::string& path, int32_t flags) = 0;
  // Reads the current code file (g_codeFileName); an empty name returns at
  // once.
  virtual int32_t ReadCodeFile(CodeRead mode) = 0;
  virtual int32_t OpenIeeeSnListFile(const std::string& path) = 0;
  virtual void SetScriptButtonCaption(const std::string& caption) = 0;
  // Loads g_scriptFileName; 1 on success.
  virtual int32_t ScriptFileLoad() = 0;
  virtual void SerialPrepareNext() = 0;
  virtual void RefreshSetupState() = 0;
  // Runs the loaded script on the GUI thread.
  virtual int32_t RunScriptFile() = 0;
  // Closes the program as the "Exit" command does.
  virtual void Exit() = 0;
  // Shut-down: the idle timer and config.ini.
  virtual void KillIdleTimer() = 0;
  virtual int32_t WriteSetupFile(const std::string& path, int32_t flags) = 0;
};

// False when a token of the command line begins with '-': the splash
// dialog is shown only without one.
bool Startup_Shows_Splash();

// What start-up chose, for the caller and for tests.
struct StartupResult {
  bool projectOpened = false;  // the command line named a project
  bool scriptLoaded = false;   // -rf named a script
  bool locked = false;         // the setup was locked at the end
};

// The main dialog's start, in its order: menus; the dialog becomes the
// main dialog; the program folder; the splash unless a token begins with
// '-'; controls; the adapter; the command line (ApplyCommandLine); the
// supply list; with an adapter open, the target supply off, measured, and
// the adapter's serial text; the setup state and lamps; then the idle
// timer, the dialog-up flag and the posted start-up command.
void Main_Dialog_Start(StartupActions& actions, MainDialog& dialog, const Edition& edition);

// The start-up routine, called once by the main dialog's start after the
// adapter is connected.
StartupResult ApplyCommandLine(StartupActions& actions, const Edition& edition);

// The start-up command: with a script loaded from the command line, waits
// 100 ms, loads it again (a failure shows a real error box), runs it and
// closes the program. Otherwise does nothing. Result: whether it ran.
bool OnStartupCommand(StartupActions& actions);

// Kills the idle timer, closes the link, writes config.ini (flags 17) and
// takes the dialog down. While a locked (0x01) or password or PC bound
// project is loaded, config.ini is left as it was.
void ShutDown(StartupActions& actions);

}  // namespace programmer
