/*
 * Holds the program-wide state object and works out the folder paths used with it. The path
 * helpers return their result and leave storing it to the caller. App_State_Reset also clears the
 * exit-status notes and the kept load failure, so those modules start afresh together with g_app.
 */
#include "programmer/edition/app_state.h"

#include <unistd.h>

#include <climits>

#include "platform/os/folders.h"
#include "programmer/edition/exit_status.h"
#include "programmer/edition/load_failure.h"

namespace programmer {

AppState g_app;

std::atomic<int32_t> g_codeValid{0};
int32_t g_codeQuestions = 1;

bool Take_Size_Question() {
  // Bit 0 is cleared on the first true answer, so a second call returns false until the bit is set
  // again.
  if ((g_codeQuestions & 1) == 0) return false;
  g_codeQuestions &= ~1;
  return true;
}

std::string Config_Ini_Path() {
  static constexpr char kName[] = "config.ini";
  char folder[PATH_MAX];
  if (getcwd(folder, sizeof folder) == nullptr) return kName;
  std::string path = folder;
  // A working folder of "/" already ends in a slash and gives "/config.ini".
  if (path.empty() || path.back() != '/') path += '/';
  path += kName;
  // The limit counts the file name as well.
  if (path.size() > kConfigIniPathMax) return kName;
  return path;
}

std::string Program_Folder() {
  std::string folder = platform::os::ProgramFolder();
  if (folder.empty()) return folder;
  if (folder.back() != '/') folder += '/';
  return folder;
}

void App_State_Reset() {
  g_app.mainDialog = nullptr;
  g_app.startingUp = 0;
  g_app.controlsReady = 0;
  g_app.dialogUp = 0;
  g_app.noDisplay = 0;
  g_app.scriptLoaded = 0;
  g_app.scriptAutoRun = 0;
  g_app.scriptRunning = 0;
  g_app.forceRealBox = 0;
  g_app.negativeAnswers = 0;
  // Both bits start set, as if code and serial number had been written.
  g_app.writtenSinceErase = 3;
  g_app.pausedMs = 0;
  g_app.projectLockOptions = 0;
  g_app.setupUnlock = 255;
  g_app.codeFileName.clear();
  g_app.codeFileTitle.clear();
  g_app.scriptFileName.clear();
  g_app.scriptFileTitle.clear();
  g_app.configIniPath.clear();
  g_app.programFolder.clear();
  Exit_Status_Reset();
  Load_Failure_Clear();
  g_app.configIniKept = false;
}

}  // namespace programmer
