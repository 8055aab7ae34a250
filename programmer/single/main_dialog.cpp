/*
 * Fills in the single-target window on top of MainWindowBase: constant tables map roles to its
 * controls, lamps and pictures, and overrides supply its own behaviour. FillProtectionRows sets
 * pairDevice_ from the selected device, and UpdateWindowControls and UpdateStatusPanel read it, so
 * it has to run before them when the device changes. Typed changes reach OnWindowCommand and set
 * the edited flags; UpdateStatusPanel leaves an edited SN or IEEE field alone until they are
 * cleared. Keys from a barcode reader collect in keyHistory_ until the post-amble key turns them
 * into a serial number and may start a procedure.
 */
#include "programmer/single/main_dialog.h"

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
#include "programmer/dialogs/about_dialog.h"
#include "programmer/dialogs/checksum_dialog.h"
#include "programmer/dialogs/combine_dialog.h"
#include "programmer/dialogs/options_dialog.h"
#include "programmer/dialogs/preferences_dialog.h"
#include "programmer/dialogs/project_dialogs.h"
#include "programmer/dialogs/reset_dialog.h"
#include "programmer/dialogs/serial_dialogs.h"
#include "programmer/dialogs/speed_dialog.h"
#include "programmer/edition/edition.h"
#include "programmer/edition/message_box.h"
#include "programmer/edition/number_text.h"
#include "programmer/edition/pending.h"
#include "programmer/edition/report.h"
#include "programmer/files/code_file_read.h"
#include "programmer/files/documents.h"
#include "programmer/files/preferences.h"
#include "programmer/files/setup_file.h"
#include "programmer/run/frame.h"
#include "programmer/run/worker.h"
#include "programmer/script/script.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/serial/serial_number.h"
#include "programmer/single/main_dialog_ids.h"
#include "programmer/single/procedures_single.h"
#include "programmer/files/file_view.h"
#include "programmer/window/views.h"

