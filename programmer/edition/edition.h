// The edition record: the values in which the single-target programmer
// and the gang programmer differ (names, file extensions, resource and
// command ids, the start-up command, the lamps, the procedures). The
// program picks its edition when it is built: Quelvane-CC runs with
// kQuelvaneEdition; the gang program installs its own record before it
// starts and brings its own procedure rows.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "programmer/edition/procedure.h"

namespace platform::ui {
class Dialog;
struct DialogSpec;
}  // namespace platform::ui

namespace job {
class Run;
}  // namespace job

namespace programmer {

struct MainWindowIds;

// The single programmer's run for a procedure (single_run.h).
std::unique_ptr<job::Run> New_Single_Run();

// What the editions do differently around the setup; an edition without
// hooks does none of it.
class EditionHooks {
 public:
  virtual ~EditionHooks() = default;
  // Before a setup file or config.ini is written.
  virtual void SetupBeforeWrite() {}
  // After a setup file was read, before the dialog shows it.
  virtual void SetupAfterRead() {}
};

// The software version both editions show in the About box.
inline constexpr std::string_view kProgramVersion = "2.40";

// What the worker locks while a procedure runs: the menu commands it
// greys, the Total field, the RESET button and the Lock/Unlock command;
// and the codes of the two IEEE procedures, whose buttons follow the
// serialization settings.
struct RunLockIds {
  std::span<const int> greyedMenus;
  int32_t totalField = 0;
  int32_t resetButton = 0;
  int32_t lockSetupMenu = 0;
  int32_t readIeeeCode = 0;
  int32_t writeIeeeCode = 0;
};

// An edition that drives several targets at once shows one target's
// memory at a time in the target memory view and the compare view, chosen
// by a row of buttons ("#1", "#2", ...).
struct ViewTargetSelector {
  std::span<const int> buttonIds;
  // Whether target t holds read data.
  bool (*hasData)(int t) = nullptr;
  int (*selected)() = nullptr;
  // Makes target t the one the views show.
  void (*select)(int t) = nullptr;
};

// What both editions share is given here as the default; each edition's
// record names only what it does differently.
struct Edition {
  std::string_view programName;  // the About box and the reports
  std::string_view partNumber;   // About box
  std::string_view version = kProgramVersion;
  std::string_view releaseDate;
  std::string_view manualFile;        // in the program folder
  std::string_view projectKeyword;    // first line of a project file
  std::string_view projectExtension;  // without the dot
  // The window menu's About item.
  std::string_view aboutMenuText = "&About VELDRAN...";

  int32_t mainDialogId = 0;
  int32_t menuId = 117;
  int32_t iconId = 110;
  int32_t aboutSysCommand = 16;  // window-menu command of the About item
  int32_t startupCommand = 0;    // posted by the dialog at the end of its start
  int32_t exitCommand = 128;     // menu "Exit"
  int32_t idleTimerId = 5;
  uint32_t idleTimerPeriodMs = 1500;
  int32_t lampCount = 0;
  int32_t reportBoxId = 0;
  int32_t progressBarId = 0;
  int32_t scriptButtonId = 0;

  // Capabilities the gang edition goes without.
  bool spiFamily = true;           // CC1010
  bool masterSlavePairs = true;    // CC85xx master and slave programming
  bool barcodeInput = true;        // the barcode reader typing into the SN field
  bool saveReadBackMemory = true;  // Save Memory as..

  std::span<const ProcedureRow> procedures;
  // The run the worker hands each procedure, made fresh for it.
  std::unique_ptr<job::Run> (*newRun)() = New_Single_Run;

  // The code-file reader: the box of a code file larger than the selected
  // device's flash, and whether a boot-family image's length and CRC32
  // are checked.
  std::string_view codeSizeWarning =
      "Code size exceeds FLASH memory\r\navailable on the microcontroller.\r\n\r\n"
      "Check the code file \r\nor change the microcontroller.\r\n\r\n"
      "Excess data will be ignored.";
  bool bootImageCheck = true;

  // The first line of a setup file.
  std::string_view setupHeader = ";============= CCxxxxx setup =============";
  // The MCU_name line selects the device (otherwise it is written only).
  bool readDeviceLine = true;
  EditionHooks* hooks = nullptr;
  // The main dialog's resource table and its pictures; null: dialog 23
  // and the single build's lamps.
  platform::ui::DialogSpec (*dialogSpec)() = nullptr;
  void (*registerPictures)() = nullptr;
  // The main window the application runs (every edition names one).
  std::unique_ptr<platform::ui::Dialog> (*makeMainWindow)(const Edition&) = nullptr;
  // Its controls by role; the file code takes the single window's for a
  // main dialog that is no programmer window.
  const MainWindowIds& (*windowIds)() = nullptr;
  // Null: a run locks no menu item and no control beyond the buttons.
  const RunLockIds* runLock = nullptr;
  // FlashEraseModeIndex of the memory options' four erase choices: Append
  // Only, All Memory, Used by Code File, User Defined.
  std::array<int32_t, 4> eraseModeValues = {0, 1, 2, 3};
  const ViewTargetSelector* viewTargets = nullptr;
  // The progress hook refreshes the supply display (throttled) and caps
  // the position at 100.
  bool progressCappedWithSupply = true;
  // Combine Code Files: the box for code beyond the selected device's
  // flash: after a code file, and after a binary file ("Add File
  // Contents").
  std::string_view combineOversizeText =
      "Code size exceeds FLASH memory\r\navailable on the microcontroller.\r\n\r\n"
      "Check the code file \r\nor change the microcontroller.\r\n\r\n"
      "Excess data will be ignored.";
  std::string_view combineBinaryOversizeText =
      "Code size exceeds FLASH memory\r\navailable on the microcontroller.\r\n\r\n"
      "Check the code file \r\nor change the microcontroller.\r\n\r\n"
      "Excess data will be ignored.";
};

// The single-target programmer, and what a run locks in its window.
extern const Edition kQuelvaneEdition;
extern const RunLockIds kQuelvaneRunLock;

// The edition this program runs; kQuelvaneEdition unless another was
// installed.
const Edition& CurrentEdition();
// Installs `edition` (nullptr restores kQuelvaneEdition); a program does
// this once, before anything else runs.
void Edition_Install(const Edition* edition);

}  // namespace programmer
