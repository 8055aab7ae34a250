// Minimal bodies of the Parts not built yet. Each does nothing and fails
// what it would load, so that start-up goes on with the defaults.
#include "programmer/pending.h"

#include <cstdio>

#include "programmer/command_line.h"
#include "programmer/edition.h"

namespace programmer {

void NewSetup(int32_t /*mode*/) {}
int32_t LoadSetupFile(const std::string& /*path*/, int32_t /*flags*/) {
  return 0;
}
int32_t WriteSetupFile(const std::string& /*path*/, int32_t /*flags*/) {
  return 0;
}
int32_t OpenProject(const std::string& /*path*/) {
  return 0;
}
int32_t OpenIeeeSnListFile(const std::string& /*path*/) {
  return 0;
}
void Preferences_Load() {}
int32_t ReadCodeFile(int32_t /*mode*/) {
  return 0;
}
int32_t Script_File_Load() {
  return 0;
}
int32_t RunScriptFile() {
  return 0;
}
void Serial_Prepare_Next() {}
void Show_Splash() {}
void ConnectAdapter() {}

int Run_Main_Dialog() {
  const Edition& edition = CurrentEdition();
  std::fprintf(stderr, "%.*s %.*s\n", static_cast<int>(edition.programName.size()),
               edition.programName.data(), static_cast<int>(edition.version.size()),
               edition.version.data());
  for (std::string_view option : kCommandLineSwitches) {
    if (Command_Line_Find_Option(option) == 1) {
      std::fprintf(stderr, "  %.*s \"%s\"\n", static_cast<int>(option.size()), option.data(),
                   g_switchArgument.c_str());
    }
  }
  std::fprintf(stderr, "The main window is not built yet: nothing was done.\n");
  return 1;
}

void PendingStartupActions::PrepareMenus() {}
void PendingStartupActions::PrepareControls() {}
void PendingStartupActions::ShowSplash() {
  Show_Splash();
}
void PendingStartupActions::ConnectAdapter() {
  programmer::ConnectAdapter();
}
void PendingStartupActions::FillVccList() {}
void PendingStartupActions::RefreshStatusLamps() {}
void PendingStartupActions::NewSetup(int32_t mode) {
  programmer::NewSetup(mode);
}
void PendingStartupActions::PreferencesLoad() {
  Preferences_Load();
}
int32_t PendingStartupActions::OpenProject(const std::string& path) {
  return programmer::OpenProject(path);
}
int32_t PendingStartupActions::LoadSetupFile(const std::string& path, int32_t flags) {
  return programmer::LoadSetupFile(path, flags);
}
int32_t PendingStartupActions::ReadCodeFile(int32_t mode) {
  return programmer::ReadCodeFile(mode);
}
int32_t PendingStartupActions::OpenIeeeSnListFile(const std::string& path) {
  return programmer::OpenIeeeSnListFile(path);
}
void PendingStartupActions::SetScriptButtonCaption(const std::string& /*caption*/) {}
int32_t PendingStartupActions::ScriptFileLoad() {
  return Script_File_Load();
}
void PendingStartupActions::SerialPrepareNext() {
  Serial_Prepare_Next();
}
void PendingStartupActions::RefreshSetupState() {}
int32_t PendingStartupActions::RunScriptFile() {
  return programmer::RunScriptFile();
}
void PendingStartupActions::Exit() {}
void PendingStartupActions::KillIdleTimer() {}
int32_t PendingStartupActions::WriteSetupFile(const std::string& path, int32_t flags) {
  return programmer::WriteSetupFile(path, flags);
}

}  // namespace programmer