namespace programmer {

using job::BannerState;
using job::FieldRole;
using job::LampRole;
using job::LampState;
using platform::ui::KeyEvent;
using platform::ui::MenuState;
using platform::ui::Notify;

// PostAmbleIndex is a position in this table, so reordering the rows changes the key that an
// existing index selects. OnWindowKey repeats the size 9 in its range check.
const std::array<PostambleKey, 9> kBarcodePostamble = {{{13, "CR"},
                                                        {35, "END"},
                                                        {117, "F6"},
                                                        {118, "F7"},
                                                        {119, "F8"},
                                                        {120, "F9"},
                                                        {121, "F10"},
                                                        {122, "F11"},
                                                        {123, "F12"}}};

namespace {

// The family of the selected device record (a record without one is
// reached as the debug family).
int32_t SelectedFamily() {
  const DeviceRecord* record = Devtable_Record(g_setup.SelectedProcessorIndex);
  // A missing record and a record without a family end the same way, so callers get a family to
  // branch on and need no null check of their own.
  if (record == nullptr || record->family == kFamilyNone) return kFamilyDebug;
  return record->family;
}

}  // namespace

namespace {

// The window's pictures are registered before its view is made, so the
// view finds the icon.
platform::ui::DialogSpec Spec_With_Pictures() {
  // Pictures and spec both come from the current edition. An edition that leaves a hook null gets
  // the single window's own lamp pictures or dialog spec, each decided separately.
  const Edition& edition = CurrentEdition();
  if (edition.registerPictures != nullptr) {
    edition.registerPictures();
  } else {
    Register_Lamp_Pictures();
  }
  return edition.dialogSpec != nullptr ? edition.dialogSpec() : Main_Dialog_Spec();
}

// The single window's controls by role.
constexpr int kUnlockedControls[] = {ids::kOpenCodeFile,     ids::kEraseFlash, ids::kVerifyLockBits,
                                     ids::kWriteFlash,       ids::kBlankCheck, ids::kReadIeee,
                                     ids::kBlankCheckEnable, ids::kDeviceList, ids::kPowerEnable,
                                     ids::kCodeFileReload,   ids::kBankedCode};
// Menu 117: each item's command.
constexpr MenuItemRole kMenus[] = {
    {ids::kMenuOpenProject, CommandRole::kOpenProject},
    {ids::kMenuSaveProject, CommandRole::kSaveProject},
    {ids::kMenuNewSetup, CommandRole::kNewSetup},
    {ids::kMenuLoadSetup, CommandRole::kLoadSetup},
    {ids::kMenuSaveSetup, CommandRole::kSaveSetup},
    {ids::kMenuSaveSetupAs, CommandRole::kSaveSetupAs},
    {ids::kMenuRecent[0], CommandRole::kRecent1},
    {ids::kMenuRecent[1], CommandRole::kRecent2},
    {ids::kMenuRecent[2], CommandRole::kRecent3},
    {ids::kMenuRecent[3], CommandRole::kRecent4},
    {ids::kMenuOpenScript, CommandRole::kOpenScript},
    {ids::kMenuOpenCode, CommandRole::kOpenCode},
    {ids::kMenuCombine, CommandRole::kCombine},
    {ids::kMenuSaveCode, CommandRole::kSaveCode},
    {ids::kMenuSaveMemory, CommandRole::kSaveMemory},
    {ids::kMenuExit, CommandRole::kExit},
    {ids::kMenuCodeView, CommandRole::kCodeView},
    {ids::kMenuSlaveCodeView, CommandRole::kSlaveCodeView},
    {ids::kMenuFlashView, CommandRole::kFlashView},
    {ids::kMenuPendingView, CommandRole::kPendingView},
    {ids::kMenuCompareFlash, CommandRole::kCompareFlash},
    {ids::kMenuCompareFiles, CommandRole::kCompareFiles},
    {ids::kMenuMcuList, CommandRole::kMcuList},
    {ids::kMenuLockSetup, CommandRole::kLockSetup},
    {ids::kMenuMemoryOptions, CommandRole::kMemoryOptions},
    {ids::kMenuChecksumOptions, CommandRole::kChecksumOptions},
    {ids::kMenuSpeed, CommandRole::kSpeed},
    {ids::kMenuDeviceReset, CommandRole::kDeviceReset},
    {ids::kMenuPreferences, CommandRole::kPreferences},
    {ids::kMenuSerialSetup, CommandRole::kSerialSetup},
    {ids::kMenuSerialReport, CommandRole::kSerialReport},
    {ids::kMenuPendingList, CommandRole::kPendingList},
    {ids::kMenuAbout, CommandRole::kAbout},
    {ids::kMenuGuide, CommandRole::kGuide},
    {ids::kMenuFingerprint, CommandRole::kFingerprint},
    {ids::kMenuSupport, CommandRole::kSupport},
    {ids::kMenuWeb, CommandRole::kWeb},
};
constexpr int kSetupFields[] = {ids::kCodeFileName, ids::kCodeFolder, ids::kSnField,
                                ids::kIeeeField, ids::kReportBox};
// The supply lamp (row 0) and row 9 stay as they are when the lamps are
// reset.
constexpr int kLampsKept[] = {0, 9};
// These are the pictures that lampPictures below gives to kRunning and kPending. If one changes
// there, it has to change here too, or a lamp left in that state is no longer recognised as
// unfinished.
constexpr int kUnfinishedPictures[] = {ids::kPicBusy, ids::kPicPending};
constexpr const char* kMemoryOptions[] = {"* Append only *", "* All Memory *",
                                          "* Used by Code File *", "* User Defined *"};

// The lambda runs once during static initialization, which lets the table be const although its
// members are assigned one after another. A control is bound to its role here, so code that works
// by role needs no ids of this window.
const MainWindowIds kSingleIds = [] {
  MainWindowIds t;
  t.powerOnOff = ids::kPowerOnOff;
  t.reset = ids::kReset;
  t.powerEnable = ids::kPowerEnable;
  t.lockEnable = ids::kLockBitsEnable;
  t.writeLockBits = ids::kWriteLockBits;
  t.verifyLockBits = ids::kVerifyLockBits;
  t.readCopy = ids::kReadCopy;
  t.readSn = ids::kReadSn;
  t.next = ids::kNext;
  t.repeatAction = ids::kRepeatAction;
  t.scriptFile = ids::kScriptFile;
  t.openCodeFile = ids::kOpenCodeFile;
  t.listFileButton = ids::kListFileButton;
  t.codeFileReload = ids::kCodeFileReload;
  t.blankCheckEnable = ids::kBlankCheckEnable;
  t.bankedCode = ids::kBankedCode;
  t.twoMcu = ids::kTwoMcu;
  t.deviceList = ids::kDeviceList;
  t.vccList = ids::kVccList;
  t.ieeeOptionList = ids::kIeeeOptionList;
  t.voltage = ids::kVoltage;
  t.current = ids::kCurrent;
  t.total = ids::kTotal;
  t.balance = ids::kBalance;
  t.listCount = ids::kPendingCount;
  t.listKind = ids::kListKind;
  t.modelText = ids::kModelText;
  t.reportBox = ids::kReportBox;
  t.progressBar = ids::kProgressBar;
  t.deviceInfo = ids::kDeviceInfo;
  t.deviceInfoTitle = ids::kDeviceInfoTitle;
  t.memoryOption = ids::kMemoryOption;
  t.protectPages = ids::kProtectPages;
  t.protectDebug = ids::kProtectDebug;
  t.protectBoot = ids::kProtectBoot;
  t.fields = Field_Table({{FieldRole::kStepText, ids::kStepText},
                          {FieldRole::kSerial, ids::kSnField},
                          {FieldRole::kIeee, ids::kIeeeField},
                          {FieldRole::kReadIeee, ids::kReadIeee2},
                          {FieldRole::kChecksum, ids::kCodeSum},
                          {FieldRole::kFlashChecksum, ids::kFlashSum},
                          {FieldRole::kTargetName, ids::kTargetName},
                          {FieldRole::kTargetId, ids::kTargetId},
                          {FieldRole::kFrequency, ids::kMcuClock},
                          {FieldRole::kCodeFileName, ids::kCodeFileName},
                          {FieldRole::kCodeFolder, ids::kCodeFolder},
                          {FieldRole::kSlaveCodeName, ids::kSlaveCodeName},
                          {FieldRole::kListFileName, ids::kListFileName},
                          {FieldRole::kAdapterLabel, ids::kAdapterLabel},
                          {FieldRole::kAdapterSerial, ids::kAdapterSerialText}});
  t.menus = kMenus;
  t.lamps = ids::kLampIds;
  // A lamp per step, and for the steps of a master and slave pair a
  // second one for the slave.
  auto roleLamp = [&t](LampRole role, int master, int slave = 0) {
    // The role's enum value is the index into roleLamps. Steps that have no lamp for the slave
    // leave the second entry at 0.
    t.roleLamps[static_cast<size_t>(role)] = {master, slave};
  };
  roleLamp(LampRole::kOverAll, lamp::kAuto, lamp::kSlaveAuto);
  roleLamp(LampRole::kConnect, lamp::kConnect, lamp::kSlaveConnect);
  roleLamp(LampRole::kErase, lamp::kErase, lamp::kSlaveErase);
  roleLamp(LampRole::kBlank, lamp::kBlank, lamp::kSlaveBlank);
  roleLamp(LampRole::kWrite, lamp::kWrite, lamp::kSlaveWrite);
  roleLamp(LampRole::kVerify, lamp::kVerify, lamp::kSlaveVerify);
  roleLamp(LampRole::kRead, lamp::kRead);
  roleLamp(LampRole::kSerial, lamp::kSerial);
  roleLamp(LampRole::kIeee, lamp::kIeee);
  roleLamp(LampRole::kChecksum, lamp::kChecksum);
  roleLamp(LampRole::kLock, lamp::kLock);
  roleLamp(LampRole::kClock, lamp::kClock);
  t.lampPictures = Lamp_Picture_Table({{LampState::kOff, ids::kPicOff},
                                       {LampState::kPending, ids::kPicPending},
                                       {LampState::kRunning, ids::kPicBusy},
                                       {LampState::kPassed, ids::kPicPass},
                                       {LampState::kFailed, ids::kPicFail},
                                       {LampState::kNotDone, ids::kPicNotDone},
                                       {LampState::kPartly, ids::kPicBlank}});
  t.bannerPictures = Banner_Picture_Table({{BannerState::kIdle, ids::kBannerIdle},
                                           {BannerState::kBusy, ids::kBannerBusy},
                                           {BannerState::kPassed, ids::kBannerPassed},
                                           {BannerState::kFailed, ids::kBannerFailed}});
  // The last of the 20 rows, which count from 0.
  t.bannerLamp = 19;
  t.supplyLamp = 0;
  t.lampsKeptOnReset = kLampsKept;
  t.unfinishedPictures = kUnfinishedPictures;
  t.notDonePicture = ids::kPicNotDone;
  t.unlockedControls = kUnlockedControls;
  t.setupFields = kSetupFields;
  t.memoryOptionTexts = kMemoryOptions;
  return t;
}();

}  // namespace

// What a run locks in dialog 23.
constexpr int kRunGreyedMenus[] = {ids::kMenuAbout, ids::kMenuSerialReport, ids::kMenuPendingList,
                                   ids::kMenuPendingView, ids::kMenuMcuList};
// The edition record keeps a pointer to this object, so it has to live as long as the program
// does, and so does the menu list it names.
const RunLockIds kQuelvaneRunLock = {.greyedMenus = kRunGreyedMenus,
                                     .totalField = ids::kTotal,
                                     .resetButton = ids::kReset,
                                     .lockSetupMenu = ids::kMenuLockSetup,
                                     .readIeeeCode = 14,
                                     .writeIeeeCode = 13};

std::unique_ptr<platform::ui::Dialog> Make_Single_Window(const Edition& edition) {
  return std::make_unique<CVELDRANDlg>(edition);
}

void Setup_Menu_Command(int menuId) {
  // Looks the id up in kMenus and hands its role to the overload that takes a CommandRole. An id
  // outside the table gives a null item and nothing happens.
  if (const MenuItemRole* item = Single_Window_Ids().MenuItem(menuId)) {
    Setup_Menu_Command(item->command);
  }
}

const MainWindowIds& Single_Window_Ids() {
  return kSingleIds;
}

// Spec_With_Pictures is evaluated as an argument, so the pictures are registered before the base
// constructor begins.
CVELDRANDlg::CVELDRANDlg(const Edition& edition)
    : MainWindowBase(Spec_With_Pictures(), edition, kSingleIds) {}

// Returns a copy of the row's state, so changing it does not touch the lamp; SetLamp changes the
// wanted picture. The row is not range-checked here and has to be 0 to 19.
StatusLampRow CVELDRANDlg::Lamp(int row) const {
  const size_t i = static_cast<size_t>(row);
  return {ids::kLampIds[i], wanted_[i], shown_[i]};
}

// ---------------------------------------------------------------- start-up

int32_t CVELDRANDlg::SetupReadCodeFile(CodeRead mode) {
  // The main file goes through the window's own ReadCodeFile. Other modes read the path held in
  // g_slaveCodeFileName directly.
  if (mode == CodeRead::kMain) return ReadCodeFile(CodeRead::kMain);
  return Read_Code_File_Path(mode, g_slaveCodeFileName);
}

int32_t CVELDRANDlg::OpenIeeeSnListFile(const std::string& path) {
  // The qualifier selects the free function of the same name; without it the method would call
  // itself endlessly. The file name and the panel are refreshed whatever the result, which goes
  // back to the caller unchanged.
  const int32_t result = programmer::OpenIeeeSnListFile(path);
  SetText(ids::kListFileName, g_ieeeSnDataFile);
  UpdateStatusPanel(1, true);
  return result;
}

void CVELDRANDlg::SerialPrepareNext() {
  Serial_Prepare_Next();
}

// Clears only the flags that protect typed text from a refresh. The edit states are separate and
// keep their value until SetEditStates or a new edit changes them.
void CVELDRANDlg::ClearEditFlags() {
  snEdited_ = 0;
  ieeeEdited_ = 0;
}

void CVELDRANDlg::SetEditStates(int32_t state) {
  snEditState_ = state;
  ieeeEditState_ = state;
}

// ------------------------------------------------------------- refreshing

void CVELDRANDlg::UpdateWindowControls(bool u, bool boot) {
  // The slave controls need three things at once: an unlocked setup, a pair device and
  // TwoMCUEnable. With a pair device and TwoMCUEnable at 0, the slave button and its view menu are
  // grey, but the two-MCU box stays usable so that the pair can be switched on.
  const bool pair = boot && pairDevice_;
  SetText(ids::kOpenCodeFile,
          g_setup.TwoMCUEnable != 0 && pair ? "Master MCU Code->" : "Open Code File ->");
  Enable(ids::kPowerOnOff, g_app.setupUnlock.load() != 0);
  Enable(ids::kSlaveCodeFile, u && g_setup.TwoMCUEnable != 0 && pair);
  Enable(ids::kTwoMcu, u && pair);
  SetMenuState(ids::kMenuSlaveCodeView,
               u && g_setup.TwoMCUEnable != 0 && pair ? MenuState::kEnabled : MenuState::kGrayed);
}

// A lock the user chose holds until the program restarts; a project lock
// opens only with its password (bit 0x04).
bool CVELDRANDlg::LockCommandClosed(int32_t lock) const {
  // By example, 0x01 is closed, 0x05 is open because the password bit is set, and 0x15 is closed
  // again because 0x10 outweighs the password.
  return (lock & 0x10) != 0 || ((lock & 0x01) != 0 && (lock & 0x04) == 0);
}

void CVELDRANDlg::UpdateWindowOptions(bool u, bool boot) {
  SetCheck(ids::kTwoMcu, g_setup.TwoMCUEnable != 0);
  Enable(ids::kWriteLockBits, u && g_setup.LockSecurityBitsEnable != 0 && !boot);
  Enable(ids::kIeeeOptionList, u && !boot);
  // A list file is needed for IEEE option 6, or for serial format 7 while serialization is on. Its
  // name stays enabled in a locked setup, where only the button that chooses another file goes
  // grey.
  const bool list = g_setup.IEEEAddressOption == 6 ||
                    (g_setup.SerializationEnable != 0 && g_setup.SNDispFormatIndex == 7);
  Enable(ids::kListFileButton, list && u);
  Enable(ids::kListFileName, list);
}

// Brings the serialization part of the window in line with g_setup. An snMode of 0 empties the SN
// field, 1 writes the formatted serial number, and other values leave the field as it is. The
// enable argument reaches only the two group frames; the controls inside them follow the setup and
// its lock.
void CVELDRANDlg::UpdateStatusPanel(int snMode, bool enable) {
  const bool boot = BootFamily();
  const bool u = Unlocked();
  const bool pair = boot && pairDevice_;
  if (boot) {
    // This changes the setup itself, not just the display, and has to come first because the lines
    // below read both settings. They are not put back here when a device of another family is
    // selected later.
    g_setup.SerializationEnable = 0;
    g_setup.ModelTextEnable = 0;
  }
  Enable(ids::kListFileButton,
         u && g_setup.SerializationEnable != 0 && g_setup.SNDispFormatIndex == 7);
  // Text the user typed is kept: the next address is written only while ieeeEdited_ is 0, and only
  // for options 5 and 6.
  if (!boot && ieeeEdited_ == 0 &&
      (g_setup.IEEEAddressOption == 5 || g_setup.IEEEAddressOption == 6)) {
    WriteField(ids::kIeeeField, Ieee_Next_Text());
  }
  // The same test as in UpdateWindowOptions, so a change to when a list is used has to be made in
  // both places.
  const bool listInUse = (g_setup.SerializationEnable != 0 && g_setup.SNDispFormatIndex == 7) ||
                         g_setup.IEEEAddressOption == 6;
  ShowListState(listInUse, "");
  Enable(ids::kPendingCount, listInUse);
  if (!listInUse) SetText(ids::kListKind, "");
  // The model text is held back together with the serial number while the user has an SN edit
  // pending.
  if (snEdited_ == 0) {
    SetText(ids::kModelText, Model_Text());
    if (snMode == 0) WriteField(ids::kSnField, "");
    if (snMode == 1) WriteField(ids::kSnField, Sn_Format_Text());
    snEdited_ = 0;
  }
  SetText(ids::kSnCaption, Sn_Format_Caption());

  const bool serial = g_setup.SerializationEnable != 0;
  const bool model = g_setup.ModelTextEnable != 0;
  Enable(ids::kModelGroup, model && serial && enable);
  Enable(ids::kModelLabel, model);
  Enable(ids::kModelHint, model);
  Enable(ids::kModelText, u && model);
  Enable(ids::kSerialGroup, enable);
  Enable(ids::kSnField, u);
  Enable(ids::kSnCaption, serial);
  Enable(ids::kWriteSn, u);
  Enable(ids::kWriteIeee, u && g_setup.IEEEAddressOption != 0);
  // With an IEEE option chosen the field follows the setup lock. Without one it is open only for a
  // master and slave pair, and then regardless of the lock.
  Enable(ids::kIeeeField, g_setup.IEEEAddressOption != 0 ? u : (g_setup.TwoMCUEnable != 0 && pair));
  FinishStatusPanel();
}

void CVELDRANDlg::ShowInterfaceSpeed() {
  const int32_t family = SelectedFamily();
  if (family == kFamilySpi) {
    SetText(ids::kInterfaceSpeed, "SPI Communication up to 500 kb/s");
  } else if (family == kFamilyBoot) {
    // The SPI and boot families have one fixed text each, so SoCSpeedIndex and the hardware
    // version matter only from the next branch on.
    SetText(ids::kInterfaceSpeed, "SPI2 Communication up to 1 Mb/s");
  } else if (g_link.hwVersion < 16) {
    // Hardware below version 16 has no 8 Mb/s text: index 2 shows 1 Mb/s and every other index
    // shows 3 Mb/s.
    SetText(ids::kInterfaceSpeed, g_setup.SoCSpeedIndex == 2 ? "Communication up to 1 Mb/s"
                                                             : "Communication up to 3 Mb/s");
  } else if (g_setup.SoCSpeedIndex >= 0 && g_setup.SoCSpeedIndex <= 2) {
    // Ordered by SoCSpeedIndex, so 0 is the fastest. An index outside 0 to 2 does not get here and
    // leaves the earlier text standing.
    static const char* const kSpeeds[] = {
        "Communication up to 8 Mb/s", "Communication up to 3 Mb/s", "Communication up to 1 Mb/s"};
    SetText(ids::kInterfaceSpeed, kSpeeds[g_setup.SoCSpeedIndex]);
  }
  ShowMemoryOption();
}

void CVELDRANDlg::SetChecksumCaption(int32_t mode) {
  // Mode 0 is the whole code and 16 a part of it; any other mode shows the caption without the
  // IEEE address.
  SetText(ids::kChecksumCaption, mode == 0    ? "Check Sum (Code)"
                                 : mode == 16 ? "Check Sum (Part of Code)"
                                              : "Check Sum (Code-IEEE)");
}

void CVELDRANDlg::FillProtectionRows() {
  // Cleared first and set again only in the boot branch, so a change from a boot device to another
  // family cannot leave the pair controls on.
  pairDevice_ = false;
  const DeviceRecord* record = Devtable_Record(g_setup.SelectedProcessorIndex);
  const int32_t family = SelectedFamily();
  if (family == kFamilySpi) {
    // A page is 128 bytes here, as 256 pages make 32 kB. Row 4 thus covers 16 pages, 240 to 255,
    // which is 2 kB.
    SetProtectionRow(0, "All 32kB", "Pages   0-255 All Pages (32kB)");
    SetProtectionRow(1, "Hi 16kB", "Pages 128-255 Upper 16kB");
    SetProtectionRow(2, "Hi 8kB", "Pages 192-255 Upper 8kB");
    SetProtectionRow(3, "Hi 4kB", "Pages 224-255 Upper 4kB");
    SetProtectionRow(4, "Hi 2kB", "Pages 240-255 Upper 2kB");
    SetProtectionRow(5, "Hi 1 kB", "Pages 248-255 Upper 1kB");
    SetProtectionRow(6, "Hi 0.5kB", "Pages 252-255 Upper 0.5kB");
  } else if (family == kFamilyBoot) {
    // Empty texts remove what a previously selected device left in the rows.
    for (int row = 0; row < 7; ++row) SetProtectionRow(row, "", "");
    pairDevice_ = true;
  } else {
    // The sizes for the fixed 32 kB case, including a 24 kB step that the scaled rows do not have.
    // Other devices overwrite all seven entries below.
    int sizes[7] = {32, 24, 16, 8, 4, 2, 1};
    bool halfKb = false;
    const bool fixedSizes = record != nullptr && (record->chipId == 1 || record->chipId == 17) &&
                            record->flashSize == 0x8000;
    if (!fixedSizes) {
      // Sizes grow with the lock unit, and a missing record counts as 1024 bytes. A unit of 2048
      // gives d = 4 and rows of 128, 64, 32, 16, 8, 4 and 2 kB; a unit of 1024 gives d = 2 and 64
      // down to 1 kB.
      const int unit = record != nullptr ? record->lockUnit : 1024;
      const int d = unit / 512;
      const int scaled[6] = {32 * d, 16 * d, 8 * d, 4 * d, 2 * d, d};
      std::copy(std::begin(scaled), std::end(scaled), sizes);
      // Six entries were copied, so the seventh is set by itself: one lock unit in whole kB. For a
      // 512-byte unit the division gives 0, which halfKb catches.
      sizes[6] = unit / 1024;
      halfKb = d < 2;
    }
    SetProtectionRow(0, Printf("%2.2i kB", sizes[0]), Printf("%2.2ikB  (All pages)", sizes[0]));
    SetProtectionRow(1, Printf("%2.2i kB", sizes[1]), Printf("Upper %2.2i kB", sizes[1]));
    for (int row = 2; row < 7; ++row) {
      SetProtectionRow(row, Printf("%1.1i kB", sizes[row]), Printf("Upper %1.1i kB", sizes[row]));
    }
    // Has to follow the loop, since it replaces the 0 kB text the loop wrote for a 512-byte unit.
    if (halfKb) SetProtectionRow(6, "512 b", "Upper 512 bytes");
  }
}

// ------------------------------------------------------------------ supply

bool CVELDRANDlg::SupplyCommandsReady() {
  return CheckAdapter() == 1;
}

void CVELDRANDlg::TargetPower(int32_t on) {
  Tgt_Power(on);
}

void CVELDRANDlg::BeforeLockQuestion() {
  Devtable_Apply_Target();
}

// ---------------------------------------------------------------- keyboard

void CVELDRANDlg::OnWindowKey(const KeyEvent& key) {
  // Both the reader and serialization have to be switched on; otherwise keys are neither stored
  // nor acted on.
  if (g_setup.BarCodeReaderEnable != 1 || g_setup.SerializationEnable != 1) return;
  // The index is checked before it is used, so a setup with a value outside 0 to 8 has no
  // post-amble key and a scan is never completed.
  const bool postamble = g_setup.PostAmbleIndex >= 0 && g_setup.PostAmbleIndex < 9 &&
                         key.key == kBarcodePostamble[g_setup.PostAmbleIndex].key;
  if (postamble) {
    HandleBarcodeKey(key.key);
  } else if (key.character >= 33 && key.character <= 126) {
    StoreHistoryCharacter(key.character);
  }
}

void CVELDRANDlg::StoreHistoryCharacter(char32_t character) {
  // The history keeps a fixed length with the newest entry last. Rotating by one brings the oldest
  // entry to the back, where the next line overwrites it with the new character and its time.
  std::rotate(keyHistory_.begin(), keyHistory_.begin() + 1, keyHistory_.end());
  keyHistory_.back() = {static_cast<int32_t>(character), static_cast<int64_t>(Clock_Ms())};
}

// Takes the end of the key history as a scanned serial number, writes it to the SN field and
// g_barcodeText, and starts a procedure if the setup asks for that. Nothing is written when the
// keys came too slowly.
void CVELDRANDlg::HandleBarcodeKey(int /*key*/) {
  // The format's length says how many of the newest entries count. The clamp keeps the start index
  // within the history: a length of 10 reads entries 257 to 266.
  const int length = std::clamp(Sn_Format_Length(), 0, kHistoryLength);
  std::string text;
  for (int i = kHistoryLength - length; i < kHistoryLength; ++i) {
    const int32_t c = keyHistory_[i].character;
    // Entries that are still blank are skipped, so a scan shorter than the format gives a shorter
    // text without padding.
    if (c != ' ' && c != 0) text.push_back(static_cast<char>(c));
  }
  const int64_t newest = keyHistory_[kHistoryLength - 1].tick;
  const int64_t fourthLast = keyHistory_[kHistoryLength - 4].tick;
  // The last four characters have to arrive within less than 500 ms, which a reader does and slow
  // typing does not. With ticks 1000, 1020, 1040 and 1060 the span is 60 and the text is taken; a
  // span of 500 is already too long.
  if (newest - fourthLast >= 500) return;
  WriteField(ids::kSnField, text);
  g_barcodeText = text;
  // Without this the next scan, if shorter than the format, would pick up characters of this one.
  for (KeyEntry& entry : keyHistory_) entry.character = ' ';
  if (g_setup.BarCodeAutoStartEnable == 1) {
    // The flag is 1 only around the button press, so a procedure reached through it can tell a
    // scan from a click. A loaded script takes precedence over the automatic program.
    g_barcodeStart = 1;
    Press_Procedure_Button(g_app.scriptLoaded != 0 ? ids::kScriptFile : ids::kAutoProgram);
    g_barcodeStart = 0;
  }
}

// ---------------------------------------------------------------- commands

bool CVELDRANDlg::OnWindowCommand(int id, Notify code) {
  // Returning true means the id was dealt with here, even when the notification was not a click
  // and nothing ran. False leaves the command to the caller.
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
      if (code == Notify::kClicked) Press_Procedure_Button(id);
      return true;
    case ids::kRepeatAction:
      // The repeat-action button runs what NEXT runs.
      if (code == Notify::kClicked) Press_Procedure_Button(ids::kNext);
      return true;
    case ids::kTwoMcu:
      // The setting is stored before the refresh because the pair controls are worked out from
      // g_setup and not from the box.
      g_setup.TwoMCUEnable = IsChecked(id) ? 1 : 0;
      UpdateControlState();
      return true;
    case ids::kSnField:
      // Text the program writes also raises a change, so programWriting_ keeps it from counting as
      // an edit. Without that test a refresh would mark its own text as the user's, and later
      // refreshes would stop updating the field.
      if (code == Notify::kChanged && !programWriting_) {
        snEdited_ = 1;
        snEditState_ = 3;
      }
      return true;
    case ids::kIeeeField:
      // The same rule as for the SN field, with flag and state of its own, so editing one field
      // does not hold back the other.
      if (code == Notify::kChanged && !programWriting_) {
        ieeeEdited_ = 1;
        ieeeEditState_ = 3;
      }
      return true;
    case ids::kSlaveCodeFile:
      OpenCodeFile(CodeRead::kSlave);
      return true;
    default:
      return false;
  }
}

