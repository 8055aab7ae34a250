/*
 * Runs the gang programmer's main window as a MainWindowBase with six targets. A table of control
 * ids, kGangIds, tells the base which control plays which role, and the methods here add what
 * exists once per target: enable boxes, serial and IEEE fields, results and lamp rows. Values
 * typed by the user go into g_gangSerial with an edited flag, and UpdateStatusPanel leaves such
 * fields alone until ClearEditFlags resets it. Runs reach the window through Gang_Run_Window and
 * draw their lamps and texts through its methods.
 */
#include "gang/app/gang_window.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

#include "engine/adapter/adapter.h"
#include "engine/adapter/supply.h"
#include "engine/code/code_file.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/power.h"
#include "engine/util/numbers.h"
#include "engine/util/timing.h"
#include "gang/app/gang_dialog_spec.h"
#include "gang/app/gang_dialogs.h"
#include "gang/app/gang_menu.h"
#include "gang/app/gang_serial.h"
#include "gang/app/gang_setup.h"
#include "gang/app/gang_views.h"
#include "gang/engine/gang_firmware.h"
#include "gang/engine/gang_pins.h"
#include "gang/engine/gang_state.h"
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
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/serial/serial_number.h"
#include "programmer/window/views.h"

namespace gang {

using job::BannerState;
using job::FieldRole;
using job::LampRole;
using job::LampState;
using platform::ui::Notify;

namespace {

// The window constructed last. It is not owned here; the window's constructor sets it and the
// destructor clears it.
GangWindow* g_window = nullptr;

// Either user of the list is enough: serial numbers with display format 7 while serialization is
// on, or IEEE option 6.
bool ListInUse() {
  return (g_setup.SerializationEnable != 0 && g_setup.SNDispFormatIndex == 7) ||
         g_setup.IEEEAddressOption == 6;
}

// The constructor passes this result to the base, so the pictures are registered before the base
// sees a specification that may name them.
platform::ui::DialogSpec Spec_With_Pictures() {
  Gang_Register_Pictures();
  return Gang_Dialog_Spec();
}

// Dialog 107's controls by role.
constexpr std::array<int, ids::kLampCount> kLamps = [] {
  // Computed at compile time. The position in the array is the lamp number, the same index that
  // GangLamps::wanted and wanted_ use.
  std::array<int, ids::kLampCount> lamps{};
  for (int lamp = 0; lamp < ids::kLampCount; ++lamp) {
    lamps[static_cast<size_t>(lamp)] = ids::Lamp_Control(lamp);
  }
  return lamps;
}();
// The supply lamp belongs to the supply display.
constexpr int kLampsKept[] = {1};
constexpr int kUnlockedControls[] = {
    ids::kOpenCodeFile,  ids::kVccOnOff,   ids::kEraseFlash,       ids::kVerifyLockBits,
    ids::kWriteFlash,    ids::kBlankCheck, ids::kCodeFileReload,   ids::kSnFileReload,
    ids::kPowerEnable,   ids::kBankedCode, ids::kBlankCheckEnable, ids::kDeviceList,
    ids::kIeeeOptionList};
using programmer::CommandRole;
using programmer::MenuRule;
// Menu 117 of the gang build: each item's command. The pending-list view
// follows the list alone, whatever the device.
constexpr programmer::MenuItemRole kMenus[] = {
    {ids::kMenuOpenProject, CommandRole::kOpenProject},
    {ids::kMenuSaveProject, CommandRole::kSaveProject},
    {ids::kMenuOpenScript, CommandRole::kOpenScript},
    {ids::kMenuNewSetup, CommandRole::kNewSetup},
    {ids::kMenuLoadSetup, CommandRole::kLoadSetup},
    {ids::kMenuSaveSetup, CommandRole::kSaveSetup},
    {ids::kMenuSaveSetupAs, CommandRole::kSaveSetupAs},
    {ids::kMenuOpenCode, CommandRole::kOpenCode},
    {ids::kMenuCombine, CommandRole::kCombine},
    {ids::kMenuSaveCode, CommandRole::kSaveCode},
    {ids::kMenuExit, CommandRole::kExit},
    {ids::kMenuRecent[0], CommandRole::kRecent1},
    {ids::kMenuRecent[1], CommandRole::kRecent2},
    {ids::kMenuRecent[2], CommandRole::kRecent3},
    {ids::kMenuRecent[3], CommandRole::kRecent4},
    {ids::kMenuCodeView, CommandRole::kCodeView},
    {ids::kMenuFlashView, CommandRole::kFlashView},
    {ids::kMenuPendingView, CommandRole::kPendingView, MenuRule::kNone},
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
// Two shared fields and four per target make 2 + 4 * 6 = 26 entries. Target 0 takes entries 2..5,
// target 1 takes 6..9, and so on; a further field per target needs the 4 raised.
constexpr std::array<int, 2 + 4 * kGangTargets> kSetupFields = [] {
  std::array<int, 2 + 4 * kGangTargets> fields{ids::kCodeFileName, ids::kReportBox};
  size_t next = 2;
  for (size_t t = 0; t < kGangTargets; ++t) {
    for (int id :
         {ids::kSerialField[t], ids::kResultField[t], ids::kIeeeField[t], ids::kIeeeReadField[t]}) {
      fields[next++] = id;
    }
  }
  return fields;
}();
// Index 2 (and 5) stands for no erase choice of the memory options.
constexpr const char* kMemoryOptions[] = {"* Append only *", "* All Memory *", "",
                                          "* Used by Code File *", "* User Defined *"};

// The run's fields that the window has once per target.
struct TargetFields {
  // The id array is held by reference, so it has to outlive the table, as the constants in ids do.
  FieldRole role;
  const std::array<int, kGangTargets>& ids;
};
// A role listed here is looked up per target by TargetFieldId; a role not listed goes to the
// shared fields in kGangIds.
constexpr TargetFields kTargetFields[] = {{FieldRole::kSerial, ids::kSerialField},
                                          {FieldRole::kIeee, ids::kIeeeField},
                                          {FieldRole::kReadIeee, ids::kIeeeReadField},
                                          {FieldRole::kResult, ids::kResultField}};

// Filled once by a function object and constant afterwards. The constructor hands it to
// MainWindowBase, and TargetFieldId, DrawRunLamps and LampsWithoutAdapter read it too.
const programmer::MainWindowIds kGangIds = [] {
  programmer::MainWindowIds t;
  t.powerOnOff = ids::kVccOnOff;
  t.reset = ids::kReset;
  t.powerEnable = ids::kPowerEnable;
  t.lockEnable = ids::kLockEnable;
  t.writeLockBits = ids::kWriteLockBits;
  t.verifyLockBits = ids::kVerifyLockBits;
  t.readCopy = ids::kReadCopy;
  t.readSn = ids::kReadSn;
  t.next = ids::kNext;
  t.scriptFile = ids::kScriptFile;
  t.openCodeFile = ids::kOpenCodeFile;
  t.listFileButton = ids::kListFileButton;
  t.codeFileReload = ids::kCodeFileReload;
  t.blankCheckEnable = ids::kBlankCheckEnable;
  t.bankedCode = ids::kBankedCode;
  t.deviceList = ids::kDeviceList;
  t.vccList = ids::kVccList;
  t.ieeeOptionList = ids::kIeeeOptionList;
  t.voltage = ids::kVoltage;
  t.current = ids::kCurrent;
  t.total = ids::kTotal;
  t.balance = ids::kBalance;
  t.listCount = ids::kListCount;
  t.listKind = ids::kListCaption;
  t.modelText = ids::kModelText;
  t.reportBox = ids::kReportBox;
  t.progressBar = ids::kProgressBar;
  t.deviceInfo = ids::kDeviceInfo;
  t.memoryOption = ids::kMemoryOption;
  t.protectPages = ids::kProtectPages;
  t.protectDebug = ids::kProtectDebug;
  t.protectBoot = ids::kProtectBoot;
  // The run's fields that the window has once for all targets (the
  // per-target ones are kTargetFields).
  t.fields = programmer::Field_Table({{FieldRole::kStepText, ids::kStepText},
                                      {FieldRole::kTargetName, ids::kTargetName},
                                      {FieldRole::kTargetId, ids::kChipId},
                                      {FieldRole::kFrequency, ids::kMcuFreq},
                                      {FieldRole::kCodeFileName, ids::kCodeFileName},
                                      {FieldRole::kListFileName, ids::kListFileName}});
  t.menus = kMenus;
  t.lamps = kLamps;
  // A row of six lamps, one per target, for each group of steps.
  auto row = [&t](std::initializer_list<LampRole> roles, int first) {
    // The value stored is the first lamp of the row, from which the other targets' lamps follow.
    for (LampRole role : roles) t.lampRows[static_cast<size_t>(role)] = first;
  };
  row({LampRole::kOverAll}, ids::kRowOverAll);
  row({LampRole::kConnect}, ids::kRowConnect);
  // Erase and blank check share a row, as do write and verify below, so the later step's state
  // replaces the earlier one's on the same lamps.
  row({LampRole::kErase, LampRole::kBlank}, ids::kRowEraseBlank);
  row({LampRole::kWrite, LampRole::kVerify}, ids::kRowProgramVerify);
  row({LampRole::kLock}, ids::kRowLock);
  t.lampPictures = programmer::Lamp_Picture_Table({{LampState::kOff, ids::kPicOff},
                                                   {LampState::kPending, ids::kPicPending},
                                                   {LampState::kRunning, ids::kPicRunning},
                                                   {LampState::kPassed, ids::kPicPassed},
                                                   {LampState::kFailed, ids::kPicFailed},
                                                   {LampState::kNotDone, ids::kPicLocked},
                                                   {LampState::kPartly, ids::kPicPartly},
                                                   {LampState::kWritten, ids::kPicWritten}});
  t.bannerPictures =
      programmer::Banner_Picture_Table({{BannerState::kIdle, ids::kBannerIdle},
                                        {BannerState::kBusy, ids::kBannerActive},
                                        {BannerState::kPassed, ids::kBannerPass},
                                        {BannerState::kFailed, ids::kBannerFail},
                                        {BannerState::kPassedSomeNotLocked, ids::kBannerPassFail}});
  // These two are positions in kLamps, not control ids.
  t.bannerLamp = 0;
  t.supplyLamp = 1;
  // Keeps lamp 1, the supply lamp, out of a reset of the lamps.
  t.lampsKeptOnReset = kLampsKept;
  t.unlockedControls = kUnlockedControls;
  t.setupFields = kSetupFields;
  t.memoryOptionTexts = kMemoryOptions;
  return t;
}();

}  // namespace

// What a run locks in dialog 107.
constexpr int kRunGreyedMenus[] = {ids::kMenuAbout, ids::kMenuSerialReport, ids::kMenuPendingView,
                                   ids::kMenuPendingList, ids::kMenuMcuList};
const programmer::RunLockIds kTervanxRunLock = {.greyedMenus = kRunGreyedMenus,
                                                .totalField = ids::kTotal,
                                                .resetButton = ids::kReset,
                                                .lockSetupMenu = ids::kMenuLockSetup,
                                                .readIeeeCode = 13,
                                                .writeIeeeCode = 14};

const programmer::MainWindowIds& Gang_Window_Ids() {
  return kGangIds;
}

GangWindow* Gang_Window() {
  return g_window;
}

// Returns null unless there is a main dialog, the current edition uses the gang dialog and the
// object really is a GangWindow. Gang_Window tests none of this and returns the last one
// constructed.
GangWindow* Gang_Run_Window() {
  if (programmer::g_app.mainDialog == nullptr ||
      programmer::CurrentEdition().mainDialogId != ids::kGangDialog) {
    return nullptr;
  }
  return dynamic_cast<GangWindow*>(programmer::g_app.mainDialog);
}

std::unique_ptr<platform::ui::Dialog> Make_Gang_Window(const programmer::Edition& edition) {
  return std::make_unique<GangWindow>(edition);
}

// Prefers the edition's own manual file and falls back to a fixed name in the same folder, which
// is returned without looking whether it exists. The folder is joined without a separator, so it
// must already end with one.
std::string Gang_Manual_Path() {
  const std::string folder = programmer::g_app.programFolder;
  const std::string doubled = folder + std::string(programmer::CurrentEdition().manualFile);
  // With an error code the check does not throw; a path that cannot be examined counts as not
  // found.
  std::error_code error;
  if (std::filesystem::is_regular_file(doubled, error)) return doubled;
  return folder + "Manual-Tervanx-CC.pdf";
}

GangWindow::GangWindow(const programmer::Edition& edition)
    : MainWindowBase(Spec_With_Pictures(), edition, kGangIds) {
  g_window = this;
}

GangWindow::~GangWindow() {
  // The test matters when a second window was constructed meanwhile: the older one must not clear
  // the newer one's entry.
  if (g_window == this) g_window = nullptr;
}

// ---------------------------------------------------------------- start-up

void GangWindow::OnInit() {
  MainWindowBase::OnInit();
  // Comes after the base's start-up and puts both state arrays of the six targets at 2; a hand
  // edit later moves a target to 3.
  SetEditStates(2);
}

// Shows the name that g_ieeeSnDataFile holds after the call and not the path passed in. The panel
// is refreshed for any result, which goes back to the caller unchanged.
int32_t GangWindow::OpenIeeeSnListFile(const std::string& path) {
  const int32_t result = Open_Ieee_Sn_List_File_Gang(path);
  SetText(ids::kListFileName, g_ieeeSnDataFile);
  UpdateStatusPanel(true);
  return result;
}

// Clearing the edit flags drops the hand edits, so the next UpdateStatusPanel writes the numbered
// values into the fields again.
void GangWindow::NumberNextValues() {
  programmer::Report_Set_Used_Entries("");
  ClearEditFlags();
  Gang_Serial_Prepare_Next();
}

// ------------------------------------------------------------- refreshing

void GangWindow::UpdateWindowControls(bool u, bool /*boot*/) {
  // Only ever switches the button on; while busy its state is left to others.
  if (!Busy()) Enable(ids::kReadCopy, true);
  for (size_t t = 0; t < kGangTargets; ++t) {
    // The boxes are set from the enable flags, the reverse of OnEnableBox, and can be clicked only
    // while the setup is unlocked.
    SetCheck(ids::kEnableBox[t], g_gangState.enable[t] == 1);
    Enable(ids::kEnableBox[t], u);
  }
}

void GangWindow::UpdateWindowOptions(bool /*u*/, bool boot) {
  // Changes the setup itself and not just the display, so the option stays off after a later
  // change to another device family. It has to come before the button state below, which reads it.
  if (boot) g_setup.LockSecurityBitsEnable = 0;
  SetCheck(ids::kSnFileReload, g_setup.SNFileReloadEn != 0);
  Enable(ids::kWriteLockBits, g_setup.LockSecurityBitsEnable != 0 && !boot && !Busy());
}

// Refreshes the list state, the model text and each target's numbers, then decides which fields
// are usable. The flag concerns just the result and read-address fields; those the user types in
// depend on the lock instead.
void GangWindow::UpdateStatusPanel(bool flag) {
  const bool u = Unlocked();
  const bool serial = g_setup.SerializationEnable != 0;
  const bool ieee = g_setup.IEEEAddressOption != 0;
  Enable(ids::kListFileButton, u && serial && g_setup.SNDispFormatIndex == 7);
  const bool listInUse = ListInUse();
  ShowListState(listInUse, "empty");
  // Removes the count of a list that is no longer in use.
  if (!listInUse) SetText(ids::kListCount, "");
  SetText(ids::kModelText, g_setup.ModelTextEnable != 0 ? programmer::Model_Text() : std::string());
  // Each enabled target's next serial number and numbered IEEE address,
  // unless the user typed over them.
  const GangSerialState& next = g_gangSerial;
  // Under the other options the address fields are not rewritten here and keep their text.
  const bool numberedIeee = g_setup.IEEEAddressOption == 5 || g_setup.IEEEAddressOption == 6;
  for (size_t t = 0; t < kGangTargets; ++t) {
    // A disabled target keeps the text it last showed, and its fields are greyed in the next loop.
    if (g_gangState.enable[t] != 1) continue;
    // There is one edited flag for all targets, so a single typed serial number keeps all six
    // fields from being rewritten.
    if (serial && next.snEdited == 0) WriteField(ids::kSerialField[t], next.nextText[t]);
    if (numberedIeee && next.ieeeEdited == 0) {
      WriteField(ids::kIeeeField[t], programmer::Hex64_To_Text(true, next.nextIeee[t]));
    }
  }
  for (size_t t = 0; t < kGangTargets; ++t) {
    const bool on = g_gangState.enable[t] == 1;
    // With serialization on, an enabled target and a locked setup, the result field can be active
    // while the serial field is grey.
    Enable(ids::kResultField[t], on && serial && flag);
    Enable(ids::kSerialField[t], on && u && serial);
    Enable(ids::kIeeeReadField[t], on && ieee && flag);
    Enable(ids::kIeeeField[t], on && ieee && u);
  }
  // Stays empty when no row has the current option's value.
  std::string option;
  for (const IeeeOptionRow& row : g_ieeeOptions) {
    if (row.value == g_setup.IEEEAddressOption) {
      option = row.text;
      break;
    }
  }
  // The line under the manual list names AUTO PROGRAM's option; it stays
  // empty while the list above already shows that same option.
  const int32_t listed =
      Ieee_Option_Value(2, Ieee_Option_Position(2, g_setup.ManualIEEEAddressOption));
  SetText(ids::kIeeeOptionText, listed == g_setup.IEEEAddressOption ? std::string() : option);
  FinishStatusPanel();
}

// Offers the whole flash in row 0 and half as much in each following row. For 32 kB the rows run
// 32, 16, 8, 4, 2 and 1 kB and end with 512 bytes.
void GangWindow::FillProtectionRows() {
  const DeviceRecord* record = Devtable_Record(g_setup.SelectedProcessorIndex);
  if (BootFamily() || record == nullptr) {
    // Blanks all seven rows, so sizes from the device selected before do not remain.
    for (int row = 0; row < 7; ++row) SetProtectionRow(row, "", "");
    return;
  }
  const int flashBytes = record->flashSize;
  // The format pads to two digits, so 8192 bytes appear as "08 kB".
  SetProtectionRow(0, Printf("%2.2i kB", flashBytes / 1024),
                   Printf("%2.2ikB  (All pages)", flashBytes / 1024));
  for (int row = 1; row < 7; ++row) {
    const int bytes = flashBytes >> row;
    // Has to be tested first, because dividing less than 1024 by 1024 would print 0 kB.
    if (bytes < 1024) {
      SetProtectionRow(row, "512 b", "Upper 512 bytes");
    } else if (bytes >= 10 * 1024) {
      SetProtectionRow(row, Printf("%2.2i kB", bytes / 1024),
                       Printf("Upper %2.2i kB", bytes / 1024));
    } else {
      // Below 10 kB one digit is enough: 8192 bytes appear as "8 kB" here, without the zero of row
      // 0.
      SetProtectionRow(row, Printf("%1.1i kB", bytes / 1024),
                       Printf("Upper %1.1i kB", bytes / 1024));
    }
  }
}

// Boot family devices have one fixed text; for the others it depends on the configuration in
// g_adapterFirmware and is right only if refreshed after that changes.
void GangWindow::ShowInterfaceText() {
  if (BootFamily()) {
    SetText(ids::kInterfaceText, "SPI (1 Mb/s)");
  } else {
    // The speed of the firmware the adapter was given.
    SetText(ids::kInterfaceText,
            g_adapterFirmware.configuration == 2 ? "SoC (1 Mb/s)" : "SoC (3 Mb/s)");
  }
  ShowMemoryOption();
}

// True as soon as one target's serial number was typed by hand; which target it was can be seen in
// snState_.
bool GangWindow::SnEdited() const {
  return g_gangSerial.snEdited != 0;
}

bool GangWindow::IeeeEdited() const {
  return g_gangSerial.ieeeEdited != 0;
}

// Resets the flags alone. The texts and addresses already stored in g_gangSerial stay until
// something else overwrites them.
void GangWindow::ClearEditFlags() {
  g_gangSerial.snEdited = 0;
  g_gangSerial.ieeeEdited = 0;
}

// Drops the address edit while a typed serial number remains in force.
void GangWindow::ClearIeeeEdit() {
  g_gangSerial.ieeeEdited = 0;
}

// Puts all six targets in the same state for both serial number and address.
void GangWindow::SetEditStates(int32_t state) {
  snState_.fill(state);
  ieeeState_.fill(state);
}

// ------------------------------------------------------------------ supply

bool GangWindow::SupplyCommandsReady() {
  // Tested before the firmware, so the firmware check below runs only with a supported adapter
  // that is open.
  if (Engine_Supports_Adapter(g_adapterType) != 1 || !AdapterOpen()) {
    programmer::Message_Box_Auto(
        "Connected programming adapter is not supported.\r\n"
        "or programming adapter is not connected.    \r\n\r\n"
        "Procedure terminated !\r\n\r\n",
        "Error", platform::ui::MB_OK | platform::ui::MB_ICONERROR);
    return false;
  }
  // Any result but 1 means the supply commands must not go ahead; no message is shown from here in
  // that case.
  return Adapter_Check_Firmware(kGangAdapterFirmware) == 1;
}

void GangWindow::TargetPower(int32_t on) {
  Tgt_Power(on, kGangPins);
}

// ------------------------------------------------------------------- lamps

void GangWindow::ShowLamps(const GangLamps& lamps) {
  // The run's lamp set covers the supply lamp as well, but its state belongs to the supply
  // display. It is saved before the assignment replaces the whole list and put back after, so
  // wanted_ must already have at least two entries here.
  const int supply = wanted_[1];
  wanted_.assign(lamps.wanted.begin(), lamps.wanted.end());
  wanted_[1] = supply;
  RefreshStatusLamps();
}

// Sets the pictures directly and leaves wanted_ as it is, unlike ShowLamps, which stores the set
// and lets the refresh draw it.
void GangWindow::DrawRunLamps(const GangLamps& lamps) {
  for (size_t lamp = 0; lamp < kLamps.size(); ++lamp) {
    // Skips the supply lamp for the same reason that ShowLamps restores it.
    if (static_cast<int>(lamp) == kGangIds.supplyLamp) continue;
    SetPicture(kLamps[lamp], lamps.wanted[lamp]);
  }
}

// ------------------------------------------------------------------ fields

namespace {

// Finds the control for a role: one of six for the per-target roles, else the shared one. The
// callers treat 0 as no such control.
int TargetFieldId(FieldRole role, int target) {
  for (const TargetFields& fields : kTargetFields) {
    // A negative target means the first one. There is no upper check, so the target must be below
    // 6.
    if (fields.role == role) return fields.ids[static_cast<size_t>(std::max(target, 0))];
  }
  return kGangIds.Field(role);
}

}  // namespace

// Writes nothing when the window has no field for the role, so a run can report roles this window
// does not show.
void GangWindow::ShowTargetField(FieldRole role, int target, const std::string& text) {
  const int id = TargetFieldId(role, target);
  if (id != 0) WriteField(id, text);
}

// Gives what the control holds now, including text the user typed, or an empty string if the role
// has no field.
std::string GangWindow::TargetFieldShown(FieldRole role, int target) const {
  const int id = TargetFieldId(role, target);
  return id != 0 ? Text(id) : std::string();
}

void GangWindow::LampsWithoutAdapter() {
  // Only the wanted state changes; the lamp is drawn at the next refresh.
  wanted_[1] = kGangIds.Picture(LampState::kOff);
}

// ---------------------------------------------------------------- commands

bool GangWindow::OnWindowCommand(int id, Notify code) {
  // Handles the controls that exist in this window alone. True tells the caller that the command
  // is dealt with, and false leaves it to others.
  for (size_t t = 0; t < kGangTargets; ++t) {
    if (id == ids::kEnableBox[t]) {
      if (code == Notify::kClicked) OnEnableBox(static_cast<int>(t));
      // Also for notifications other than a click, so nothing else acts on an enable box.
      return true;
    }
    if ((id == ids::kSerialField[t] || id == ids::kIeeeField[t]) && code == Notify::kChanged &&
        !programWriting_) {
      // A hand edit is what the target gets, until a run recorded it.
      if (id == ids::kSerialField[t]) {
        // The flag covers all targets, while the text and the state 3 belong to this one. Other
        // targets keep their stored values but are no longer renumbered on screen.
        g_gangSerial.snEdited = 1;
        g_gangSerial.snText[t] = Text(id).substr(0, 256);
        snState_[t] = 3;
      } else {
        g_gangSerial.ieeeEdited = 1;
        // The text is cut to 38 characters before parsing, and the address is parsed again at
        // every change, so a half-typed one is stored as well until the next key.
        g_gangSerial.ieeeWrite[t] = programmer::Ieee_Addr_From_Text(true, Text(id).substr(0, 38));
        ieeeState_[t] = 3;
      }
      return true;
    }
  }
  if (id == ids::kSnFileReload) {
    g_setup.SNFileReloadEn = IsChecked(id) ? 1 : 0;
    return true;
  }
  return false;
}

// Sets the flag first, because the panel refresh reads it to decide which of the target's fields
// are active and which get their numbers.
void GangWindow::OnEnableBox(int target) {
  g_gangState.enable[target] = IsChecked(ids::kEnableBox[static_cast<size_t>(target)]) ? 1 : 0;
  UpdateStatusPanel(true);
}

void GangWindow::ListFileChosen(const std::string& path) {
  // The result is not passed on here; the refreshed panel shows whether the list has entries.
  Open_Ieee_Sn_List_File_Gang(path);
  UpdateStatusPanel(true);
}

void GangWindow::ReadListFile(int32_t mode) {
  Read_Ieee_Sn_Data_File_Gang(mode);
}

void GangWindow::CompareCodeAndFlash() {
  Gang_Compare_Code_And_Flash();
}

void GangWindow::MemoryOptionsDialog() {
  Gang_Memory_Options_Dialog();
}

void GangWindow::SpeedDialog() {
  Gang_Speed_Dialog();
  // Runs after the dialog function returns, whichever way it was closed, so the window shows the
  // setup as it stands then.
  RefreshSetupState();
}

void GangWindow::DeviceResetDialog() {
  Gang_Device_Reset_Dialog();
}

std::string GangWindow::ManualPath() const {
  return Gang_Manual_Path();
}

}  // namespace gang
