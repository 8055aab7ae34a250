/*
 * Defines the program-wide flags and paths, works out the two start-up folders and puts everything
 * back to its start value. The start values stand twice, at the definitions and in
 * App_State_Reset, so a change to one must be made to the other.
 */
#include "programmer/app_state.h"

#include <unistd.h>

#include <climits>

#include "platform/os/folders.h"
#include "programmer/exit_status.h"
#include "programmer/load_failure.h"
#include "programmer/setup_file.h"

namespace programmer {

MainDialog* g_mainDialog = nullptr;
int32_t g_startingUp = 0;
int32_t g_controlsReady = 0;
std::atomic<int32_t> g_dialogUp{0};
int32_t g_scriptLoaded = 0;
std::atomic<int32_t> g_scriptAutoRun{0};
int32_t g_noDisplay = 0;
std::atomic<int32_t> g_scriptRunning{0};
std::atomic<int32_t> g_forceRealBox{0};
std::atomic<int32_t> g_negativeAnswers{0};
// 3 sets both bits: code and serial number count as written until an erase is recorded.
int32_t g_writtenSinceErase = 3;
std::atomic<int64_t> g_pausedMs{0};
int32_t g_projectLockOptions = 0;
std::atomic<int32_t> g_setupUnlock{255};
std::string g_codeFileName;
std::string g_codeFileTitle;
std::string g_scriptFileName;
std::string g_scriptFileTitle;
std::string g_configIniPath;
std::string g_programFolder;

std::string Config_Ini_Path() {
  static constexpr char kName[] = "config.ini";
  char folder[PATH_MAX];
  if (getcwd(folder, sizeof folder) == nullptr) return kName;
  std::string path = folder;
  // The root folder already ends in '/', so it gives "/config.ini" and not "//config.ini".
  if (path.empty() || path.back() != '/') path += '/';
  path += kName;
  // The slash and name take 11 characters, so a folder of up to 474 fits. The bare name returned
  // otherwise still resolves against the working folder.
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
  // Forgets the dialog without destroying it; its owner still has to do that.
  g_mainDialog = nullptr;
  g_startingUp = 0;
  g_controlsReady = 0;
  g_dialogUp = 0;
  g_noDisplay = 0;
  g_scriptLoaded = 0;
  g_scriptAutoRun = 0;
  g_scriptRunning = 0;
  g_forceRealBox = 0;
  g_negativeAnswers = 0;
  g_writtenSinceErase = 3;
  g_pausedMs = 0;
  g_projectLockOptions = 0;
  g_setupUnlock = 255;
  g_codeFileName.clear();
  g_codeFileTitle.clear();
  g_scriptFileName.clear();
  g_scriptFileTitle.clear();
  g_configIniPath.clear();
  g_programFolder.clear();
  Exit_Status_Reset();
  Load_Failure_Clear();
  Config_Ini_Kept_Reset();
}

}  // namespace programmer