void CVELDRANDlg::ListFileChosen(const std::string& /*path*/) {
  // The order matters: the list is read before the next values are prepared from it, and the edit
  // flags are cleared before the panel refresh, which would otherwise keep text typed earlier
  // instead of showing the new values.
  Read_Ieee_Sn_Data_File(1);
  ClearEditFlags();
  Serial_Prepare_Next();
  UpdateStatusPanel(1, true);
  Pending_List_View();
}

void CVELDRANDlg::ReadListFile(int32_t mode) {
  Read_Ieee_Sn_Data_File(mode);
}

void CVELDRANDlg::CompareCodeAndFlash() {
  OnCompareCodeAndFlash();
}

void CVELDRANDlg::MemoryOptionsDialog() {
  std::array<std::string, 8> lockTexts;
  for (size_t row = 0; row < lockTexts.size(); ++row) {
    lockTexts[row] = Protection(static_cast<int>(row)).longText;
  }
  Memory_Options_Dialog(lockTexts);
}

void CVELDRANDlg::SpeedDialog() {
  // The flag stays set past the dialog itself and covers both refreshes, so it is cleared only
  // once the window shows the new speed.
  speedDialogBusy_ = true;
  Speed_Dialog();
  RefreshSetupState();
  ShowInterfaceSpeed();
  speedDialogBusy_ = false;
}

void CVELDRANDlg::DeviceResetDialog() {
  Device_Reset_Dialog();
}

std::string CVELDRANDlg::ManualPath() const {
  // The two parts are joined as they are, so programFolder has to end with a separator.
  return g_app.programFolder + std::string(edition_.manualFile);
}

}  // namespace programmer
