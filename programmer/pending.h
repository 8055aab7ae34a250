// Parts of the programmer that are not built yet, under the names their
// Parts give them, with minimal bodies (pending.cpp). Start-up reaches
// them through PendingStartupActions until the main dialog brings the
// real ones; each function here goes away when its Part is built.
#pragma once

#include <cstdint>
#include <string>

#include "programmer/startup.h"

namespace programmer {

// Setup files and config.ini: reset, load, write; projects; IEEE/SN list.
void NewSetup(int32_t mode);
int32_t LoadSetupFile(const std::string& path, int32_t flags);
int32_t WriteSetupFile(const std::string& path, int32_t flags);
int32_t OpenProject(const std::string& path);
int32_t OpenIeeeSnListFile(const std::string& path);
// prefer.ini.
void Preferences_Load();
// Code files.
int32_t ReadCodeFile(int32_t mode);
// Scripts.
int32_t Script_File_Load();
int32_t RunScriptFile();
// Serial numbers and IEEE addresses.
void Serial_Prepare_Next();
// The splash dialog.
void Show_Splash();
// The adapter connection of the procedure frame.
void ConnectAdapter();
// The main dialog: runs it modally; result the program's exit status.
int Run_Main_Dialog();

// Start-up through the functions above.
class PendingStartupActions final : public StartupActions {
 public:
  void PrepareMenus() override;
  void PrepareControls() override;
  void ShowSplash() override;
  void ConnectAdapter() override;
  void FillVccList() override;
  void RefreshStatusLamps() override;
  void NewSetup(int32_t mode) override;
  void PreferencesLoad() override;
  int32_t OpenProject(const std::string& path) override;
  int32_t LoadSetupFile(const std::string& path, int32_t flags) override;
  int32_t ReadCodeFile(int32_t mode) override;
  int32_t OpenIeeeSnListFile(const std::string& path) override;
  void SetScriptButtonCaption(const std::string& caption) override;
  int32_t ScriptFileLoad() override;
  void SerialPrepareNext() override;
  void RefreshSetupState() override;
  int32_t RunScriptFile() override;
  void Exit() override;
  void KillIdleTimer() override;
  int32_t WriteSetupFile(const std::string& path, int32_t flags) override;
};

}  // namespace programmer
