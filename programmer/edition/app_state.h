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

struct MainWindowIds;

// The main dialog as the rest of the application sees it. The dialog
// class implements this; the report, progress and supply-display hooks
// reach the window through it.
class MainDialog {
 public:
  virtual ~MainDialog() = default;
  virtual platform::ui::Dialog& Window() = 0;
  // Measures and shows the target supply and current; result 1.
  virtual int32_t ShowVccAndCurrent() = 0;
  // The window's controls by role; null for a main dialog that is no
  // programmer window.
  virtual const MainWindowIds* WindowIds() const { return nullptr; }
};

inline constexpr int32_t kLockAfterStartup = 0x20;
inline constexpr size_t kConfigIniPathMax = 485;

// The application's state: the start-up and run flags that several parts
// of the programmer read, the paths fixed at start, and the main dialog.
// Flags that the worker thread and the GUI thread both touch are atomic.
struct AppState {
  // The application's one main dialog; null until the dialog records
  // itself.
  MainDialog* mainDialog = nullptr;

  // Start-up and window flags.
  int32_t startingUp = 0;            // 1 while the command line is applied
  int32_t controlsReady = 0;         // 1 once the adapter and command line are done
  std::atomic<int32_t> dialogUp{0};  // 1 from the end of the dialog's start to shut-down

  // Script flags: a start-up script (-rf) was loaded and runs by itself;
  // the interpreter is running; the interpreter's per-command box
  // overrides.
  int32_t scriptLoaded = 0;
  std::atomic<int32_t> scriptAutoRun{0};
  // 1 when the window is drawn offscreen: nobody sees a box or can answer
  // it.
  int32_t noDisplay = 0;
  std::atomic<int32_t> scriptRunning{0};
  std::atomic<int32_t> forceRealBox{0};
  std::atomic<int32_t> negativeAnswers{0};

  // Bit 0: code written, bit 1: serial number written since the last
  // erase.
  int32_t writtenSinceErase = 3;

  // Milliseconds spent in real message boxes and modal editors during a
  // run; the run time leaves them out.
  std::atomic<int64_t> pausedMs{0};

  // Project lock options (bit kLockAfterStartup: lock the setup after
  // start-up).
  int32_t projectLockOptions = 0;

  // Setup unlock: 255 unlocked, 0 locked.
  std::atomic<int32_t> setupUnlock{255};

  // The code file named last: full path, and name with extension.
  std::string codeFileName;
  std::string codeFileTitle;

  // The script named on the command line or opened last (path, and name
  // with extension for the button captions).
  std::string scriptFileName;
  std::string scriptFileTitle;

  // config.ini in the working folder, fixed at start.
  std::string configIniPath;
  // config.ini could not be read at start-up: it is left as it is, also
  // when the program closes.
  bool configIniKept = false;
  // The folder of the program's own file with a trailing '/', or empty.
  std::string programFolder;
};

// The application's state.
extern AppState g_app;

// What outlives a run (see run/single_run.h): 1 after a code file read
// without error and after a procedure that passed; the pass mark that a
// script's IF DONE reads.
extern std::atomic<int32_t> g_codeValid;
// Bit 0: the oversize question is still to be asked for the code file
// read last (set again by every code file read).
extern int32_t g_codeQuestions;
// The question whether to write code beyond the flash is due (once for a
// code file read): taking it answers it.
bool Take_Size_Question();

// "<working folder>/config.ini", or the plain name when the working folder
// cannot be read or the path would be longer than kConfigIniPathMax.
std::string Config_Ini_Path();
// The program's folder with a trailing '/'; empty when the system does not
// tell.
std::string Program_Folder();

// Sets every flag above to its value at program start (tests use it).
void App_State_Reset();

}  // namespace programmer
