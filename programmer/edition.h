// The edition record: the values in which the single-target programmer
// and the gang programmer differ (names, file extensions, resource and
// command ids, the start-up command, the lamps, the procedures). The
// program picks its edition when it is built: Quelvane-CC runs with
// kQuelvaneEdition; the gang program installs its own record before it
// starts and brings its own procedure rows.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "programmer/procedure.h"

namespace platform::ui {
struct DialogSpec;
}

namespace programmer {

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

// The controls that a procedure run locks in the main window, and the
// codes of the two IEEE procedures (whose buttons follow the
// serialization settings); 0 or empty: the single build's.
struct RunControls {
  int32_t totalField = 0;
  int32_t resetButton = 0;
  int32_t lockSetupMenu = 0;
  std::span<const int> lockedMenus{};
  int32_t readIeeeCode = 0;
  int32_t writeIeeeCode = 0;
};

struct Edition {
  std::string_view programName;  // the About box and the reports
  std::string_view partNumber;   // About box
  std::string_view version;
  std::string_view releaseDate;
  std::string_view manualFile;        // in the program folder
  std::string_view projectKeyword;    // first line of a project file
  std::string_view projectExtension;  // without the dot
  std::string_view aboutMenuText;     // the window menu's About item

  int32_t mainDialogId = 0;
  int32_t menuId = 0;
  int32_t iconId = 0;
  int32_t aboutSysCommand = 0;  // window-menu command of the About item
  int32_t startupCommand = 0;   // posted by the dialog at the end of its start
  int32_t exitCommand = 0;      // menu "Exit"
  int32_t idleTimerId = 0;
  uint32_t idleTimerPeriodMs = 0;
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
  RunControls runControls{};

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
};

// The single-target programmer.
extern const Edition kQuelvaneEdition;

// The edition this program runs; kQuelvaneEdition unless another was
// installed.
const Edition& CurrentEdition();
// Installs `edition` (nullptr restores kQuelvaneEdition); a program does
// this once, before anything else runs.
void Edition_Install(const Edition* edition);

}  // namespace programmer
