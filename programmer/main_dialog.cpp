/*
 * Runs the programmer's main window: commands, menu items, keys and timer ticks change the global
 * setup, and a set of refresh methods rewrites the controls from it. After a change of device
 * SetupProtectionTable comes first, since the methods it ends with read the rows and the pair flag
 * it sets; RefreshSetupState is the wide refresh of captions, enable states and menus. Two
 * conditions gate what the user may do: the lock value in g_setupUnlock and Busy, which covers a
 * running procedure or the open speed dialog. Procedures are started through PressProcedure, so a
 * replaceable pair of callables can stand in for the real ones. Lamps are changed by setting a
 * wanted picture, which RefreshStatusLamps then brings to the screen.
 */
#include "programmer/main_dialog.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

#include "engine/adapter/adapter.h"
#include "engine/adapter/supply.h"
#include "engine/code/code_file.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/power.h"
#include "engine/util/numbers.h"
#include "engine/util/timing.h"
#include "platform/ui/backend.h"
#include "programmer/code_file_read.h"
#include "programmer/documents.h"
#include "programmer/edition.h"
#include "programmer/dlg_about.h"
#include "programmer/dlg_checksum.h"
#include "programmer/dlg_combine.h"
#include "programmer/dlg_options.h"
#include "programmer/dlg_reset.h"
#include "programmer/dlg_speed.h"
#include "programmer/frame.h"
#include "programmer/main_dialog_ids.h"
#include "programmer/message_box.h"
#include "programmer/number_text.h"
#include "programmer/pending.h"
#include "programmer/ieee_sn_list.h"
#include "programmer/preferences.h"
#include "programmer/preferences_dialog.h"
#include "programmer/procedures_single.h"
#include "programmer/project_dialogs.h"
#include "programmer/report.h"
#include "programmer/script.h"
#include "programmer/serial_dialogs.h"
#include "programmer/serial_number.h"
#include "programmer/setup_file.h"
#include "programmer/views.h"
#include "programmer/worker.h"

