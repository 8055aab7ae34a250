// Setup files (*.cfg) and config.ini: the reset to defaults (New Setup),
// the reader and the writer, the four recent setups of the File menu and
// the menu commands that load and save setups.
//
// A setup file is text, one key a line, CR LF line ends (LF-only files read
// alike). The key lines come from engine/setup (Setup_Write_Keys and
// Setup_Parse_Line); this file adds the header, the recent-setup lines of
// config.ini, the code-file and script lines.
//
// A setup is written to a temporary file in the same folder, which then
// replaces the old file, so a crash or a full disk midway leaves the old
// setup whole.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/setup/setup_line.h"
#include "programmer/files/code_file_read.h"

namespace platform::ui {
class Dialog;
}

namespace programmer {

// Flags of LoadSetupFile and WriteSetupFile:
//   0x01 the code-file lines (CodeFileName, SlaveCodeFileName);
//   0x02 (load) then read those code files;
//   0x10 the config.ini form (recent-setup lines; no lock question; the
//        path does not join the recent list);
//   0x100 (load) read no file, only apply the settings to the dialog;
//   0x200 (load) start from New Setup, once the file is known to be good.
inline constexpr int32_t kSetupFlagsBase = 1;
inline constexpr int32_t kSetupAlsoCode = 2;
inline constexpr int32_t kSetupConfigIni = 0x10;
inline constexpr int32_t kSetupNoFile = 0x100;
inline constexpr int32_t kSetupFreshStart = 0x200;

// The file name with extension of `path` (after its last '/' or '\').
std::string File_Title(const std::string& path);

// The longest path a setup line can carry: the line reader takes 1024
// columns, and "SlaveCodeFileName" with its two tabs takes 32 of them.
inline constexpr size_t kSetupPathMax = 992;

// The four recent setups, newest first, and the working slot that holds
// the name being added.
extern std::array<std::string, 4> g_recentSetups;
extern std::string g_setupWorkingSlot;
// The name "Save Setup" writes to; emptied by New Setup.
extern std::string g_setupFileName;

// What the setup code asks of the main dialog beyond its controls. The
// main dialog implements it; without one these steps are left out.
class SetupHost {
 public:
  virtual ~SetupHost() = default;
  // A setup was applied: device entry, protection table, option controls,
  // supply entry and status panel; the SN and IEEE edit flags cleared.
  virtual void SetupApplied() = 0;
  // New Setup: code fields, report box, repeat action, progress, device
  // lists and counters to their empty state.
  virtual void SetupControlsCleared() = 0;
  // Reads the code file (CodeRead::kMain, g_codeFileName) or the slave
  // code file (CodeRead::kSlave, g_slaveCodeFileName) and shows its name.
  virtual int32_t SetupReadCodeFile(CodeRead mode) = 0;
  // The Lock/Unlock Setup command.
  virtual void SetupLockCommand() = 0;
  // The controls and menus that depend on the lock.
  virtual void SetupStateRefresh() = 0;
  // The interface speed and memory option texts.
  virtual void SetupShowOptions() = 0;
};

// Every setting to its default, then prefer.ini (so a preference wins over
// the setup default of ReportHistory), and the dialog refreshed.
// keepLock 0 unlocks the setup and clears the project lock options.
void NewSetup(int32_t keepLock);

// A setup file as read, its lines sorted by what they name; nothing is
// applied. Of several lines naming the same file the last counts.
struct SetupFileLines {
  std::array<std::optional<std::string>, 4> recent;  // config.ini's SetupFileX1 .. 4
  std::optional<std::string> codeFile;               // with flag 0x01
  std::optional<std::string> slaveCodeFile;          // with flag 0x01
  std::optional<std::string> scriptFile;
  // Every other line, from its first token on, in the file's order.
  std::vector<std::string> keyLines;
};

// Reads the setup file `path` whole under `flags` (0x01, 0x10). Nothing
// when it cannot be read or holds no line the loader takes; `why` then
// holds the error box's text.
std::optional<SetupFileLines> Setup_File_Read(const std::string& path, int32_t flags,
                                              std::string& why);

// Reads the setup file `path` (see the flags above; keepLock goes to New
// Setup with 0x200 and decides the lock with 0x100). The file is read whole
// first: one that cannot be read, or that holds no line the loader takes,
// shows "Open File or Read File Error" with its path and the reason and
// changes nothing but the pass mark (a failed load, load_failure.h). A
// config.ini that does not exist is a first start: nothing is read, and
// nothing said. Result 1 when a file was read (or none was asked for), 0
// otherwise.
int32_t LoadSetupFile(const std::string& path, int32_t flags, int32_t keepLock = 0);

// True after config.ini existed at start-up but could not be loaded: the
// close leaves it as it is.
bool Config_Ini_Kept();

// Writes the setup to `path` (flags 0x01 and 0x10). A path on a line that
// the reader could not take back whole is refused with a message. Result
// 1 when written, 0 when nothing was written (a box told why).
int32_t WriteSetupFile(const std::string& path, int32_t flags);

// The text WriteSetupFile writes (CR LF line ends); `error` gets the
// reason when a path is too long and the result is empty then.
std::string Setup_File_Text(int32_t flags, std::string* error = nullptr);

// Puts the working slot first in the recent list (a duplicate of it goes)
// and shows the four names in the File menu.
void UpdateRecentSetups();
// A recent-setup menu item: "k. name", or "k. first10 ... last20" for a
// name of 36 characters or more; empty for an empty name.
std::string Recent_Setup_Menu_Text(int k, const std::string& name);

// The File menu's setup commands: New Setup, Load Setup (a file dialog),
// Save Setup (to the name saved last, else as Save Setup as..), Save Setup
// as.. (a file dialog) and the recent setup `k` (0 to 3).
void Setup_Menu_New();
void Setup_Menu_Load();
void Setup_Menu_Save();
void Setup_Menu_Save_As();
void Setup_Menu_Recent(int k);

// The current line of the line reader as a setup line of `file`: the key
// tables and text lines of engine/setup, MCU_name selecting the device and
// ModelCode setting the model bytes. A device index beyond the device
// table takes its last record. A value brought into range is named on the
// standard error with `file` (Setup_Note_Clamped).
SetupLineResult Setup_Parse_Line(const std::string& file);

// The key body of a setup (also the body of a project): every key line,
// then MCU_name (the selected device), the IEEE/SN file names, the IEEE
// lines and ModelCode. Result 1.
int32_t Setup_Write_Keys(const SetupLineSink& sink);

// Sets the code file's path and name from a path.
void Code_File_Set_Names(const std::string& path);

// The File menu's setup commands (New, Load, Save, Save as.., the four
// recent setups) by command; other commands do nothing.
enum class CommandRole : uint8_t;
void Setup_Menu_Command(CommandRole command);

// What the setup asks of the script language: whether a script runs (it
// keeps its name and its lines then), and the reading of the script file a
// setup names. The script language sets them when the program starts;
// without it no script runs and none is read.
struct SetupScriptHooks {
  bool (*inRun)() = nullptr;
  int32_t (*load)() = nullptr;
};
void Set_Setup_Script_Hooks(SetupScriptHooks hooks);

}  // namespace programmer
