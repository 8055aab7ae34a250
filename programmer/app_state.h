// The application's program-wide state: the start-up and run flags that
// several parts of the programmer read, the paths fixed at start, and the
// main dialog through which the engine hooks reach the window.
//
// Flags that the worker thread and the GUI thread both touch are atomic
// integers; they read and write like the plain integers they stand for.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace platform::ui {
class Dialog;
}

namespace programmer {

// The main dialog as the rest of the application sees it. The dialog
// class implements this; the report, progress and supply-display hooks
// reach the window through it.
class MainDialog {
 public:
  virtual ~MainDialog() = default;
  virtual platform::ui::Dialog& Window() = 0;
  // Measures and shows the target supply and current; result 1.
  virtual int32_t ShowVccAndCurrent() = 0;
};

// The application's one main dialog; null until the dialog records itself.
extern MainDialog* g_mainDialog;

// Start-up and window flags.
extern int32_t g_startingUp;             // 1 while the command line is applied
extern int32_t g_controlsReady;          // 1 once the adapter and command line are done
extern std::atomic<int32_t> g_dialogUp;  // 1 from the end of the dialog's start to shut-down

// Script flags: a start-up script (-rf) was loaded and runs by itself; the
// interpreter is running; the interpreter's per-command box overrides.
extern int32_t g_scriptLoaded;
extern std::atomic<int32_t> g_scriptAutoRun;
// 1 when the window is drawn offscreen: nobody sees a box or can answer it.
extern int32_t g_noDisplay;
extern std::atomic<int32_t> g_scriptRunning;
extern std::atomic<int32_t> g_forceRealBox;
extern std::atomic<int32_t> g_negativeAnswers;

// Bit 0: code written, bit 1: serial number written since the last erase.
extern int32_t g_writtenSinceErase;

// Milliseconds spent in real message boxes and modal editors during a run;
// the run time leaves them out.
extern std::atomic<int64_t> g_pausedMs;

// Project lock options (bit 0x20: lock the setup after start-up).
extern int32_t g_projectLockOptions;
inline constexpr int32_t kLockAfterStartup = 0x20;

// Setup unlock: 255 unlocked, 0 locked.
extern std::atomic<int32_t> g_setupUnlock;

// The code file named last: full path, and name with extension.
extern std::string g_codeFileName;
extern std::string g_codeFileTitle;

// The script named on the command line or opened last (path, and name with
// extension for the button captions).
extern std::string g_scriptFileName;
extern std::string g_scriptFileTitle;

// config.ini in the working folder, fixed at start.
extern std::string g_configIniPath;
inline constexpr size_t kConfigIniPathMax = 485;
// The folder of the program's own file with a trailing '/', or empty.
extern std::string g_programFolder;

// "<working folder>/config.ini", or the plain name when the working folder
// cannot be read or the path would be longer than kConfigIniPathMax.
std::string Config_Ini_Path();
// The program's folder with a trailing '/'; empty when the system does not
// tell.
std::string Program_Folder();

// Sets every flag above to its value at program start (tests use it).
void App_State_Reset();

}  // namespace programmer