namespace programmer {

using platform::ui::KeyEvent;
using platform::ui::MenuState;
using platform::ui::Notify;

// PostAmbleIndex indexes this table, so the order is part of the stored setting: 0 is CR (key 13),
// 1 is END (key 35) and 8 is F12 (key 123). OnKey checks the index against 9, which must follow
// any change in the length.
const std::array<PostambleKey, 9> kBarcodePostamble = {{{13, "CR"},
                                                        {35, "END"},
                                                        {117, "F6"},
                                                        {118, "F7"},
                                                        {119, "F8"},
                                                        {120, "F9"},
                                                        {121, "F10"},
                                                        {122, "F11"},
                                                        {123, "F12"}}};

// The text of the last accepted scan, the same as HandleBarcodeKey puts into the serial number
// field.
std::string g_barcodeText;
// 1 only for the length of the PressProcedure call made by a scan, so the procedure can tell a
// scanned start from a click.
int32_t g_barcodeStart = 0;

namespace {

// While these two are empty, the real procedure functions are used.
ProcedurePress g_press;
ProcedureBusy g_busy;

// The family of the selected device record (a record without one is
// reached as the debug family).
int32_t SelectedFamily() {
  // An index without a record also counts as the debug family, so callers can compare families
  // without a null check.
  const DeviceRecord* record = Devtable_Record(SelectedProcessorIndex);
  if (record == nullptr || record->family == kFamilyNone) return kFamilyDebug;
  return record->family;
}

// The key by which list entries and device records are matched: "ABC 32kB" gives "ABC". Only the
// first 16 characters count, and when they hold no blank all of them are the key. Names with the
// same key resolve to the first one found.
std::string FirstWord(std::string_view text) {
  text = text.substr(0, 16);
  const size_t space = text.find(' ');
  return std::string(space == std::string_view::npos ? text : text.substr(0, space));
}

// The format must take exactly one int. A result longer than 63 characters is cut by snprintf.
std::string Printf(const char* format, int value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

bool AdapterOpen() {
  return g_link.openFlag != 0;
}

// Only bit 0 counts: the value 255 set by OnLockSetup gives 1, and 0 gives 0.
int Unlocked() {
  return g_setupUnlock.load() & 1;
}

}  // namespace

// Each callable is tested on its own when used, so passing only one replaces only that half, and
// passing two empty ones restores the real procedures.
void Set_Procedure_Seam(ProcedurePress press, ProcedureBusy busy) {
  g_press = std::move(press);
  g_busy = std::move(busy);
}

void Press_Procedure_Button(int32_t buttonId) {
  if (g_press) {
    g_press(buttonId);
  } else {
    Procedure_Button(buttonId);
  }
}

bool Procedure_Seam_Busy() {
  return g_busy ? g_busy() : Procedure_Busy();
}

namespace {

// The window's pictures are registered before its view is made, so the
// view finds the icon.
platform::ui::DialogSpec Spec_With_Pictures() {
  // This runs while the Dialog base is being built, before the member edition_ exists, so the
  // edition is taken from CurrentEdition(). An edition without its own hooks gets the standard
  // lamp pictures and the standard dialog.
  const Edition& edition = CurrentEdition();
  if (edition.registerPictures != nullptr) {
    edition.registerPictures();
  } else {
    Register_Lamp_Pictures();
  }
  return edition.dialogSpec != nullptr ? edition.dialogSpec() : Main_Dialog_Spec();
}

}  // namespace

CVELDRANDlg::CVELDRANDlg(const Edition& edition) : Dialog(Spec_With_Pictures()), edition_(edition) {
  for (int row = 0; row < kLampCount; ++row) {
    lamps_[row] = {ids::kLampIds[row], ids::kPicOff, 0};
  }
  lamps_[19].wanted = ids::kBannerIdle;
  // The codes 0, 2, ... 14 are the values that FlashLockProtectionBits & 0xE can take, so
  // ShowProtectionTexts can find a row by comparing codes. Row 7 (code 14) means no protection;
  // its texts are set here once, as SetupProtectionTable rewrites only rows 0 to 6.
  for (int row = 0; row < 8; ++row) protection_[row].code = row * 2;
  protection_[7].longText = "No protection";
  protection_[7].shortText = "None";
}

// The global pointer is cleared only when it still names this dialog, so the end of an older
// dialog does not unregister a newer one.
CVELDRANDlg::~CVELDRANDlg() {
  if (g_mainDialog == this) g_mainDialog = nullptr;
}

bool CVELDRANDlg::BootFamily() const {
  return SelectedFamily() == kFamilyBoot;
}

// The speed dialog counts as busy too, which keeps the idle timer and the keyboard from acting
// while it is open.
bool CVELDRANDlg::Busy() const {
  return speedDialogBusy_ || Procedure_Seam_Busy();
}

// ---------------------------------------------------------------- start-up

void CVELDRANDlg::OnInit() {
  // Cleared for each start of the dialog; otherwise Exit would skip the shutdown steps after a
  // second opening.
  shutDown_ = false;
  Main_Dialog_Start(*this, *this, edition_);
  // Both clocks start now, so the 300 ms limit in OnPaint and the one-minute repaint in OnTimer
  // are counted from the start of the window.
  lastLampRedrawMs_ = lastRepaintMs_ = Clock_Ms();
}

void CVELDRANDlg::PrepareMenus() {}

void CVELDRANDlg::PrepareControls() {
  SetProgressRange(ids::kProgressBar, 0, 100);
  SetProgress(ids::kProgressBar, 0);
  // Together with forceLamps_ this makes the next RefreshStatusLamps set each lamp's picture,
  // whatever was shown before.
  for (int row = 0; row < kLampCount; ++row) lamps_[row].shown = 0;
  forceLamps_ = true;
  FillDeviceLists();
  SetupProtectionTable();
  // Greyed last, because SetupProtectionTable ends in UpdateStatusPanel, which enables these items
  // when serialization or a list is in use.
  for (int id : {ids::kMenuSerialReport, ids::kMenuPendingList, ids::kMenuPendingView}) {
    SetMenuState(id, MenuState::kGrayed);
  }
}

void CVELDRANDlg::ShowSplash() {
  Show_Splash();
}

void CVELDRANDlg::ConnectAdapter() {
  // The qualifier reaches the free function. Without it the name would mean this member, which
  // would call itself without end; the other forwarding members with equal names depend on the
  // same qualifier.
  programmer::ConnectAdapter();
}

void CVELDRANDlg::NewSetup(int32_t mode) {
  programmer::NewSetup(mode);
  SelectDeviceEntry(SelectedProcessorIndex);
}

void CVELDRANDlg::SetupApplied() {
  SelectDeviceEntry(SelectedProcessorIndex);
  SetupProtectionTable();
  // The edit flags guard the two fields against being overwritten. They are dropped before
  // UpdateStatusPanel runs, so that values typed under the previous setup give way to those of the
  // new one; mode 0 then empties the serial number field.
  snEdited_ = 0;
  ieeeEdited_ = 0;
  UpdateStatusPanel(0, false);
  UpdateOptionControls();
  SelectVccEntry();
}

// Brings the window back to an empty state: fields, progress, counters and repeat action are
// cleared, then the lists and check boxes are filled again from the setup variables as they stand.
// WriteField is used for the texts so that clearing a field does not count as typing.
void CVELDRANDlg::SetupControlsCleared() {
  for (int id : {ids::kCodeFileName, ids::kCodeFolder, ids::kSnField, ids::kIeeeField,
                 ids::kReportBox}) {
    WriteField(id, "");
  }
  SetRepeatAction(0, "");
  SetProgress(ids::kProgressBar, 0);
  FillDeviceLists();
  SetCheck(ids::kPowerEnable, PowerFromPODEnable != 0);
  Enable(ids::kPowerOnOff, true);
  totalCount_ = 0;
  balanceCount_ = 0;
  for (int id : {ids::kTotal, ids::kBalance, ids::kPendingCount}) SetText(id, "");
  UpdateStatusPanel(0, false);
  UpdateOptionControls();
}

// Mode 0 goes through the member ReadCodeFile, which also shows the file name and folder; another
// mode reads the slave code file and leaves those fields alone.
int32_t CVELDRANDlg::SetupReadCodeFile(int32_t mode) {
  if (mode == 0) return ReadCodeFile(0);
  return Read_Code_File_Path(mode, g_slaveCodeFileName);
}

void CVELDRANDlg::PreferencesLoad() {
  Preferences_Load();
}

int32_t CVELDRANDlg::OpenProject(const std::string& path) {
  // Opening a project can change the selected device even when the result is a failure, so the
  // device list and protection table are brought in line whatever comes back.
  const int32_t result = programmer::OpenProject(path);
  SelectDeviceEntry(SelectedProcessorIndex);
  SetupProtectionTable();
  return result;
}

int32_t CVELDRANDlg::LoadSetupFile(const std::string& path, int32_t flags) {
  const int32_t result = programmer::LoadSetupFile(path, flags);
  SelectDeviceEntry(SelectedProcessorIndex);
  SetupProtectionTable();
  return result;
}

int32_t CVELDRANDlg::ReadCodeFile(int32_t mode) {
  const int32_t result = programmer::ReadCodeFile(mode);
  // The folder is the full name without its tail: "/a/b/x.hex" (10 characters) with the title
  // "x.hex" (5) leaves "/a/b/". This needs g_codeFileTitle to be the end of g_codeFileName, so the
  // two must be set together as OpenCodeFile does. The fields are written whatever the result of
  // the reading.
  if (mode == 0 && !g_codeFileName.empty()) {
    SetText(ids::kCodeFileName, g_codeFileTitle);
    const std::string folder =
        g_codeFileName.substr(0, g_codeFileName.size() - g_codeFileTitle.size());
    SetText(ids::kCodeFolder, folder);
  }
  return result;
}

int32_t CVELDRANDlg::OpenIeeeSnListFile(const std::string& path) {
  const int32_t result = programmer::OpenIeeeSnListFile(path);
  SetText(ids::kListFileName, g_ieeeSnDataFile);
  UpdateStatusPanel(1, true);
  return result;
}

void CVELDRANDlg::SetScriptButtonCaption(const std::string& caption) {
  SetText(ids::kScriptFile, caption);
}

int32_t CVELDRANDlg::ScriptFileLoad() {
  return Script_File_Load();
}

void CVELDRANDlg::SerialPrepareNext() {
  Serial_Prepare_Next();
}

int32_t CVELDRANDlg::RunScriptFile() {
  return programmer::RunScriptFile();
}

void CVELDRANDlg::ShowFailedResult() {
  lamps_[19].wanted = ids::kBannerFailed;
  ForceLampRedraw();
  RefreshStatusLamps();
}

void CVELDRANDlg::Exit() {
  // The close box and the Exit menu item both arrive here. The flag is set before the shutdown
  // calls, so a second Exit, even one made during them, does not repeat them; EndDialog is called
  // each time.
  if (!shutDown_) {
    shutDown_ = true;
    Procedure_Shutdown();
    ShutDown(*this);
  }
  EndDialog(0);
}

void CVELDRANDlg::OnClose() {
  Exit();
}

void CVELDRANDlg::KillIdleTimer() {
  KillTimer(edition_.idleTimerId);
}

int32_t CVELDRANDlg::WriteSetupFile(const std::string& path, int32_t flags) {
  return programmer::WriteSetupFile(path, flags);
}

// ------------------------------------------------------------- refreshing

void CVELDRANDlg::RefreshSetupState() {
  // Before the controls are ready there is nothing to refresh, so calls made early in the start-up
  // have no effect.
  if (g_controlsReady != 1) return;
  UpdateOptionControls();
  // These items are opened broadly here and narrowed afterwards: UpdateControlState, called below,
  // greys them again for a locked setup, a running procedure or a boot device. The order must stay
  // as it is.
  for (int id : {ids::kMenuLoadSetup, ids::kMenuSaveSetup, ids::kMenuSaveSetupAs}) {
    SetMenuState(id, MenuState::kEnabled);
  }
  if (!Busy()) {
    SetMenuState(ids::kMenuSerialSetup, MenuState::kEnabled);
    if (SerializationEnable == 1) SetMenuState(ids::kMenuSerialReport, MenuState::kEnabled);
  }
  std::string label = "YQD Adapter: ";
  label += AdapterOpen() ? std::string(g_link.serialText) : std::string("not connected");
  SetText(ids::kAdapterLabel, label);
  ShowInterfaceSpeed();
  UpdateControlState();
  // Mode 2 neither empties nor rewrites the serial number field, so a plain refresh keeps what
  // stands there.
  UpdateStatusPanel(2, true);
}

// Sets which buttons and menu items are open, from the lock, the device family and the busy state.
// General rules come first and the exceptions of a locked setup after them, so later calls
// override earlier ones for the same item.
void CVELDRANDlg::UpdateControlState() {
  const bool boot = BootFamily();
  // These values go into the setup itself, not only into the display, so they stay when another
  // device is chosen later. Erase mode 1 is the one ShowMemoryOption calls "All Memory".
  if (boot) {
    SerializationEnable = 0;
    FlashEraseModeIndex = 1;
    VerifyModeIndex = 2;
  }
  const bool pair = boot && pairDevice_;
  SetText(ids::kOpenCodeFile,
          TwoMCUEnable != 0 && pair ? "Master MCU Code->" : "Open Code File ->");

  const bool u = Unlocked() != 0;
  for (int id : {ids::kOpenCodeFile, ids::kEraseFlash, ids::kVerifyLockBits, ids::kWriteFlash,
                 ids::kBlankCheck, ids::kReadIeee, ids::kBlankCheckEnable, ids::kDeviceList,
                 ids::kPowerEnable, ids::kCodeFileReload, ids::kBankedCode}) {
    Enable(id, u);
  }
  // A boot-command device has no lock bits to write.
  Enable(ids::kLockBitsEnable, u && !boot);
  // The whole lock value is tested here, not only bit 0 as for the controls above.
  Enable(ids::kPowerOnOff, g_setupUnlock.load() != 0);
  Enable(ids::kListFileButton, u && SerializationEnable != 0 && SNDispFormatIndex == 7);
  Enable(ids::kSlaveCodeFile, u && TwoMCUEnable != 0 && pair);
  Enable(ids::kTwoMcu, u && pair);
  // Once a script is loaded its button stays open under a lock, so a locked setup can still be run
  // by script.
  Enable(ids::kScriptFile, u || g_scriptLoaded != 0);

  auto menu = [this](int id, bool enabled) {
    SetMenuState(id, enabled ? MenuState::kEnabled : MenuState::kGrayed);
  };
  for (int id :
       {ids::kMenuOpenProject, ids::kMenuSaveProject, ids::kMenuSaveSetup, ids::kMenuSaveSetupAs,
        ids::kMenuOpenScript, ids::kMenuOpenCode, ids::kMenuCombine, ids::kMenuSaveCode,
        ids::kMenuSaveMemory, ids::kMenuCodeView, ids::kMenuCompareFiles, ids::kMenuPreferences}) {
    menu(id, u);
  }
  // A recent-setup item without a name stays grey.
  for (int k = 0; k < 4; ++k) menu(ids::kMenuRecent[k], u && !g_recentSetups[k].empty());
  // Lock/Unlock stays open while locked, so that the setup can be
  // unlocked again (below: unless the lock forbids it).
  menu(ids::kMenuLockSetup, true);
  menu(ids::kMenuSlaveCodeView, u && TwoMCUEnable != 0 && pair);
  const bool busy = Busy();
  // New and load depend only on the busy state: a locked setup can still be replaced by another
  // one.
  menu(ids::kMenuNewSetup, !busy);
  menu(ids::kMenuLoadSetup, !busy);
  for (int id : {ids::kMenuFlashView, ids::kMenuPendingView, ids::kMenuCompareFlash,
                 ids::kMenuMemoryOptions, ids::kMenuChecksumOptions, ids::kMenuSpeed,
                 ids::kMenuDeviceReset, ids::kMenuSerialSetup, ids::kMenuSerialReport}) {
    menu(id, u && !boot);
  }

  // While a procedure runs, a locked setup is treated like an unlocked one here, so the lock
  // options are applied only by the next refresh after it has ended.
  if (u || busy) {
    if (SerializationEnable != 1) menu(ids::kMenuSerialReport, false);
  } else {
    // Under a lock SetRepeatAction ignores both arguments and makes the button run AUTO PROGRAM.
    SetRepeatAction(1, "");
    menu(ids::kMenuSerialReport, SerializationEnable == 1);
    // The bits are those that OnLockSetup works with. For the Lock/Unlock item, 0x05 leaves it
    // open because a password can release the project lock, while 0x01 alone and 0x10 both grey
    // it.
    const int32_t lock = g_projectLockOptions;
    if ((lock & 0x01) != 0) {
      menu(ids::kMenuOpenProject, false);
      Enable(ids::kReadCopy, false);
    }
    // A lock the user chose holds until the program restarts; a project
    // lock opens only with its password (bit 0x04).
    if ((lock & 0x10) != 0 || ((lock & 0x01) != 0 && (lock & 0x04) == 0)) {
      menu(ids::kMenuLockSetup, false);
    }
    if ((lock & (0x20 | 0x10)) != 0 || ((lock & 0x01) != 0 && (lock & 0x02) == 0)) {
      for (int id : {ids::kMenuCodeView, ids::kMenuFlashView, ids::kMenuCompareFlash,
                     ids::kMenuCompareFiles}) {
        menu(id, false);
      }
      Enable(ids::kReadCopy, true);
    }
    SetRepeatAction(1, "");
  }
  SelectVccEntry();
}

// Copies the setup variables into the check boxes and the address option list. Changes nothing in
// the setup except an address option above 6, which becomes 0.
void CVELDRANDlg::UpdateOptionControls() {
  const bool boot = BootFamily();
  const bool u = Unlocked() != 0;
  SetCheck(ids::kBlankCheckEnable, EnableBlankCheck != 0);
  // A boot device shows the box unchecked although the setting keeps its value, so the setting
  // reappears when a device of another family is selected.
  SetCheck(ids::kLockBitsEnable, LockSecurityBitsEnable != 0 && !boot);
  SetCheck(ids::kTwoMcu, TwoMCUEnable != 0);
  SetCheck(ids::kBankedCode, BankedPlacementCode != 0);
  SetCheck(ids::kCodeFileReload, CodeFileReload != 0);
  // The supply check box shows the setting a setup or project brought.
  SetCheck(ids::kPowerEnable, PowerFromPODEnable != 0);
  Enable(ids::kLockBitsEnable, u && !boot);
  Enable(ids::kWriteLockBits, u && LockSecurityBitsEnable != 0 && !boot);
  for (int id : {ids::kProtectPages, ids::kProtectDebug, ids::kProtectBoot}) {
    Enable(id, LockSecurityBitsEnable != 0 && !boot);
  }
  if (IEEEAddressOption > 6) IEEEAddressOption = 0;
  // The 2 is the same mask by which FillDeviceLists picks the rows of this list; with another mask
  // the position would not match the entries. The list shows the manual choice, which can differ
  // from the option in force.
  SetSelection(ids::kIeeeOptionList, Ieee_Option_Position(2, ManualIEEEAddressOption));
  Enable(ids::kIeeeOptionList, u && !boot);
  // A list file is needed by address option 6, or by serialization with display format 7; either
  // one is enough.
  const bool list = IEEEAddressOption == 6 || (SerializationEnable != 0 && SNDispFormatIndex == 7);
  Enable(ids::kListFileButton, list && u);
  Enable(ids::kListFileName, list);
  // While a procedure runs the button keeps the caption it has.
  if (!Busy()) SetText(ids::kVerifyLockBits, boot ? "Check Access" : "Verify LOCK Bits");
}

// Refreshes the serial number, address and list part of the window. With snMode 0 the serial
// number field is emptied, with 1 it gets the next formatted number, and with another value it is
// left alone; `enable` opens or greys the serial and model groups. Values typed by the user win
// over all of this until the edit flags are cleared.
void CVELDRANDlg::UpdateStatusPanel(int snMode, bool enable) {
  const bool boot = BootFamily();
  const bool u = Unlocked() != 0;
  const bool pair = boot && pairDevice_;
  if (boot) {
    SerializationEnable = 0;
    ModelTextEnable = 0;
  }
  Enable(ids::kListFileButton, u && SerializationEnable != 0 && SNDispFormatIndex == 7);
  // Options 5 and 6 bring the next address by themselves, so it is shown here unless the user has
  // typed one.
  if (!boot && ieeeEdited_ == 0 && (IEEEAddressOption == 5 || IEEEAddressOption == 6)) {
    WriteField(ids::kIeeeField, Ieee_Next_Text());
  }
  const bool listInUse =
      (SerializationEnable != 0 && SNDispFormatIndex == 7) || IEEEAddressOption == 6;
  if (listInUse) {
    // The count is padded to three places, so 7 is shown as two blanks and "7".
    SetText(ids::kPendingCount, Printf("%3.1i", Pending_List_Count()));
    Enable(ids::kPendingCount, true);
    static const char* const kKinds[] = {"empty", "SN qty", "IEEE qty", "IEEE/SN"};
    const int kind = Pending_List_Kind();
    // The kind indexes kKinds, so a value outside 0 to 3 is shown as an empty text.
    SetText(ids::kListKind, kind >= 0 && kind <= 3 ? kKinds[kind] : "");
    if (!Busy()) {
      SetMenuState(ids::kMenuPendingList, MenuState::kEnabled);
      SetMenuState(ids::kMenuPendingView, MenuState::kEnabled);
    }
  } else {
    Enable(ids::kPendingCount, false);
    SetText(ids::kListKind, "");
    SetMenuState(ids::kMenuPendingList, MenuState::kGrayed);
    SetMenuState(ids::kMenuPendingView, MenuState::kGrayed);
  }
  // A typed serial number keeps both its field and the model text from being rewritten.
  if (snEdited_ == 0) {
    SetText(ids::kModelText, Model_Text());
    if (snMode == 0) WriteField(ids::kSnField, "");
    if (snMode == 1) WriteField(ids::kSnField, Sn_Format_Text());
    snEdited_ = 0;
  }
  SetText(ids::kSnCaption, Sn_Format_Caption());

  const bool serial = SerializationEnable != 0;
  const bool model = ModelTextEnable != 0;
  Enable(ids::kModelGroup, model && serial && enable);
  Enable(ids::kModelLabel, model);
  Enable(ids::kModelHint, model);
  Enable(ids::kModelText, u && model);
  Enable(ids::kSerialGroup, enable);
  Enable(ids::kSnField, u);
  Enable(ids::kSnCaption, serial);
  if (!Busy()) Enable(ids::kReadSn, serial);
  Enable(ids::kWriteSn, u);
  Enable(ids::kWriteIeee, u && IEEEAddressOption != 0);
  // With address option 0 the field is open only for a device pair in two-MCU mode, where an
  // address can still be entered by hand.
  Enable(ids::kIeeeField, IEEEAddressOption != 0 ? u : (TwoMCUEnable != 0 && pair));
  SetMenuState(ids::kMenuSerialReport,
               SerializationEnable == 1 && !Busy() ? MenuState::kEnabled : MenuState::kGrayed);
  ShowProtectionTexts();
}

void CVELDRANDlg::ShowProtectionTexts() {
  // There are three forms of display: empty texts for a boot device, a count of protected pages
  // for a new-generation debug device, and the protection table for the rest.
  const DeviceRecord* record = Devtable_Record(SelectedProcessorIndex);
  if (BootFamily()) {
    for (int id : {ids::kProtectPages, ids::kProtectDebug, ids::kProtectBoot}) SetText(id, "");
    return;
  }
  if (record != nullptr && record->newGeneration != 0 && SelectedFamily() == kFamilyDebug) {
    // One call yields both facts: the number of protected pages through `count`, and through its
    // result whether debugging stays open.
    int32_t count = 0;
    uint8_t bytes[16] = {};
    const int32_t debugOpen = Code_Build_Lock_Bytes(&count, bytes);
    SetText(ids::kProtectPages,
            count == 0 ? std::string("Protected: None") : Printf("Protected: %1.1i pages", count));
    SetText(ids::kProtectDebug, debugOpen != 0 ? "Debug - enabled" : "Debug - blocked");
    SetText(ids::kProtectBoot, "");
    return;
  }
  // Bits 1 to 3 select the row, and a set bit means less protection. For 0x17 the masked code is
  // 6, which is row 3; bit 0 is set, so debug is enabled, and 0x10 is set, so BOOT is not
  // protected.
  const int32_t code = FlashLockProtectionBits & 0xE;
  // Row 7, no protection, is the answer if the search finds nothing.
  int row = 7;
  for (int i = 0; i < 8; ++i) {
    if (protection_[i].code == code) {
      row = i;
      break;
    }
  }
  SetText(ids::kProtectPages, "Protected: " + protection_[row].shortText);
  SetText(ids::kProtectDebug,
          (FlashLockProtectionBits & 0x01) != 0 ? "Debug - enabled" : "Debug - blocked");
  SetText(ids::kProtectBoot,
          (FlashLockProtectionBits & 0x10) != 0 ? "BOOT not protected" : "BOOT protected");
}

// Sets the caption and code of the repeat-action button. Code 0 means there is nothing to repeat
// and disables the button together with NEXT; under a lock the code is forced to 1, so only a
// running procedure can disable them.
void CVELDRANDlg::SetRepeatAction(int32_t code, const std::string& text) {
  if (Unlocked() != 0) {
    SetText(ids::kRepeatAction, text);
    repeatActionCode_ = code;
  } else {
    SetText(ids::kRepeatAction, "AUTO PROGRAM");
    repeatActionCode_ = 1;
  }
  const bool enabled = !Busy() && !(Unlocked() != 0 && repeatActionCode_ == 0);
  Enable(ids::kRepeatAction, enabled);
  Enable(ids::kNext, enabled);
}

void CVELDRANDlg::ShowMemoryOption() {
  static const char* const kModes[] = {"* Append only *", "* All Memory *", "* Used by Code File *",
                                       "* User Defined *"};
  // A mode outside the table gives an empty text instead of an index past its end.
  SetText(ids::kMemoryOption,
          FlashEraseModeIndex >= 0 && FlashEraseModeIndex <= 3 ? kModes[FlashEraseModeIndex] : "");
}

void CVELDRANDlg::ShowInterfaceSpeed() {
  // SPI and boot devices have fixed texts. For the others the speed index means different things
  // by adapter hardware: index 0 is 3 Mb/s below hardware version 16 and 8 Mb/s from 16 on. On the
  // newer hardware an index outside 0 to 2 leaves the old text standing.
  const int32_t family = SelectedFamily();
  if (family == kFamilySpi) {
    SetText(ids::kInterfaceSpeed, "SPI Communication up to 500 kb/s");
  } else if (family == kFamilyBoot) {
    SetText(ids::kInterfaceSpeed, "SPI2 Communication up to 1 Mb/s");
  } else if (g_link.hwVersion < 16) {
    SetText(ids::kInterfaceSpeed,
            SoCSpeedIndex == 2 ? "Communication up to 1 Mb/s" : "Communication up to 3 Mb/s");
  } else if (SoCSpeedIndex >= 0 && SoCSpeedIndex <= 2) {
    static const char* const kSpeeds[] = {
        "Communication up to 8 Mb/s", "Communication up to 3 Mb/s", "Communication up to 1 Mb/s"};
    SetText(ids::kInterfaceSpeed, kSpeeds[SoCSpeedIndex]);
  }
  ShowMemoryOption();
}

void CVELDRANDlg::ShowDeviceInfo() {
  SetText(ids::kDeviceInfoTitle, "Selected Device Information");
  const DeviceRecord* record = Devtable_Record(SelectedProcessorIndex);
  const int ram = record != nullptr ? record->ramSize : 0;
  // The 257 makes the end address inclusive and allows for a range that stops 256 bytes early:
  // from start 0, an end of 0x7FFF gives 33024 / 1024 = 32, and an end of 0x7EFF gives 32768 /
  // 1024 = 32.
  const int flashKb = (g_selectedDevice.end - g_selectedDevice.start + 257) / 1024;
  char text[96];
  std::snprintf(text, sizeof text, "RAM - %5.1i bytes;      FLASH - %2.1i kB;", ram, flashKb);
  SetText(ids::kDeviceInfo, text);
}

void CVELDRANDlg::SetChecksumCaption(int32_t mode) {
  SetText(ids::kChecksumCaption, mode == 0    ? "Check Sum (Code)"
                                 : mode == 16 ? "Check Sum (Part of Code)"
                                              : "Check Sum (Code-IEEE)");
}

void CVELDRANDlg::FillDeviceLists() {
  std::vector<std::string> names;
  // The table ends at the first index without a record. Records with 256 bytes of flash or less
  // are left out, so a position in the list is not an index into the table; SelectDeviceEntry and
  // OnDeviceSelected translate between them by name.
  for (int32_t i = 0; const DeviceRecord* record = Devtable_Record(i); ++i) {
    if (record->flashSize > 256) names.emplace_back(record->name);
  }
  SetItems(ids::kDeviceList, names);
  lastDeviceEntry_ = static_cast<int32_t>(names.size()) - 1;
  SelectDeviceEntry(SelectedProcessorIndex);

  std::vector<std::string> options;
  for (const IeeeOptionRow& row : g_ieeeOptions) {
    // Bit 2 of the mask marks the rows for this list. Ieee_Option_Position and Ieee_Option_Value
    // are called with the same 2, so all three must change together.
    if ((row.mask & 2) != 0) options.emplace_back(row.text);
  }
  SetItems(ids::kIeeeOptionList, options);
}

// Selects the list entry whose first word matches the record's name. An index without a record, or
// a name missing from the list, leaves the selection as it was.
void CVELDRANDlg::SelectDeviceEntry(int32_t index) {
  const DeviceRecord* record = Devtable_Record(index);
  if (record == nullptr) return;
  const std::string word = FirstWord(record->name);
  const std::vector<std::string> entries = Items(ids::kDeviceList);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (FirstWord(entries[i]) == word) {
      SetSelection(ids::kDeviceList, static_cast<int>(i));
      return;
    }
  }
}

// Rebuilds what depends on the selected device: the texts of protection rows 0 to 6, the pair
// flag, the device information and the enable states. Call it after each change of
// SelectedProcessorIndex.
void CVELDRANDlg::SetupProtectionTable() {
  // Comes first, ahead of ShowDeviceInfo, which reads the address range from g_selectedDevice.
  Devtable_Select();
  Code_Questions_Pending();
  // Cleared for each device and set again only in the boot branch, so the two-MCU controls do not
  // stay open after a change to another family.
  pairDevice_ = false;
  const DeviceRecord* record = Devtable_Record(SelectedProcessorIndex);
  const int32_t family = SelectedFamily();
  auto set = [this](int row, std::string shortText, std::string longText) {
    protection_[row].shortText = std::move(shortText);
    protection_[row].longText = std::move(longText);
  };
  if (family == kFamilySpi) {
    set(0, "All 32kB", "Pages   0-255 All Pages (32kB)");
    set(1, "Hi 16kB", "Pages 128-255 Upper 16kB");
    set(2, "Hi 8kB", "Pages 192-255 Upper 8kB");
    set(3, "Hi 4kB", "Pages 224-255 Upper 4kB");
    set(4, "Hi 2kB", "Pages 240-255 Upper 2kB");
    set(5, "Hi 1 kB", "Pages 248-255 Upper 1kB");
    set(6, "Hi 0.5kB", "Pages 252-255 Upper 0.5kB");
  } else if (family == kFamilyBoot) {
    // A boot device has no lock rows, so texts left by the previous device are blanked.
    for (int row = 0; row < 7; ++row) set(row, "", "");
    pairDevice_ = true;
  } else {
    // These sizes serve chips 1 and 17 with 32 kB of flash. They are the only set with a 24 kB
    // step; for other devices the array is overwritten below.
    int sizes[7] = {32, 24, 16, 8, 4, 2, 1};
    bool halfKb = false;
    const bool fixedSizes = record != nullptr && (record->chipId == 1 || record->chipId == 17) &&
                            record->flashSize == 0x8000;
    if (!fixedSizes) {
      // The sizes grow with the lock unit, counted in halves of a kB. A unit of 2048 gives d = 4
      // and the sizes 128, 64, 32, 16, 8, 4 and 2; 1024 gives d = 2 and 64 down to 1. Without a
      // record 1024 is assumed.
      const int unit = record != nullptr ? record->lockUnit : 1024;
      const int d = unit / 512;
      const int scaled[6] = {32 * d, 16 * d, 8 * d, 4 * d, 2 * d, d};
      std::copy(std::begin(scaled), std::end(scaled), sizes);
      sizes[6] = unit / 1024;
      halfKb = d < 2;
    }
    set(0, Printf("%2.2i kB", sizes[0]), Printf("%2.2ikB  (All pages)", sizes[0]));
    set(1, Printf("%2.2i kB", sizes[1]), Printf("Upper %2.2i kB", sizes[1]));
    // Only the two largest sizes above use two digits with a leading zero, so 8 would be "08"
    // there and is "8" here.
    for (int row = 2; row < 7; ++row) {
      set(row, Printf("%1.1i kB", sizes[row]), Printf("Upper %1.1i kB", sizes[row]));
    }
    // With a unit of 512 the last size is 512 / 1024 = 0 in whole numbers, so the row is given in
    // bytes instead.
    if (halfKb) set(6, "512 b", "Upper 512 bytes");
  }
  // These calls come after the table is complete: UpdateControlState reads the pair flag, and
  // UpdateStatusPanel ends by showing the protection texts from the new rows.
  ShowDeviceInfo();
  UpdateControlState();
  UpdateStatusPanel(1, true);
}

void CVELDRANDlg::SetItemText(int id, const std::string& text) {
  SetText(id, text);
}

// Writes a field on the program's behalf. OnCommand ignores change notices that arrive while the
// flag is set, so the text is not mistaken for typing and the edit flags stay as they are. A
// direct SetText on the serial number or address field would lose that protection.
void CVELDRANDlg::WriteField(int id, const std::string& text) {
  programWriting_ = true;
  SetText(id, text);
  programWriting_ = false;
}

// ------------------------------------------------------------------ supply

void CVELDRANDlg::FillVccList() {
  // Adapter type 6 offers 1.8 V to 3.6 V in steps of 0.1 V, which is 19 entries; otherwise the
  // list runs from 2.2 V to 3.6 V in steps of 0.2 V, which is 8. The limits are kept in members
  // because SelectVccEntry and OnVccSelected convert between position and voltage with them.
  if (AdapterOpen() && g_adapterType == 6) {
    vccMin_ = 1800;
    vccStep_ = 100;
  } else {
    vccMin_ = 2200;
    vccStep_ = 200;
  }
  vccMax_ = 3600;
  std::vector<std::string> entries;
  for (int32_t mv = vccMin_; mv <= vccMax_; mv += vccStep_) {
    entries.push_back(" " + Fixed_Text(mv / 1000.0, 3, 1) + " V");
  }
  SetItems(ids::kVccList, entries);
  SetSelection(ids::kVccList, 0);
}

void CVELDRANDlg::SelectVccEntry() {
  // The limit is applied to the setting itself, so a voltage outside the range of the list is
  // changed in the setup too.
  Vcc_in_mV = std::clamp(Vcc_in_mV, vccMin_, vccMax_);
  if (AdapterOpen()) {
    // The 10 lets a value up to 10 mV short of a step count as that step. With a minimum of 2200
    // and a step of 200, 3390 gives 1200 / 200 = 6, the 3.4 V entry, while 3300 gives 1110 / 200 =
    // 5, the 3.2 V entry.
    SetSelection(ids::kVccList, (Vcc_in_mV - vccMin_ + 10) / vccStep_);
    Enable(ids::kVccList, Unlocked() != 0);
  } else {
    // Without an adapter the list is only a greyed display at a fixed entry; Vcc_in_mV keeps its
    // own value.
    SetSelection(ids::kVccList, 6);
    Enable(ids::kVccList, false);
  }
}

// Measures the target supply and shows it, always returning 1. The voltage is counted in units of
// 10 mV, so 330 appears as 3.30 V. Adapters below hardware version 16 get an empty current field.
int32_t CVELDRANDlg::ShowVccAndCurrent() {
  Adapter_Measure_Vcc();
  SetText(ids::kVoltage, Fixed_Text(g_targetVoltage10mV / 100.0, 5, 2) + " V");
  SetText(ids::kCurrent,
          g_link.hwVersion >= 16 ? Fixed_Text(g_targetCurrentMa, 5, 2) + " mA" : std::string());
  UpdateWindow();
  // Lamp 0 shows the supply in three steps: above 2.00 V, from 1.01 V to 2.00 V, and off at 1.00 V
  // or less.
  lamps_[0].wanted = g_targetVoltage10mV > 200    ? ids::kPicPending
                     : g_targetVoltage10mV <= 100 ? ids::kPicOff
                                                  : ids::kPicNotDone;
  RefreshStatusLamps();
  return 1;
}

// ------------------------------------------------------------------- lamps

void CVELDRANDlg::ResetStatusLamps() {
  // Rows 0 and 9 keep their pictures; row 0 follows the measured supply in ShowVccAndCurrent, not
  // the course of a procedure.
  lamps_[19].wanted = ids::kBannerIdle;
  for (int row = 1; row <= 18; ++row) {
    if (row != 9) lamps_[row].wanted = ids::kPicOff;
  }
}

void CVELDRANDlg::RefreshStatusLamps() {
  // Without an open link the wanted pictures are reset first, so a result such as the failed
  // banner is shown only while the adapter is connected.
  if (!AdapterOpen()) ResetStatusLamps();
  for (StatusLampRow& lamp : lamps_) {
    if (!forceLamps_ && lamp.wanted == lamp.shown) continue;
    // The shown picture is recorded only when it was really set, so a lamp that still differs from
    // what is wanted is tried again at the next refresh.
    if (SetPicture(lamp.controlId, lamp.wanted)) lamp.shown = lamp.wanted;
  }
  forceLamps_ = false;
  lastLampRedrawMs_ = Clock_Ms();
}

// ------------------------------------------------------------------- timer

void CVELDRANDlg::OnTimer(int id) {
  // The supply is measured only while nothing else uses the adapter; ticks during a procedure or
  // the speed dialog are dropped, not made up later.
  if (id != edition_.idleTimerId || Busy()) return;
  if (g_adapterFirmware.confirmed != 0 && AdapterOpen()) {
    // The firmware identity is checked before each measurement. When it has changed, the
    // confirmation is withdrawn and later ticks leave the adapter alone until it is confirmed
    // again.
    if (Adapter_Firmware_Id_Unchanged() != 0) {
      ShowVccAndCurrent();
    } else {
      g_adapterFirmware.confirmed = 0;
    }
  }
  // After a minute the lamps are drawn again even if they count as shown, which restores pictures
  // the screen has lost.
  if (!Busy() && Clock_Ms() - lastRepaintMs_ > 60000) {
    UpdateWindow();
    forceLamps_ = true;
    RefreshStatusLamps();
    lastRepaintMs_ = Clock_Ms();
  }
}

// A minimised window shows the dialog's icon, drawn by the window manager.
// Otherwise the lamps are redrawn when the last redraw is older than 300 ms,
// so a window uncovered during a run shows the lamps as they stand.
void CVELDRANDlg::OnPaint(bool minimised) {
  // RefreshStatusLamps sets the time of the last redraw, so paint events that follow within 300 ms
  // of it end here and do not start another redraw.
  if (minimised || Clock_Ms() - lastLampRedrawMs_ <= 300) return;
  forceLamps_ = true;
  RefreshStatusLamps();
}

void CVELDRANDlg::OnSysCommand(int id) {
  if (id == edition_.aboutSysCommand) About_Dialog(edition_);
}

// ---------------------------------------------------------------- keyboard

bool CVELDRANDlg::OnKey(const KeyEvent& key) {
  // Keys are ignored while busy, so neither F5 nor a scan can start a second procedure. The method
  // returns false on each path, even when F5 has started something.
  if (Busy()) return false;
  if (key.key == platform::ui::VK_F5) {
    // NEXT's button in this edition's window.
    const ProcedureRow* next = Procedure_Find(edition_, 11);
    PressProcedure(next != nullptr ? next->buttonId : ids::kNext);
    return false;
  }
  // Scanned text is collected only when both the reader and serialization are enabled.
  if (BarCodeReaderEnable != 1 || SerializationEnable != 1) return false;
  // The index is checked before it is used on the table. The closing key ends the scan and is not
  // stored as a character of it.
  const bool postamble =
      PostAmbleIndex >= 0 && PostAmbleIndex < 9 && key.key == kBarcodePostamble[PostAmbleIndex].key;
  if (postamble) {
    HandleBarcodeKey(key.key);
  } else if (key.character >= 33 && key.character <= 126) {
    StoreHistoryCharacter(key.character);
  }
  return false;
}

// Keeps a history of fixed length: the oldest entry is overwritten and the newest stands at the
// end, so the last n characters are the last n entries. The time is stored with each one for the
// speed test in HandleBarcodeKey.
void CVELDRANDlg::StoreHistoryCharacter(char32_t character) {
  std::rotate(keyHistory_.begin(), keyHistory_.begin() + 1, keyHistory_.end());
  keyHistory_.back() = {static_cast<int32_t>(character), static_cast<int64_t>(Clock_Ms())};
}

void CVELDRANDlg::HandleBarcodeKey(int /*key*/) {
  // The expected length of the serial number decides how many characters are taken from the end of
  // the history, so anything typed before the scan is left out.
  const int length = std::clamp(Sn_Format_Length(), 0, kHistoryLength);
  std::string text;
  for (int i = kHistoryLength - length; i < kHistoryLength; ++i) {
    const int32_t c = keyHistory_[i].character;
    // Blank and 0 mark empty entries, so a scan shorter than the expected length gives a shorter
    // text. OnKey stores only characters 33 to 126, so a real blank cannot be confused with an
    // empty entry.
    if (c != ' ' && c != 0) text.push_back(static_cast<char>(c));
  }
  const int64_t newest = keyHistory_[kHistoryLength - 1].tick;
  const int64_t fourthLast = keyHistory_[kHistoryLength - 4].tick;
  // A reader sends characters much faster than a person types. Unless the last four came within
  // less than 500 ms, the closing key is taken as ordinary typing and nothing is changed, not even
  // the history.
  if (newest - fourthLast >= 500) return;
  WriteField(ids::kSnField, text);
  g_barcodeText = text;
  // The used characters are blanked so that they cannot turn up in the next scan.
  for (KeyEntry& entry : keyHistory_) entry.character = ' ';
  if (BarCodeAutoStartEnable == 1) {
    g_barcodeStart = 1;
    // With automatic start a loaded script takes precedence over AUTO PROGRAM.
    PressProcedure(g_scriptLoaded != 0 ? ids::kScriptFile : ids::kAutoProgram);
    g_barcodeStart = 0;
  }
}

// ---------------------------------------------------------------- commands

void CVELDRANDlg::PressProcedure(int buttonId) {
  Press_Procedure_Button(buttonId);
}

void CVELDRANDlg::OnCommand(int id, Notify code) {
  // Menu notices are taken out before the numbers are compared, because a menu item and a control
  // can share one in some edition. After them come the start-up command, the edition's procedure
  // buttons and the fixed controls; an earlier match hides a later one.
  if (code == Notify::kMenu) {
    OnMenu(id);
    return;
  }
  // The start-up command is the edition's (19 in the gang build, where 21
  // is a menu command).
  if (id == edition_.startupCommand) {
    OnStartupCommand(*this);
    return;
  }
  // The edition's procedure buttons.
  if (Procedure_For_Button(edition_, id) != nullptr) {
    // Notices other than a click on a procedure button end here without effect and do not reach
    // the switch below.
    if (code == Notify::kClicked) PressProcedure(id);
    return;
  }
  switch (id) {
    case ids::kAutoProgram:
    case ids::kEraseFlash:
    case ids::kVerifyLockBits:
    case ids::kWriteFlash:
    case ids::kVerifyFlash:
    case ids::kBlankCheck:
    case ids::kReadCopy:
    case ids::kWriteSn:
    case ids::kWriteIeee:
    case ids::kReadSn:
    case ids::kNext:
    case ids::kWriteLockBits:
    case ids::kReadIeee:
    case ids::kScriptFile:
      if (code == Notify::kClicked) PressProcedure(id);
      return;
    case ids::kRepeatAction:
      // The repeat-action button runs what NEXT runs.
      if (code == Notify::kClicked) PressProcedure(ids::kNext);
      return;
    case ids::kPowerOnOff:
      OnPowerButton();
      return;
    case ids::kReset:
      OnResetButton();
      return;
    case ids::kPowerEnable:
      OnPowerEnable();
      return;
    case ids::kLockBitsEnable:
      OnLockBitsEnable();
      return;
    case ids::kCodeFileReload:
      CodeFileReload = IsChecked(id) ? 1 : 0;
      return;
    case ids::kBlankCheckEnable:
      EnableBlankCheck = IsChecked(id) ? 1 : 0;
      return;
    case ids::kBankedCode:
      BankedPlacementCode = IsChecked(id) ? 1 : 0;
      return;
    case ids::kTwoMcu:
      TwoMCUEnable = IsChecked(id) ? 1 : 0;
      // The two-MCU setting also governs the slave file button, its menu item and the caption of
      // the code file button.
      UpdateControlState();
      return;
    case ids::kDeviceList:
      if (code == Notify::kSelChange) OnDeviceSelected();
      return;
    case ids::kVccList:
      if (code == Notify::kSelChange) OnVccSelected();
      return;
    case ids::kIeeeOptionList:
      if (code == Notify::kSelChange) OnIeeeOptionSelected();
      return;
    case ids::kTotal:
      if (code == Notify::kChanged) OnTotalChanged();
      return;
    case ids::kSnField:
      // Only typing sets this flag. From then on UpdateStatusPanel leaves the field alone, until a
      // new setup or a new list file clears the flag.
      if (code == Notify::kChanged && !programWriting_) {
        snEdited_ = 1;
        snEditState_ = 3;
      }
      return;
    case ids::kIeeeField:
      if (code == Notify::kChanged && !programWriting_) {
        ieeeEdited_ = 1;
        ieeeEditState_ = 3;
      }
      return;
    case ids::kOpenCodeFile:
      OpenCodeFile(0);
      return;
    case ids::kSlaveCodeFile:
      OpenCodeFile(16);
      return;
    case ids::kListFileButton:
      OpenListFile();
      return;
    default:
      return;
  }
}

void CVELDRANDlg::OnPowerButton() {
  if (CheckAdapter() != 1) return;
  // The button toggles from the remembered state, not from a measurement, so other code that
  // switches the supply must keep supplyOn_ in step.
  supplyOn_ = supplyOn_ != 0 ? 0 : 1;
  Tgt_Power(supplyOn_);
  ShowVccAndCurrent();
  // After the first reading five more follow 80 ms apart, about 400 ms in all, so the display
  // follows the voltage as it rises or falls. The window waits during this time.
  for (int i = 0; i < 5; ++i) {
    Delay_Ms(80);
    ShowVccAndCurrent();
  }
}

void CVELDRANDlg::OnResetButton() {
  if (CheckAdapter() != 1) return;
  Tgt_Reset_Pulse();
  AppendReportHistory(" --- Reset Target Device ---\r\n");
}

void CVELDRANDlg::OnPowerEnable() {
  if (IsChecked(ids::kPowerEnable)) {
    const int answer = Message_Box_Auto(
        "Make sure that the current consumption of the target device\r\n\r\n"
        "does not exceed 100mA. If it does then do not power the device\r\n\r\n"
        "through the adapter. Instead use the power supply provided\r\n\r\n"
        "with the device or an external power supply.\r\n\r\n\r\n"
        "Would you like to power the device from the programming adapter?     ",
        "Warning", platform::ui::MB_YESNO | platform::ui::MB_ICONWARNING);
    // Only a No takes the check mark away; another answer counts as consent.
    if (answer == platform::ui::IDNO) {
      SetCheck(ids::kPowerEnable, false);
    } else {
      // Permission to power the target does not switch it on. The supply is turned off and its
      // state reset, so the power button starts from a known point.
      supplyOn_ = 0;
      if (AdapterOpen()) Tgt_Power(0);
    }
  } else {
    supplyOn_ = 0;
    if (AdapterOpen()) Tgt_Power(0);
  }
  // Read back from the box after the question, so a refusal is stored as 0.
  PowerFromPODEnable = IsChecked(ids::kPowerEnable) ? 1 : 0;
  Enable(ids::kPowerOnOff, true);
}

void CVELDRANDlg::OnLockBitsEnable() {
  Devtable_Apply_Target();
  int32_t enable = 0;
  if (IsChecked(ids::kLockBitsEnable)) {
    const int answer = Message_Box_Auto(
        "When the Debug Lock option is enabled then the \r\n"
        "Flash Append, Verify etc. are not accessible\r\n"
        "without erasing the whole flash memory contents.\r\n\r\n"
        "Would you like to enable this option?\r\n\r\n",
        "Warning", platform::ui::MB_YESNO | platform::ui::MB_ICONWARNING);
    // Only a Yes enables the option, since it can shut later access to the flash; any other answer
    // leaves 0.
    enable = answer == platform::ui::IDYES ? 1 : 0;
  }
  LockSecurityBitsEnable = enable;
  // Sets the box from the stored value, which removes the check mark again after a refusal.
  UpdateOptionControls();
  UpdateControlState();
}

void CVELDRANDlg::OnDeviceSelected() {
  const int position = Selection(ids::kDeviceList);
  const std::vector<std::string> entries = Items(ids::kDeviceList);
  // The first record is chosen when the list has no selection or no name matches, so the index
  // stays usable.
  int32_t found = 0;
  if (position >= 0 && position < static_cast<int>(entries.size())) {
    const std::string word = FirstWord(entries[position]);
    for (int32_t i = 0; const DeviceRecord* record = Devtable_Record(i); ++i) {
      if (FirstWord(record->name) == word) {
        found = i;
        break;
      }
    }
  }
  SelectedProcessorIndex = found;
  SetupProtectionTable();
  // The option controls, the interface speed and the caption of 1004
  // follow the new device too.
  RefreshSetupState();
}

void CVELDRANDlg::OnVccSelected() {
  const int position = Selection(ids::kVccList);
  if (position < 0) return;
  // The reverse of SelectVccEntry: position 5 with a step of 200 and a minimum of 2200 gives 3200
  // mV.
  Vcc_in_mV = position * vccStep_ + vccMin_;
  // The adapter call decides the new supply state, which is kept for the next press of the power
  // button.
  if (AdapterOpen()) supplyOn_ = Adapter_Vcc_Changed(supplyOn_);
}

void CVELDRANDlg::OnIeeeOptionSelected() {
  const int position = Selection(ids::kIeeeOptionList);
  int32_t value = Ieee_Option_Value(2, position);
  if (value > 6) value = 0;
  ManualIEEEAddressOption = value;
  // The option in force follows the choice only when it is 0 or one that this list offers. An
  // option brought by a setup that the list does not contain stays in force, and only the manual
  // choice changes.
  if (IEEEAddressOption == 0 || Ieee_Option_Position(2, IEEEAddressOption) >= 0) {
    IEEEAddressOption = value;
  }
  UpdateStatusPanel(1, true);
}

void CVELDRANDlg::OnTotalChanged() {
  // Eight characters hold at most 99999999, which fits a 32-bit count. Each change of the total
  // starts the balance again from the full number.
  const std::string text = Text(ids::kTotal).substr(0, 8);
  totalCount_ = Text_To_Int(text.c_str());
  balanceCount_ = totalCount_;
  SetText(ids::kBalance, Printf("%1.1i", balanceCount_));
}

void CVELDRANDlg::OpenCodeFile(int32_t mode) {
  platform::ui::FileDialogRequest request;
  request.title = "Open Code File";
  request.filter = Code_File_Filter(0);
  request.start = g_codeFileName;
  std::optional<std::string> path = platform::ui::FileDialog(request, this);
  // When the first dialog yields no file, one more is opened without a starting name; if that
  // yields none either, nothing is changed.
  if (!path) {
    request.start.clear();
    path = platform::ui::FileDialog(request, this);
  }
  if (!path) return;
  if (mode == 0) {
    // Name and title are set before the reading, because ReadCodeFile takes both from the globals
    // and derives the folder from them. A slave file is read by its path and leaves them as they
    // are.
    g_codeFileName = *path;
    g_codeFileTitle = File_Title(*path);
    ReadCodeFile(0);
  } else {
    Read_Code_File_Path(mode, *path);
  }
}

void CVELDRANDlg::OpenListFile() {
  platform::ui::FileDialogRequest request;
  request.title = "IEEE/SN File";
  request.filter = "IEEE/SN list (*.txt)|*.txt|Any (*.*)|*.*||";
  request.start = g_ieeeSnDataFile;
  const std::optional<std::string> path = platform::ui::FileDialog(request, this);
  if (!path) return;
  g_ieeeSnDataFile = *path;
  SetText(ids::kListFileName, *path);
  // The order matters: the list is read first, then the edit flags are cleared, then the next
  // values are prepared from the new list, and only then can UpdateStatusPanel put them into the
  // fields.
  Read_Ieee_Sn_Data_File(1);
  snEdited_ = 0;
  ieeeEdited_ = 0;
  Serial_Prepare_Next();
  UpdateStatusPanel(1, true);
  Pending_List_View();
}

void CVELDRANDlg::OnLockSetup() {
  // The user's own lock is lifted first and returns only if the question below is answered with
  // Yes, so each use of the menu item decides it afresh.
  g_projectLockOptions &= ~0x10;
  if ((g_projectLockOptions & 0x01) == 0) {
    // During start-up or a script nobody is asked; the setup is simply unlocked.
    if (g_startingUp != 0 || g_scriptAutoRun.load() != 0 || g_scriptRunning.load() != 0) {
      g_setupUnlock = 255;
    } else if (Message_Box_Real("Would you like to lock current Setup ?  \r\n\r\n", "Lock Setup",
                                platform::ui::MB_YESNO | platform::ui::MB_ICONQUESTION) ==
               platform::ui::IDYES) {
      g_projectLockOptions |= 0x10;
      g_setupUnlock = 0;
    } else {
      g_setupUnlock = 255;
    }
  } else if ((g_projectLockOptions & 0x04) != 0 && Unlock_Password_Dialog() == 1) {
    // Reached only with bit 0x04 set and the right password. The assignment also drops the project
    // lock bit 0x01, so the next use of the item offers the user's own lock. Without the password
    // the project lock remains.
    g_projectLockOptions = 8;
    g_setupUnlock = 255;
  }
  RefreshSetupState();
}

void CVELDRANDlg::OnMenu(int id) {
  switch (id) {
    case ids::kMenuOpenProject:
      Open_Project_Dialog();
      // The dialog may have changed the device, so the list entry is set from the index before the
      // wide refresh.
      SelectDeviceEntry(SelectedProcessorIndex);
      RefreshSetupState();
      return;
    case ids::kMenuSaveProject:
      Save_Project_As_Dialog();
      return;
    case ids::kMenuNewSetup:
    case ids::kMenuLoadSetup:
    case ids::kMenuSaveSetup:
    case ids::kMenuSaveSetupAs:
    case ids::kMenuRecent[0]:
    case ids::kMenuRecent[1]:
    case ids::kMenuRecent[2]:
    case ids::kMenuRecent[3]:
      Setup_Menu_Command(id);
      SelectDeviceEntry(SelectedProcessorIndex);
      RefreshSetupState();
      return;
    case ids::kMenuOpenScript:
      Open_Script_File_Dialog();
      UpdateControlState();
      return;
    case ids::kMenuOpenCode:
      OpenCodeFile(0);
      return;
    case ids::kMenuCombine:
      if (Combine_Code_Files_Dialog() != 1) return;
      // The image now comes from several files, so the name of the earlier code file no longer
      // describes it and is removed from the globals and the window.
      g_codeFileName.clear();
      g_codeFileTitle.clear();
      SetText(ids::kCodeFileName, "");
      SetText(ids::kCodeFolder, "");
      if (Message_Box_Auto("Combined Code Data Block is completed\r\n\r\n"
                           "Would you like to save the Combined Code Data File ??\r\n\r\n",
                           "Save Combine Code Files",
                           platform::ui::MB_YESNO | platform::ui::MB_ICONQUESTION) ==
          platform::ui::IDYES) {
        // Runs the save command as if chosen from the menu, so a saved file puts its name and
        // folder into the fields just emptied.
        OnMenu(ids::kMenuSaveCode);
      }
      Code_View(0);
      return;
    case ids::kMenuSaveCode: {
      const std::string path = Code_Save_As_Dialog();
      if (path.empty()) return;
      const std::string title = File_Title(path);
      SetText(ids::kCodeFileName, title);
      // The title is the tail of the path, so cutting its length leaves the folder with its
      // separator.
      SetText(ids::kCodeFolder, path.substr(0, path.size() - title.size()));
      return;
    }
    case ids::kMenuSaveMemory:
      Memory_Save_As_Dialog();
      return;
    case ids::kMenuExit:
      Exit();
      return;
    case ids::kMenuCodeView:
      Code_View(0);
      return;
    case ids::kMenuSlaveCodeView:
      Code_View(1);
      return;
    case ids::kMenuFlashView:
      Flash_View();
      return;
    case ids::kMenuCompareFlash:
      OnCompareCodeAndFlash();
      return;
    case ids::kMenuCompareFiles: {
      platform::ui::FileDialogRequest request;
      request.title = "Compare Two Code Files";
      request.filter = Code_File_Filter(0);
      const std::optional<std::string> path = platform::ui::FileDialog(request, this);
      if (!path) return;
      Read_Code_File_Path(1, *path);
      Compare_Two_Code_Files_View();
      return;
    }
    case ids::kMenuPendingList:
    case ids::kMenuPendingView:
      Pending_List_View();
      return;
    case ids::kMenuMcuList:
      Devtable_Show_List();
      return;
    case ids::kMenuLockSetup:
      OnLockSetup();
      return;
    case ids::kMenuMemoryOptions:
      Devtable_Apply_Target();
      Memory_Options_Dialog();
      ShowMemoryOption();
      return;
    case ids::kMenuChecksumOptions:
      Checksum_Options_Dialog();
      return;
    case ids::kMenuSpeed:
      // Makes Busy true while the dialog is open, which stops the timer's measurements and the
      // keyboard.
      speedDialogBusy_ = true;
      Speed_Dialog();
      RefreshSetupState();
      ShowInterfaceSpeed();
      speedDialogBusy_ = false;
      return;
    case ids::kMenuDeviceReset:
      Device_Reset_Dialog();
      return;
    case ids::kMenuPreferences:
      Preferences_Dialog();
      return;
    case ids::kMenuSerialSetup:
    case ids::kMenuSerialReport:
      if (id == ids::kMenuSerialSetup) {
        Serialization_Setup_Dialog();
      } else {
        Serialization_Report_Dialog();
      }
      // Used_List_Load keeps a text that is already there, so it is emptied first; the next values
      // are then worked out from the used-list file as it stands after the dialog. The list file
      // is read again after that.
      Report_Set_Used_Entries("");
      Serial_Prepare_Next();
      Read_Ieee_Sn_Data_File(0);
      SetText(ids::kListFileName, g_ieeeSnDataFile);
      // After the setup dialog the serial number field shows the next number; after the report it
      // is emptied. A typed number stays in both cases.
      UpdateStatusPanel(id == ids::kMenuSerialSetup ? 1 : 0, true);
      return;
    case ids::kMenuAbout:
      About_Dialog(edition_);
      return;
    case ids::kMenuGuide:
      // The two parts are joined without a separator, so the folder must end with one or the file
      // name begin with it.
      Open_Document(g_programFolder + std::string(edition_.manualFile));
      return;
    case ids::kMenuFingerprint:
      Fingerprint_Dialog();
      return;
    case ids::kMenuSupport:
      Open_Web_Page(false);
      return;
    case ids::kMenuWeb:
      Open_Web_Page(true);
      return;
    default:
      return;
  }
}

}  // namespace programmer
