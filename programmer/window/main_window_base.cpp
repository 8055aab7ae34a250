/*
 * Runs the shared part of a programmer's main window: it turns menu, button, list, timer and key
 * events into calls on the engine and paints the results back on the controls. An edition supplies
 * an id table and an Edition record, and the code finds controls by role through them, so a 0 id
 * usually stands for a control the window lacks. OnCommand is the entry for clicks; menu items go
 * on through the command table, which also holds the rule for greying them. Most handlers change
 * g_setup and then call a refresh method, which reads g_setup back into the controls. Lamps work
 * in two steps: methods record the wanted picture, and RefreshStatusLamps draws it. Locked and
 * busy states cut across the whole window and decide which controls are enabled.
 */
#include "programmer/window/main_window_base.h"

#include <algorithm>
#include <cstdio>
#include <optional>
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
#include "platform/ui/modal_door.h"
#include "programmer/dialogs/about_dialog.h"
#include "programmer/dialogs/checksum_dialog.h"
#include "programmer/dialogs/combine_dialog.h"
#include "programmer/dialogs/preferences_dialog.h"
#include "programmer/dialogs/project_dialogs.h"
#include "programmer/dialogs/serial_dialogs.h"
#include "programmer/edition/edition.h"
#include "programmer/edition/message_box.h"
#include "programmer/edition/number_text.h"
#include "programmer/edition/pending.h"
#include "programmer/edition/report.h"
#include "programmer/files/code_file_read.h"
#include "programmer/files/documents.h"
#include "programmer/files/file_view.h"
#include "programmer/files/preferences.h"
#include "programmer/run/frame.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/serial/serial_number.h"
#include "programmer/window/views.h"

namespace programmer {

using platform::ui::MenuState;
using platform::ui::Notify;

namespace {

// Optional replacements for the direct procedure calls. An empty one means that
// Press_Procedure_Button or Procedure_Seam_Busy falls back to the built-in function.
ProcedurePress g_press;
ProcedureBusy g_busy;

}  // namespace

// Both functions are replaced together, so pressing and the busy answer come from the same source.
// Passing two empty functions restores the direct calls.
void Set_Procedure_Seam(ProcedurePress press, ProcedureBusy busy) {
  g_press = std::move(press);
  g_busy = std::move(busy);
}

// Button clicks and the F5 key both come through here, so an installed replacement sees either
// kind of start.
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

// The family of the selected device record (a record without one is
// reached as the debug family).
int32_t SelectedFamily() {
  const DeviceRecord* record = Devtable_Record(g_setup.SelectedProcessorIndex);
  if (record == nullptr || record->family == kFamilyNone) return kFamilyDebug;
  return record->family;
}

// Gives the key by which device names are matched. Only the first 16 characters are searched:
// "ABC12 rev B" gives "ABC12", a name without a space there gives up to 16 characters, and a
// leading space gives an empty key.
std::string FirstWord(std::string_view text) {
  text = text.substr(0, 16);
  const size_t space = text.find(' ');
  return std::string(space == std::string_view::npos ? text : text.substr(0, space));
}

}  // namespace

namespace {

// Walks the menu tree depth first. An item with id 0 is not collected, but its sub-items still
// are, so an entry that merely opens a submenu needs no id.
void AddMenuIds(const std::vector<platform::ui::MenuSpec>& menu, std::vector<int>& ids) {
  for (const platform::ui::MenuSpec& item : menu) {
    if (item.id != 0) ids.push_back(item.id);
    AddMenuIds(item.items, ids);
  }
}

}  // namespace

// Returns the ids that the role table names but the dialog description does not contain; an empty
// result means the two agree. Id 0 passes, because it marks a role this window does not have. An
// id used by two roles is reported twice.
std::vector<int> Window_Ids_Missing(const MainWindowIds& t, const platform::ui::DialogSpec& spec) {
  std::vector<int> controls;
  for (const platform::ui::ControlSpec& control : spec.controls) controls.push_back(control.id);
  std::vector<int> menus;
  AddMenuIds(spec.menu, menus);

  std::vector<int> missing;
  auto check = [&missing](const std::vector<int>& known, int id) {
    if (id != 0 && std::find(known.begin(), known.end(), id) == known.end()) {
      missing.push_back(id);
    }
  };
  for (int id :
       {t.powerOnOff,      t.reset,        t.powerEnable,    t.lockEnable,     t.writeLockBits,
        t.verifyLockBits,  t.readCopy,     t.readSn,         t.next,           t.repeatAction,
        t.scriptFile,      t.openCodeFile, t.listFileButton, t.codeFileReload, t.blankCheckEnable,
        t.bankedCode,      t.twoMcu,       t.deviceList,     t.vccList,        t.ieeeOptionList,
        t.voltage,         t.current,      t.total,          t.balance,        t.listCount,
        t.listKind,        t.modelText,    t.reportBox,      t.progressBar,    t.deviceInfo,
        t.deviceInfoTitle, t.memoryOption, t.protectPages,   t.protectDebug,   t.protectBoot}) {
    check(controls, id);
  }
  for (std::span<const int> list :
       {t.lamps, t.unlockedControls, t.setupFields, std::span<const int>(t.fields)}) {
    for (int id : list) check(controls, id);
  }
  // Role lamps are checked against the lamp list, not against the controls. LampIndex searches
  // that list, so a real control missing from it would make ShowLamp drop its state without a
  // sign.
  const std::vector<int> lamps(t.lamps.begin(), t.lamps.end());
  for (const std::array<int, kLampTargets>& targets : t.roleLamps) {
    for (int id : targets) check(lamps, id);
  }
  // Menu ids live in their own set; a control with the same number does not satisfy this check.
  for (const MenuItemRole& item : t.menus) check(menus, item.id);
  return missing;
}

namespace {

// Builds a table indexed by the role's enum value, which has to be below N. Roles without a row
// keep 0 from the value initialisation, and a later row for the same role replaces an earlier one.
template <size_t N, typename Role>
std::array<int, N> RoleTable(std::initializer_list<std::pair<Role, int>> rows) {
  std::array<int, N> table{};
  for (const auto& [role, id] : rows) table[static_cast<size_t>(role)] = id;
  return table;
}

}  // namespace

// Rows may come in any order and may leave roles out. A role left out becomes id 0, which
// ShowField skips and FieldShown answers with an empty string.
std::array<int, kFieldRoleCount> Field_Table(
    std::initializer_list<std::pair<job::FieldRole, int>> rows) {
  return RoleTable<kFieldRoleCount>(rows);
}

std::array<int, kLampStateCount> Lamp_Picture_Table(
    std::initializer_list<std::pair<job::LampState, int>> rows) {
  return RoleTable<kLampStateCount>(rows);
}

std::array<int, kBannerStateCount> Banner_Picture_Table(
    std::initializer_list<std::pair<job::BannerState, int>> rows) {
  return RoleTable<kBannerStateCount>(rows);
}

// The format must consume exactly one int. Output is cut at 63 characters plus the terminator, so
// this suits short counters and not general text.
std::string MainWindowBase::Printf(const char* format, int value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

bool MainWindowBase::AdapterOpen() {
  return g_link.openFlag != 0;
}

// Only bit 0 is tested. OnLockSetup stores 255 for unlocked and 0 for locked, and 255 & 1 gives 1.
bool MainWindowBase::Unlocked() {
  return (g_app.setupUnlock.load() & 1) != 0;
}

// wanted_ and shown_ run parallel to ids_.lamps, one entry per lamp. bannerLamp is a position in
// that list, not a control id, and must lie inside it because it is used as an index here.
MainWindowBase::MainWindowBase(platform::ui::DialogSpec spec, const Edition& edition,
                               const MainWindowIds& ids)
    : Dialog(std::move(spec)),
      edition_(edition),
      ids_(ids),
      wanted_(ids.lamps.size(), ids.Picture(job::LampState::kOff)),
      shown_(ids.lamps.size(), 0) {
  wanted_[static_cast<size_t>(ids_.bannerLamp)] = ids_.Banner(job::BannerState::kIdle);
  // The codes 0, 2, 4 up to 14 are the values that bits 1 to 3 can take, which is how
  // ShowProtectionTexts masks the setting. Row 3, for example, gets code 6.
  for (int row = 0; row < 8; ++row) protection_[static_cast<size_t>(row)].code = row * 2;
  protection_[7].longText = "No protection";
  protection_[7].shortText = "None";
}

// The global pointer is cleared only when it still names this window, so destroying an old window
// does not disconnect another one that has taken its place.
MainWindowBase::~MainWindowBase() {
  if (g_app.mainDialog == this) g_app.mainDialog = nullptr;
}

bool MainWindowBase::BootFamily() const {
  return SelectedFamily() == kFamilyBoot;
}

// Asks through the seam and not Procedure_Busy directly, so an installed replacement also greys
// the menus and holds back the idle timer.
bool MainWindowBase::Busy() const {
  return speedDialogBusy_ || Procedure_Seam_Busy();
}

// ---------------------------------------------------------------- start-up

void MainWindowBase::OnInit() {
  // Exit sets this flag to run the shutdown once; clearing it here lets a window that is started
  // again be shut down again.
  shutDown_ = false;
  Main_Dialog_Start(*this, *this, edition_);
  // Stamped after the start-up work, so the paint and repaint intervals count from its end and not
  // from its beginning.
  lastLampRedrawMs_ = lastRepaintMs_ = Clock_Ms();
}

void MainWindowBase::PrepareControls() {
  SetProgressRange(ids_.progressBar, 0, 100);
  SetProgress(ids_.progressBar, 0);
  // Forgetting the drawn pictures and forcing the next refresh makes RefreshStatusLamps set each
  // lamp, whatever the controls held before.
  std::fill(shown_.begin(), shown_.end(), 0);
  forceLamps_ = true;
  FillDeviceLists();
  SetupProtectionTable();
  // This has to come last. SetupProtectionTable reaches ApplyMenuRules, which would enable an item
  // such as serial setup again while the setup is unlocked.
  for (const CommandRow& row : Commands()) {
    if (row.greyedAtStart) SetMenuState(ids_.Menu(row.command), MenuState::kGrayed);
  }
}

void MainWindowBase::ShowSplash() {
  Show_Splash();
}

// The namespace qualifier is needed: an unqualified call would find this member and recurse
// without end. The same holds for the other wrappers that share a name with a free function.
void MainWindowBase::ConnectAdapter() {
  programmer::ConnectAdapter();
}

// A new setup may name another device, so the list selection is brought into line with the index
// in g_setup afterwards.
void MainWindowBase::NewSetup(int32_t mode) {
  programmer::NewSetup(mode);
  SelectDeviceEntry(g_setup.SelectedProcessorIndex);
}

void MainWindowBase::PreferencesLoad() {
  Preferences_Load();
}

// The list and the protection table are refreshed whatever the result, because they are rebuilt
// from g_setup as it stands after the call. The result itself goes back to the caller untouched.
int32_t MainWindowBase::OpenProject(const std::string& path) {
  const int32_t result = programmer::OpenProject(path);
  SelectDeviceEntry(g_setup.SelectedProcessorIndex);
  SetupProtectionTable();
  return result;
}

int32_t MainWindowBase::LoadSetupFile(const std::string& path, int32_t flags) {
  const int32_t result = programmer::LoadSetupFile(path, flags);
  SelectDeviceEntry(g_setup.SelectedProcessorIndex);
  SetupProtectionTable();
  return result;
}

// Picks the remembered file name that belongs to the mode and reads it again; use ReadCodeFileAt
// for a newly chosen path.
int32_t MainWindowBase::ReadCodeFile(CodeRead mode) {
  return ReadCodeFileAt(mode, Code_Read_Slave(mode) ? g_slaveCodeFileName : g_app.codeFileName);
}

int32_t MainWindowBase::ReadCodeFileAt(CodeRead mode, const std::string& path) {
  // A copy: a good read of the main file replaces the names.
  const int32_t result = programmer::ReadCodeFile(mode, std::string(path));
  // The fields are filled from g_app and not from the path argument, so a read that left the names
  // alone shows the names still in use. The folder is the full name without its title:
  // "work/a.hex" with title "a.hex" leaves "work/".
  if (mode == CodeRead::kMain && !g_app.codeFileName.empty()) {
    SetText(ids_.Field(job::FieldRole::kCodeFileName), g_app.codeFileTitle);
    const int folder = ids_.Field(job::FieldRole::kCodeFolder);
    if (folder != 0) {
      SetText(folder,
              g_app.codeFileName.substr(0, g_app.codeFileName.size() - g_app.codeFileTitle.size()));
    }
  }
  return result;
}

void MainWindowBase::SetScriptButtonCaption(const std::string& caption) {
  SetText(ids_.scriptFile, caption);
}

int32_t MainWindowBase::ScriptFileLoad() {
  return Script_File_Load();
}

int32_t MainWindowBase::RunScriptFile() {
  return programmer::RunScriptFile();
}

void MainWindowBase::Exit() {
  // The flag is set before the shutdown calls, so a second Exit, even one made from inside them,
  // goes straight to EndDialog instead of shutting down twice.
  if (!shutDown_) {
    shutDown_ = true;
    Procedure_Shutdown();
    ShutDown(*this);
  }
  EndDialog(0);
}

void MainWindowBase::KillIdleTimer() {
  KillTimer(edition_.idleTimerId);
}

int32_t MainWindowBase::WriteSetupFile(const std::string& path, int32_t flags) {
  return programmer::WriteSetupFile(path, flags);
}

// ------------------------------------------------------------------ setup

void MainWindowBase::SetupApplied() {
  // Each step here reads g_setup, so the new setup must be stored before this is called. The list
  // entry is matched by device name, since list positions differ from table indexes.
  SelectDeviceEntry(g_setup.SelectedProcessorIndex);
  SetupProtectionTable();
  ClearEditFlags();
  UpdatePanel(0, false);
  UpdateOptionControls();
  SelectVccEntry();
}

void MainWindowBase::SetupControlsCleared() {
  // Goes through WriteField so that emptying the fields is marked as the program's doing and not
  // the user's.
  for (int id : ids_.setupFields) WriteField(id, "");
  // Code 0 greys the repeat and next buttons while unlocked. While locked, SetRepeatAction
  // replaces it with 1 and the AUTO PROGRAM caption.
  SetRepeatAction(0, "");
  SetProgress(ids_.progressBar, 0);
  FillDeviceLists();
  SetCheck(ids_.powerEnable, g_setup.PowerFromPODEnable != 0);
  Enable(ids_.powerOnOff, true);
  totalCount_ = 0;
  balanceCount_ = 0;
  // The total comes before the balance on purpose: if clearing the total raises a change notice,
  // OnTotalChanged writes a balance text, and the next step blanks it again.
  for (int id : {ids_.total, ids_.balance, ids_.listCount}) SetText(id, "");
  UpdatePanel(0, false);
  UpdateOptionControls();
}

// ------------------------------------------------------------- refreshing

void MainWindowBase::RefreshSetupState() {
  // Until controlsReady is 1 the call does nothing, so code that runs early in start-up may call
  // it freely.
  if (g_app.controlsReady != 1) return;
  UpdateOptionControls();
  // These items are enabled first as a starting point. UpdateControlState runs further down and
  // applies the menu rules, so the save items are greyed again when the setup is locked.
  for (CommandRole command :
       {CommandRole::kLoadSetup, CommandRole::kSaveSetup, CommandRole::kSaveSetupAs}) {
    SetMenu(command, true);
  }
  if (!Busy()) {
    SetMenu(CommandRole::kSerialSetup, true);
    // Only enables the item; the greying when serialization is off is done in UpdateControlState.
    if (g_setup.SerializationEnable == 1) SetMenu(CommandRole::kSerialReport, true);
  }
  if (const int label = ids_.Field(job::FieldRole::kAdapterLabel); label != 0) {
    std::string text = "YQD Adapter: ";
    text += AdapterOpen() ? std::string(g_link.serialText) : std::string("not connected");
    SetText(label, text);
  }
  ShowInterface();
  // Runs before the panel update because it may rewrite settings in g_setup for a boot-family
  // device, and the panel should be built after that.
  UpdateControlState();
  UpdatePanel(2, true);
}

void MainWindowBase::UpdateControlState() {
  const bool boot = BootFamily();
  // This is more than a refresh: for the boot family it overwrites three settings in g_setup.
  // Choosing another family later does not bring the earlier values back.
  if (boot) {
    g_setup.SerializationEnable = 0;
    g_setup.FlashEraseModeIndex = 1;
    g_setup.VerifyModeIndex = 2;
  }
  const bool u = Unlocked();
  // The window's own hook goes first, so where it touches the same controls the shared rules below
  // have the last word.
  UpdateWindowControls(u, boot);
  for (int id : ids_.unlockedControls) Enable(id, u);
  // A boot-command device has no lock bits to write.
  Enable(ids_.lockEnable, u && !boot);
  // Three conditions must hold together: unlocked, serialization on, and display format 7.
  Enable(ids_.listFileButton,
         u && g_setup.SerializationEnable != 0 && g_setup.SNDispFormatIndex == 7);
  // A loaded script keeps its button usable even while the setup is locked.
  Enable(ids_.scriptFile, u || g_app.scriptLoaded != 0);

  const bool busy = Busy();
  // Sets the general state of the menu items; the code after it makes the exceptions, so it cannot
  // be moved below them.
  ApplyMenuRules(u, busy, boot);

  // Unlocked or busy windows need a single exception. The project's lock options come into play
  // only when the setup is locked and nothing is running.
  if (u || busy) {
    if (g_setup.SerializationEnable != 1) SetMenu(CommandRole::kSerialReport, false);
  } else {
    SetRepeatAction(1, "");
    SetMenu(CommandRole::kSerialReport, g_setup.SerializationEnable == 1);
    // The options are a bit set tested in order, and later steps override earlier ones. With 0x01
    // alone, read/copy is disabled first, then the last test also holds and enables it again while
    // the view items go grey. With 0x03 that last test fails, so read/copy stays disabled.
    const int32_t lock = g_app.projectLockOptions;
    if ((lock & 0x01) != 0) {
      SetMenu(CommandRole::kOpenProject, false);
      Enable(ids_.readCopy, false);
    }
    if (LockCommandClosed(lock)) SetMenu(CommandRole::kLockSetup, false);
    if ((lock & (0x20 | 0x10)) != 0 || ((lock & 0x01) != 0 && (lock & 0x02) == 0)) {
      for (CommandRole command : {CommandRole::kCodeView, CommandRole::kFlashView,
                                  CommandRole::kCompareFlash, CommandRole::kCompareFiles}) {
        SetMenu(command, false);
      }
      Enable(ids_.readCopy, true);
    }
  }
  SelectVccEntry();
}

void MainWindowBase::UpdateOptionControls() {
  const bool boot = BootFamily();
  const bool u = Unlocked();
  // A boot-family device shows the lock box unticked, while the stored setting itself is left
  // alone and shows again for another family.
  const bool lockOn = g_setup.LockSecurityBitsEnable != 0 && !boot;
  SetCheck(ids_.blankCheckEnable, g_setup.EnableBlankCheck != 0);
  SetCheck(ids_.lockEnable, lockOn);
  SetCheck(ids_.bankedCode, g_setup.BankedPlacementCode != 0);
  SetCheck(ids_.codeFileReload, g_setup.CodeFileReload != 0);
  // The supply check box shows the setting a setup or project brought.
  SetCheck(ids_.powerEnable, g_setup.PowerFromPODEnable != 0);
  Enable(ids_.lockEnable, u && !boot);
  for (int id : {ids_.protectPages, ids_.protectDebug, ids_.protectBoot}) Enable(id, lockOn);
  // Values above 6 are reset to 0 in the setup itself, not just on the screen.
  if (g_setup.IEEEAddressOption > 6) g_setup.IEEEAddressOption = 0;
  // The 2 is the same mask FillDeviceLists uses to choose the rows. The two must match, or the
  // position would count rows the list does not hold.
  SetSelection(ids_.ieeeOptionList, Ieee_Option_Position(2, g_setup.ManualIEEEAddressOption));
  UpdateWindowOptions(u, boot);
  // The caption is left alone while a procedure runs and is put right by the next refresh after
  // it.
  if (!Busy()) SetText(ids_.verifyLockBits, boot ? "Check Access" : "Verify LOCK Bits");
}

// A kind from 0 to 3 picks its text from the table and anything else shows the caller's text. When
// the list is not in use, the two menu items are greyed but the count and kind texts stay as they
// were.
void MainWindowBase::ShowListState(bool inUse, const char* unknownKind) {
  if (inUse) {
    // The format pads to three places, so a count of 5 appears as two blanks and the digit.
    SetText(ids_.listCount, Printf("%3.1i", Pending_List_Count()));
    static const char* const kKinds[] = {"empty", "SN qty", "IEEE qty", "IEEE/SN"};
    const int kind = Pending_List_Kind();
    SetText(ids_.listKind, kind >= 0 && kind <= 3 ? kKinds[kind] : unknownKind);
    if (!Busy()) {
      SetMenu(CommandRole::kPendingList, true);
      SetMenu(CommandRole::kPendingView, true);
    }
  } else {
    SetMenu(CommandRole::kPendingList, false);
    SetMenu(CommandRole::kPendingView, false);
  }
}

// Ends a panel update by setting the two items that depend on both serialization and the busy
// state, then the protection texts.
void MainWindowBase::FinishStatusPanel() {
  if (!Busy()) Enable(ids_.readSn, g_setup.SerializationEnable != 0);
  SetMenu(CommandRole::kSerialReport, g_setup.SerializationEnable == 1 && !Busy());
  ShowProtectionTexts();
}

void MainWindowBase::ShowProtectionTexts() {
  const DeviceRecord* record = Devtable_Record(g_setup.SelectedProcessorIndex);
  // The boot family has no protection to report, so the three texts are emptied rather than left
  // from the device chosen before.
  if (BootFamily()) {
    for (int id : {ids_.protectPages, ids_.protectDebug, ids_.protectBoot}) SetText(id, "");
    return;
  }
  if (record != nullptr && record->newGeneration != 0 && SelectedFamily() == kFamilyDebug) {
    int32_t count = 0;
    uint8_t bytes[16] = {};
    // The call is made for its page count and its return value, which tells whether debug stays
    // open. The bytes it builds are not used here.
    const int32_t debugOpen = Code_Build_Lock_Bytes(&count, bytes);
    SetText(ids_.protectPages,
            count == 0 ? std::string("Protected: None") : Printf("Protected: %1.1i pages", count));
    SetText(ids_.protectDebug, debugOpen != 0 ? "Debug - enabled" : "Debug - blocked");
    SetText(ids_.protectBoot, "");
    return;
  }
  // Bits 1 to 3 choose the row, bit 0 is debug and bit 4 the boot area. For 0x15 the code is 0x15
  // & 0xE = 4, which is row 2 with the constructor's codes; bit 0 gives "Debug - enabled" and bit
  // 4 gives "BOOT not protected".
  const int32_t code = g_setup.FlashLockProtectionBits & 0xE;
  // Row 7 is the fallback when no row carries the code; its text is "None" unless SetProtectionRow
  // has replaced it.
  size_t row = 7;
  for (size_t i = 0; i < protection_.size(); ++i) {
    if (protection_[i].code == code) {
      row = i;
      break;
    }
  }
  SetText(ids_.protectPages, "Protected: " + protection_[row].shortText);
  SetText(ids_.protectDebug,
          (g_setup.FlashLockProtectionBits & 0x01) != 0 ? "Debug - enabled" : "Debug - blocked");
  SetText(ids_.protectBoot,
          (g_setup.FlashLockProtectionBits & 0x10) != 0 ? "BOOT not protected" : "BOOT protected");
}

void MainWindowBase::SetRepeatAction(int32_t code, const std::string& text) {
  const bool u = Unlocked();
  // While locked, the caller's code is ignored and 1 is stored, matching the fixed AUTO PROGRAM
  // caption chosen below.
  repeatActionCode_ = u ? code : 1;
  // Before any procedure ran the button keeps its own caption, greyed.
  const std::string caption = !u ? "AUTO PROGRAM" : text.empty() ? "Device Repeat Action" : text;
  if (ids_.repeatAction != 0) SetText(ids_.repeatAction, caption);
  // Unlocked with code 0 means there is nothing to repeat, so the buttons go grey. While locked
  // the code is 1, and only a running procedure disables them.
  const bool enabled = !Busy() && !(u && repeatActionCode_ == 0);
  if (ids_.repeatAction != 0) Enable(ids_.repeatAction, enabled);
  Enable(ids_.next, enabled);
}

void MainWindowBase::ShowMemoryOption() {
  const std::span<const char* const> texts = ids_.memoryOptionTexts;
  // The texts belong to the window and their number may differ, so an erase mode outside the table
  // shows a blank instead of reading past its end.
  const bool known = g_setup.FlashEraseModeIndex >= 0 &&
                     static_cast<size_t>(g_setup.FlashEraseModeIndex) < texts.size();
  SetText(ids_.memoryOption, known ? texts[static_cast<size_t>(g_setup.FlashEraseModeIndex)] : "");
}

void MainWindowBase::ShowDeviceInfo() {
  if (ids_.deviceInfoTitle != 0) SetText(ids_.deviceInfoTitle, "Selected Device Information");
  const DeviceRecord* record = Devtable_Record(g_setup.SelectedProcessorIndex);
  const int ram = record != nullptr ? record->ramSize : 0;
  // Adding 257 before the division lets a range that ends 256 bytes short of a full size still
  // count as that size: start 0 and end 32511 give 32768 / 1024 = 32. An end of 32767 also gives
  // 32, as the remainder is dropped.
  const int flashKb = (g_selectedDevice.end - g_selectedDevice.start + 257) / 1024;
  char text[96];
  std::snprintf(text, sizeof text, "RAM - %5.1i bytes;      FLASH - %2.1i kB;", ram, flashKb);
  SetText(ids_.deviceInfo, text);
}

void MainWindowBase::FillDeviceLists() {
  std::vector<std::string> names;
  for (int32_t i = 0; const DeviceRecord* record = Devtable_Record(i); ++i) {
    // Records with 256 bytes of flash or less are left out, so a position in the list is not an
    // index into the device table. That is why selection in both directions goes by the first word
    // of the name.
    if (record->flashSize > 256) names.emplace_back(record->name);
  }
  SetItems(ids_.deviceList, names);
  SelectDeviceEntry(g_setup.SelectedProcessorIndex);

  std::vector<std::string> options;
  for (const IeeeOptionRow& row : g_ieeeOptions) {
    // Keeps the table's order, because Ieee_Option_Position and Ieee_Option_Value translate
    // between list positions and option values for the same mask.
    if ((row.mask & 2) != 0) options.emplace_back(row.text);
  }
  SetItems(ids_.ieeeOptionList, options);
}

// Matches the record to a list entry by first word and takes the first hit. An index without a
// record, or a device that is not in the list, leaves the selection as it was.
void MainWindowBase::SelectDeviceEntry(int32_t index) {
  const DeviceRecord* record = Devtable_Record(index);
  if (record == nullptr) return;
  const std::string word = FirstWord(record->name);
  const std::vector<std::string> entries = Items(ids_.deviceList);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (FirstWord(entries[i]) == word) {
      SetSelection(ids_.deviceList, static_cast<int>(i));
      return;
    }
  }
}

void MainWindowBase::SetupProtectionTable() {
  // The device is settled before the steps that describe it, and the controls are updated before
  // the panel, since UpdateControlState may still change g_setup.
  Devtable_Select();
  Code_Questions_Pending();
  FillProtectionRows();
  ShowDeviceInfo();
  UpdateControlState();
  UpdatePanel(1, true);
}

// Replaces the two texts and keeps the row's code, so lookups by protection bits still land on the
// same row. The row must be a valid index; it is not checked here.
void MainWindowBase::SetProtectionRow(int row, std::string shortText, std::string longText) {
  ProtectionChoice& choice = protection_[static_cast<size_t>(row)];
  choice.shortText = std::move(shortText);
  choice.longText = std::move(longText);
}

// The flag is up just for the length of the SetText call, so a change notice raised inside it can
// be told from the user's typing.
void MainWindowBase::WriteField(int id, const std::string& text) {
  programWriting_ = true;
  SetText(id, text);
  programWriting_ = false;
}

void MainWindowBase::CountDevicesDone(int32_t passed) {
  // Neither a negative count nor too large a one can upset the balance: 3 left and 5 passed gives
  // 0, and -1 passed leaves 3.
  balanceCount_ = std::max(0, balanceCount_ - std::max(0, passed));
  SetText(ids_.balance, Printf("%1.1i", balanceCount_));
}

// ------------------------------------------------------------------ supply

void MainWindowBase::FillVccList() {
  // Sets the range and builds the list together, because positions are converted with vccMin_ and
  // vccStep_ elsewhere. Adapter type 6 gets 19 entries from 1800 to 3600 mV; otherwise there are
  // 8, from 2200 in steps of 200.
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
  SetItems(ids_.vccList, entries);
  // Just a starting position; SelectVccEntry later moves it to the voltage in the setup.
  SetSelection(ids_.vccList, 0);
}

void MainWindowBase::SelectVccEntry() {
  // The clamp is written back to g_setup, so a setup whose voltage lies outside the present range
  // is changed, not merely shown differently.
  g_setup.Vcc_in_mV = std::clamp(g_setup.Vcc_in_mV, vccMin_, vccMax_);
  if (AdapterOpen()) {
    // Rounds down, except that a value up to 10 mV below an entry still gets that entry. With
    // minimum 2200 and step 200, 2390 gives 200 / 200 = 1, the 2400 entry, while 3300 gives 1110 /
    // 200 = 5, the 3200 entry. The setting keeps its own value.
    SetSelection(ids_.vccList, (g_setup.Vcc_in_mV - vccMin_ + 10) / vccStep_);
    Enable(ids_.vccList, Unlocked());
  } else {
    // Without an adapter a fixed entry is shown greyed; it does not reflect the voltage in the
    // setup, which is left alone.
    SetSelection(ids_.vccList, 6);
    Enable(ids_.vccList, false);
  }
}

int32_t MainWindowBase::ShowVccAndCurrent() {
  Adapter_Measure_Vcc();
  // The reading is in units of 10 mV, so 330 is shown as 3.30 V after the division by 100.
  const int32_t v10mV = g_targetVoltage10mV;
  SetText(ids_.voltage, Fixed_Text(v10mV / 100.0, 5, 2) + " V");
  // The current is left blank for adapters with a hardware version below 16.
  SetText(ids_.current,
          g_link.hwVersion >= 16 ? Fixed_Text(g_targetCurrentMa, 5, 2) + " mA" : std::string());
  SupplyShown();
  // Above 2.00 V the lamp takes the pending picture, up to 1.00 V the off picture, and between
  // them the not-done one. A reading of 330 is therefore pending and 150 not done.
  wanted_[static_cast<size_t>(ids_.supplyLamp)] =
      ids_.Picture(v10mV > 200    ? job::LampState::kPending
                   : v10mV <= 100 ? job::LampState::kOff
                                  : job::LampState::kNotDone);
  RefreshStatusLamps();
  return 1;
}

void MainWindowBase::OnPowerButton() {
  if (!SupplyCommandsReady()) return;
  // Flips the remembered state first and then drives the adapter from it, so supplyOn_ has to
  // agree with the real output for the button to toggle correctly.
  supplyOn_ = supplyOn_ != 0 ? 0 : 1;
  TargetPower(supplyOn_);
  ShowVccAndCurrent();
  // Five more readings 80 ms apart let the display follow the voltage as it rises or falls. The
  // handler waits about 400 ms in total before it returns.
  for (int i = 0; i < 5; ++i) {
    Delay_Ms(80);
    ShowVccAndCurrent();
  }
}

void MainWindowBase::OnResetButton() {
  if (!SupplyCommandsReady()) return;
  Tgt_Reset_Pulse();
  AppendReportHistory(" --- Reset Target Device ---\r\n");
}

void MainWindowBase::OnPowerEnable() {
  // Changing the box switches the supply off by default, even when it is ticked and confirmed, so
  // power comes on through the power button. Only a refusal can skip this, if SupplyOffOnRefusal
  // says so.
  bool switchOff = true;
  if (IsChecked(ids_.powerEnable)) {
    const int answer = Message_Box_Auto(
        "Make sure that the current consumption of the target device\r\n\r\n"
        "does not exceed 100mA. If it does then do not power the device\r\n\r\n"
        "through the adapter. Instead use the power supply provided\r\n\r\n"
        "with the device or an external power supply.\r\n\r\n\r\n"
        "Would you like to power the device from the programming adapter?     ",
        "Warning", platform::ui::MB_YESNO | platform::ui::MB_ICONWARNING);
    if (answer == platform::ui::IDNO) {
      SetCheck(ids_.powerEnable, false);
      switchOff = SupplyOffOnRefusal();
    }
  }
  if (switchOff) {
    supplyOn_ = 0;
    if (AdapterOpen()) TargetPower(0);
  }
  // Reads the box again instead of remembering the click, because a refusal has unticked it in the
  // meantime.
  g_setup.PowerFromPODEnable = IsChecked(ids_.powerEnable) ? 1 : 0;
  Enable(ids_.powerOnOff, true);
}

void MainWindowBase::OnLockBitsEnable() {
  BeforeLockQuestion();
  // Stays 0 unless the box was ticked and the question answered with yes. After a refusal
  // UpdateOptionControls unticks the box again from the stored setting.
  int32_t enable = 0;
  if (IsChecked(ids_.lockEnable)) {
    const int answer = Message_Box_Auto(
        "When the Debug Lock option is enabled then the \r\n"
        "Flash Append, Verify etc. are not accessible\r\n"
        "without erasing the whole flash memory contents.\r\n\r\n"
        "Would you like to enable this option?\r\n\r\n",
        "Warning", platform::ui::MB_YESNO | platform::ui::MB_ICONWARNING);
    enable = answer == platform::ui::IDYES ? 1 : 0;
  }
  g_setup.LockSecurityBitsEnable = enable;
  UpdateOptionControls();
  UpdateControlState();
}

// ------------------------------------------------------------------- lamps

int MainWindowBase::LampIndex(int controlId) const {
  // Turns a control id into the position shared by ids_.lamps, wanted_ and shown_. A control that
  // is not a lamp gives -1, which callers must test before indexing.
  for (size_t lamp = 0; lamp < ids_.lamps.size(); ++lamp) {
    if (ids_.lamps[lamp] == controlId) return static_cast<int>(lamp);
  }
  return -1;
}

// Only records the picture; it appears with the next RefreshStatusLamps. A role without a lamp in
// this window is ignored.
void MainWindowBase::ShowLamp(job::LampRole role, int target, job::LampState state) {
  const int lamp = LampIndex(ids_.LampControl(role, target));
  if (lamp >= 0) wanted_[static_cast<size_t>(lamp)] = ids_.Picture(state);
}

// Works back from the recorded picture to a state, so it reports what was asked for even if it has
// not been drawn yet. If two states share a picture the lower one is returned, and an unknown
// picture counts as off.
job::LampState MainWindowBase::LampShown(job::LampRole role, int target) const {
  const int lamp = LampIndex(ids_.LampControl(role, target));
  if (lamp < 0) return job::LampState::kOff;
  const int picture = wanted_[static_cast<size_t>(lamp)];
  for (size_t state = 0; state < kLampStateCount; ++state) {
    if (ids_.lampPictures[state] == picture) return static_cast<job::LampState>(state);
  }
  return job::LampState::kOff;
}

void MainWindowBase::ShowBanner(job::BannerState state) {
  wanted_[static_cast<size_t>(ids_.bannerLamp)] = ids_.Banner(state);
}

// A role without a control is skipped, so callers can report a field without knowing whether the
// window has it.
void MainWindowBase::ShowField(job::FieldRole role, const std::string& text) {
  const int id = ids_.Field(role);
  if (id != 0) WriteField(id, text);
}

std::string MainWindowBase::FieldShown(job::FieldRole role) const {
  const int id = ids_.Field(role);
  return id != 0 ? Text(id) : std::string();
}

// Any role other than the two named ones falls through to the twoMcu box, so a new role needs a
// branch of its own here.
void MainWindowBase::SetBox(BoxRole role, bool checked) {
  const int id = role == BoxRole::kCodeFileReload ? ids_.codeFileReload
                 : role == BoxRole::kBankedCode   ? ids_.bankedCode
                                                  : ids_.twoMcu;
  if (id != 0) SetCheck(id, checked);
}

void MainWindowBase::ResetLamps() {
  // lampsKeptOnReset holds positions in the lamp list, not control ids. Nothing is drawn until the
  // next refresh.
  for (size_t lamp = 0; lamp < wanted_.size(); ++lamp) {
    const int place = static_cast<int>(lamp);
    if (std::find(ids_.lampsKeptOnReset.begin(), ids_.lampsKeptOnReset.end(), place) ==
        ids_.lampsKeptOnReset.end()) {
      wanted_[lamp] = ids_.Picture(job::LampState::kOff);
    }
  }
  // Comes after the loop, which would otherwise leave the banner with the ordinary off picture.
  wanted_[static_cast<size_t>(ids_.bannerLamp)] = ids_.Banner(job::BannerState::kIdle);
}

void MainWindowBase::EndUnfinishedLamps() {
  // A window without a not-done picture keeps its unfinished lamps as they are.
  if (ids_.notDonePicture == 0) return;
  for (size_t lamp = 0; lamp < wanted_.size(); ++lamp) {
    const int place = static_cast<int>(lamp);
    // The banner and the supply lamp do not stand for a procedure step. The supply lamp may even
    // carry the same pending picture while voltage is present, so it must not be turned into not
    // done.
    if (place == ids_.bannerLamp || place == ids_.supplyLamp) continue;
    if (std::find(ids_.unfinishedPictures.begin(), ids_.unfinishedPictures.end(), wanted_[lamp]) !=
        ids_.unfinishedPictures.end()) {
      wanted_[lamp] = ids_.notDonePicture;
    }
  }
}

void MainWindowBase::ShowFailedResult() {
  // Closes the unfinished lamps first, then sets the banner and draws at once with force, so the
  // failure is visible without waiting for another refresh.
  EndUnfinishedLamps();
  wanted_[static_cast<size_t>(ids_.bannerLamp)] = ids_.Banner(job::BannerState::kFailed);
  forceLamps_ = true;
  RefreshStatusLamps();
}

void MainWindowBase::RefreshStatusLamps() {
  // Runs before the comparison below, so whatever this hook changes in the wanted pictures is
  // drawn in the same pass.
  if (!AdapterOpen()) LampsWithoutAdapter();
  for (size_t lamp = 0; lamp < wanted_.size(); ++lamp) {
    if (!forceLamps_ && wanted_[lamp] == shown_[lamp]) continue;
    // shown_ follows only when SetPicture succeeds; a lamp that could not be set still differs and
    // is tried again at the next refresh.
    if (SetPicture(ids_.lamps[lamp], wanted_[lamp])) shown_[lamp] = wanted_[lamp];
  }
  // Force lasts for one pass. After it, lamps whose picture has not changed are skipped again.
  forceLamps_ = false;
  lastLampRedrawMs_ = Clock_Ms();
}

// ------------------------------------------------------- timer and paint

void MainWindowBase::OnTimer(int id) {
  // Nothing is polled during a procedure, so the idle measurement does not mix with the
  // procedure's own use of the adapter.
  if (id != edition_.idleTimerId || Busy()) return;
  if (g_adapterFirmware.confirmed != 0 && AdapterOpen()) {
    // The id is checked before each idle measurement. Once it differs, the confirmed flag is
    // dropped and measuring stops until something sets the flag again.
    if (Adapter_Firmware_Id_Unchanged() != 0) {
      ShowVccAndCurrent();
    } else {
      g_adapterFirmware.confirmed = 0;
    }
  }
  // Busy is asked again because the adapter calls above come in between. The full redraw happens
  // at most about once a minute and ignores shown_, which restores lamps whose screen image was
  // lost.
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
void MainWindowBase::OnPaint(bool minimised) {
  if (minimised || Clock_Ms() - lastLampRedrawMs_ <= 300) return;
  forceLamps_ = true;
  RefreshStatusLamps();
}

void MainWindowBase::OnSysCommand(int id) {
  if (id == edition_.aboutSysCommand) About_Dialog(edition_);
}

// ---------------------------------------------------------------- keyboard

bool MainWindowBase::OnKey(const platform::ui::KeyEvent& key) {
  if (Busy()) return false;
  if (key.key == platform::ui::VK_F5) {
    // NEXT's button in this edition's window.
    const ProcedureRow* next = Procedure_Find(edition_, 11);
    // Takes the same path as a mouse click on the button; ids_.next serves when the edition has no
    // row for this procedure.
    Press_Procedure_Button(next != nullptr ? next->buttonId : ids_.next);
  } else {
    OnWindowKey(key);
  }
  return false;
}

// ---------------------------------------------------------------- commands

void MainWindowBase::OnCommand(int id, Notify code) {
  // The order of the tests matters: menu commands are taken out first, so a menu item and a
  // control may share a number without one starting the other.
  if (code == Notify::kMenu) {
    RunMenuCommand(id);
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
    // Other notices from a procedure button are swallowed here, so they neither start the
    // procedure nor reach the handlers below.
    if (code == Notify::kClicked) Press_Procedure_Button(id);
    return;
  }
  // Id 0 must be stopped before the comparisons, because a role the window lacks also has id 0 and
  // would match. The window's own handler then gets the first chance, and returning true ends the
  // processing.
  if (id == 0 || OnWindowCommand(id, code)) return;
  auto box = [this, id](int32_t& setting) { setting = IsChecked(id) ? 1 : 0; };
  if (id == ids_.powerOnOff) {
    OnPowerButton();
  } else if (id == ids_.reset) {
    OnResetButton();
  } else if (id == ids_.powerEnable) {
    OnPowerEnable();
  } else if (id == ids_.lockEnable) {
    OnLockBitsEnable();
  } else if (id == ids_.codeFileReload) {
    box(g_setup.CodeFileReload);
  } else if (id == ids_.blankCheckEnable) {
    box(g_setup.EnableBlankCheck);
  } else if (id == ids_.bankedCode) {
    box(g_setup.BankedPlacementCode);
  } else if (id == ids_.deviceList) {
    // Lists act on a changed selection alone; their other notices are ignored.
    if (code == Notify::kSelChange) OnDeviceSelected();
  } else if (id == ids_.vccList) {
    if (code == Notify::kSelChange) OnVccSelected();
  } else if (id == ids_.ieeeOptionList) {
    if (code == Notify::kSelChange) OnIeeeOptionSelected();
  } else if (id == ids_.total) {
    if (code == Notify::kChanged) OnTotalChanged();
  } else if (id == ids_.openCodeFile) {
    OpenCodeFile(CodeRead::kMain);
  } else if (id == ids_.listFileButton) {
    OpenListFile();
  }
}

void MainWindowBase::OnDeviceSelected() {
  const int position = Selection(ids_.deviceList);
  const std::vector<std::string> entries = Items(ids_.deviceList);
  // Index 0 is used when nothing is selected or no record matches. The search covers the whole
  // table and stops at the first record with the same first word.
  int32_t found = 0;
  if (position >= 0 && position < static_cast<int>(entries.size())) {
    const std::string word = FirstWord(entries[static_cast<size_t>(position)]);
    for (int32_t i = 0; const DeviceRecord* record = Devtable_Record(i); ++i) {
      if (FirstWord(record->name) == word) {
        found = i;
        break;
      }
    }
  }
  g_setup.SelectedProcessorIndex = found;
  SetupProtectionTable();
  // The option controls, the interface text and the caption of the lock
  // bits' verify button follow the new device too.
  RefreshSetupState();
}

void MainWindowBase::OnVccSelected() {
  const int position = Selection(ids_.vccList);
  if (position < 0) return;
  // The reverse of the calculation in SelectVccEntry: position 4 with minimum 2200 and step 200
  // gives 3000 mV.
  g_setup.Vcc_in_mV = position * vccStep_ + vccMin_;
  // The adapter call receives the supply state and returns the new one, which must be kept so that
  // the power button toggles from the right state.
  if (AdapterOpen()) supplyOn_ = Adapter_Vcc_Changed(supplyOn_);
}

void MainWindowBase::OnIeeeOptionSelected() {
  int32_t value = Ieee_Option_Value(2, Selection(ids_.ieeeOptionList));
  if (value > 6) value = 0;
  g_setup.ManualIEEEAddressOption = value;
  // The active option follows the manual choice only if it is 0 or itself one of this list's
  // choices. A value that the list cannot show is left in force.
  if (g_setup.IEEEAddressOption == 0 || Ieee_Option_Position(2, g_setup.IEEEAddressOption) >= 0) {
    g_setup.IEEEAddressOption = value;
  }
  UpdatePanel(1, true);
}

void MainWindowBase::OnTotalChanged() {
  // Only the first eight characters count. Each change restarts the balance at the new total, so
  // devices already counted off are forgotten.
  const std::string text = Text(ids_.total).substr(0, 8);
  totalCount_ = Text_To_Int(text.c_str());
  balanceCount_ = totalCount_;
  SetText(ids_.balance, Printf("%1.1i", balanceCount_));
}

void MainWindowBase::OpenCodeFile(CodeRead mode) {
  platform::ui::FileDialogRequest request;
  request.title = "Open Code File";
  request.filter = Code_File_Filter(0);
  request.start = g_app.codeFileName;
  std::optional<std::string> path = platform::ui::ModalDoor::FileDialog(request, this);
  if (!path) {
    request.start.clear();
    path = platform::ui::ModalDoor::FileDialog(request, this);
  }
  if (!path) return;
  // Only the main file goes through the read that updates the name fields; other modes load their
  // data and leave the displayed name alone.
  if (mode == CodeRead::kMain) {
    // The names follow only a file that was read.
    ReadCodeFileAt(CodeRead::kMain, *path);
  } else {
    Read_Code_File_Path(mode, *path);
  }
}

void MainWindowBase::OpenListFile() {
  platform::ui::FileDialogRequest request;
  request.title = "IEEE/SN File";
  request.filter = "IEEE/SN list (*.txt)|*.txt|Any (*.*)|*.*||";
  request.start = g_ieeeSnDataFile;
  const std::optional<std::string> path = platform::ui::ModalDoor::FileDialog(request, this);
  if (!path) return;
  // A list that cannot be taken leaves the one in use.
  if (Ieee_Sn_List_Open_Check(*path) != 1) return;
  // From here the new list is accepted. A cancelled dialog or a refused file has returned earlier,
  // with the old name and g_codeValid untouched.
  g_codeValid = 0;
  g_ieeeSnDataFile = *path;
  SetText(ids_.Field(job::FieldRole::kListFileName), *path);
  ListFileChosen(*path);
}

void MainWindowBase::OnLockSetup() {
  // The user's own lock bit is dropped first, so the same command both locks and unlocks. Without
  // a project lock (0x01), answering no to the question therefore leaves the setup unlocked.
  g_app.projectLockOptions &= ~0x10;
  if ((g_app.projectLockOptions & 0x01) == 0) {
    // During start-up or a script run no question is asked, as it would hold up the run; the setup
    // is simply unlocked.
    if (g_app.startingUp != 0 || g_app.scriptAutoRun.load() != 0 ||
        g_app.scriptRunning.load() != 0) {
      g_app.setupUnlock = 255;
    } else if (Message_Box_Real("Would you like to lock current Setup ?  \r\n\r\n", "Lock Setup",
                                platform::ui::MB_YESNO | platform::ui::MB_ICONQUESTION) ==
               platform::ui::IDYES) {
      g_app.projectLockOptions |= 0x10;
      g_app.setupUnlock = 0;
    } else {
      g_app.setupUnlock = 255;
    }
  } else if ((g_app.projectLockOptions & 0x04) != 0 && Unlock_Password_Dialog() == 1) {
    // Replaces the whole option set, not one bit: 0x05 becomes 8, so 0x01 is gone and the next use
    // of the command takes the question branch above.
    g_app.projectLockOptions = 8;
    g_app.setupUnlock = 255;
  }
  RefreshSetupState();
}

// Changes the displayed name only; g_app.codeFileName is not touched. The folder part keeps its
// trailing separator because just the title is cut off.
void MainWindowBase::ShowCodeFileName(const std::string& path) {
  const std::string title = File_Title(path);
  SetText(ids_.Field(job::FieldRole::kCodeFileName), title);
  const int folder = ids_.Field(job::FieldRole::kCodeFolder);
  if (folder != 0) SetText(folder, path.substr(0, path.size() - title.size()));
}

// ------------------------------------------------------------ menu table

std::span<const MainWindowBase::CommandRow> MainWindowBase::Commands() {
  using C = CommandRole;
  using R = MenuRule;
  using W = MainWindowBase;
  // Ties each command to its handler, its enabling rule and whether it starts greyed. Commands
  // that share a handler are told apart by the argument it receives. A kNone item is left alone by
  // ApplyMenuRules, so its state is set elsewhere or stays as the menu defines it.
  static constexpr CommandRow kRows[] = {
      {C::kOpenProject, &W::MenuOpenProject, R::kUnlocked, false},
      {C::kSaveProject, &W::MenuSaveProject, R::kUnlocked, false},
      {C::kNewSetup, &W::MenuSetup, R::kNotBusy, false},
      {C::kLoadSetup, &W::MenuSetup, R::kNotBusy, false},
      {C::kSaveSetup, &W::MenuSetup, R::kUnlocked, false},
      {C::kSaveSetupAs, &W::MenuSetup, R::kUnlocked, false},
      {C::kRecent1, &W::MenuSetup, R::kRecent, false},
      {C::kRecent2, &W::MenuSetup, R::kRecent, false},
      {C::kRecent3, &W::MenuSetup, R::kRecent, false},
      {C::kRecent4, &W::MenuSetup, R::kRecent, false},
      {C::kOpenScript, &W::MenuOpenScript, R::kUnlocked, false},
      {C::kOpenCode, &W::MenuOpenCode, R::kUnlocked, false},
      {C::kCombine, &W::MenuCombine, R::kUnlocked, false},
      {C::kSaveCode, &W::MenuSaveCode, R::kUnlocked, false},
      {C::kSaveMemory, &W::MenuSaveMemory, R::kUnlocked, false},
      {C::kExit, &W::MenuExit, R::kNone, false},
      {C::kCodeView, &W::MenuCodeView, R::kUnlocked, false},
      {C::kSlaveCodeView, &W::MenuCodeView, R::kNone, false},
      {C::kFlashView, &W::MenuFlashView, R::kDevice, false},
      {C::kPendingView, &W::MenuPendingList, R::kDevice, true},
      {C::kCompareFlash, &W::MenuCompareFlash, R::kDevice, false},
      {C::kCompareFiles, &W::MenuCompareFiles, R::kUnlocked, false},
      {C::kMcuList, &W::MenuMcuList, R::kNone, false},
      {C::kLockSetup, &W::MenuLockSetup, R::kOpen, false},
      {C::kMemoryOptions, &W::MenuMemoryOptions, R::kDevice, false},
      {C::kChecksumOptions, &W::MenuChecksumOptions, R::kDevice, false},
      {C::kSpeed, &W::MenuSpeed, R::kDevice, false},
      {C::kDeviceReset, &W::MenuDeviceReset, R::kDevice, false},
      {C::kPreferences, &W::MenuPreferences, R::kUnlocked, false},
      {C::kSerialSetup, &W::MenuSerial, R::kDevice, true},
      {C::kSerialReport, &W::MenuSerial, R::kDevice, true},
      {C::kPendingList, &W::MenuPendingList, R::kNone, true},
      {C::kAbout, &W::MenuAbout, R::kNone, false},
      {C::kGuide, &W::MenuGuide, R::kNone, false},
      {C::kFingerprint, &W::MenuFingerprint, R::kNone, false},
      {C::kSupport, &W::MenuWeb, R::kNone, false},
      {C::kWeb, &W::MenuWeb, R::kNone, false},
  };
  return kRows;
}

const MainWindowBase::CommandRow* MainWindowBase::FindCommand(CommandRole command) {
  for (const CommandRow& row : Commands()) {
    if (row.command == command) return &row;
  }
  return nullptr;
}

MenuRule MainWindowBase::RuleOf(const MenuItemRole& item) {
  // A rule given in the window's own menu map wins; kCommand there means that the shared table
  // decides.
  if (item.rule != MenuRule::kCommand) return item.rule;
  const CommandRow* row = FindCommand(item.command);
  return row != nullptr ? row->rule : MenuRule::kNone;
}

void MainWindowBase::SetMenu(CommandRole command, bool enabled) {
  SetMenuState(ids_.Menu(command), enabled ? MenuState::kEnabled : MenuState::kGrayed);
}

void MainWindowBase::ApplyMenuRules(bool unlocked, bool busy, bool boot) {
  for (const MenuItemRole& item : ids_.menus) {
    bool enabled = false;
    switch (RuleOf(item)) {
      case MenuRule::kUnlocked:
        enabled = unlocked;
        break;
      case MenuRule::kRecent: {
        // A recent-setup item without a name stays grey.
        const auto k =
            static_cast<size_t>(item.command) - static_cast<size_t>(CommandRole::kRecent1);
        // k is the distance from kRecent1, so kRecent3 reads entry 2. This needs the recent
        // commands to be consecutive in the enum and the rule to be used for them alone.
        enabled = unlocked && !g_recentSetups[k].empty();
        break;
      }
      case MenuRule::kOpen:
        // Lock/Unlock stays open while locked, so that the setup can be
        // unlocked again (unless the lock forbids it, see the caller).
        enabled = true;
        break;
      case MenuRule::kNotBusy:
        enabled = !busy;
        break;
      case MenuRule::kDevice:
        enabled = unlocked && !boot;
        break;
      case MenuRule::kCommand:
      case MenuRule::kNone:
        // Skips the state change altogether, so the item keeps its present state instead of being
        // greyed by the false default.
        continue;
    }
    SetMenuState(item.id, enabled ? MenuState::kEnabled : MenuState::kGrayed);
  }
}

// The menu item's command by the window's menu map, then its handler.
void MainWindowBase::RunMenuCommand(int id) {
  const MenuItemRole* item = ids_.MenuItem(id);
  if (item == nullptr) return;
  // The handler is a member function pointer, hence the call through this. An item whose command
  // has no row does nothing.
  if (const CommandRow* row = FindCommand(item->command)) (this->*row->run)(item->command);
}

void MainWindowBase::MenuOpenProject(CommandRole /*command*/) {
  Open_Project_Dialog();
  // Runs after a cancelled dialog as well, which is harmless to the selection because it is simply
  // set again from the index in g_setup.
  SelectDeviceEntry(g_setup.SelectedProcessorIndex);
  RefreshSetupState();
}

void MainWindowBase::MenuSaveProject(CommandRole /*command*/) {
  Save_Project_As_Dialog();
}

void MainWindowBase::MenuSetup(CommandRole command) {
  Setup_Menu_Command(command);
  SelectDeviceEntry(g_setup.SelectedProcessorIndex);
  RefreshSetupState();
}

void MainWindowBase::MenuOpenScript(CommandRole /*command*/) {
  Open_Script_File_Dialog();
  UpdateControlState();
}

void MainWindowBase::MenuOpenCode(CommandRole /*command*/) {
  OpenCodeFile(CodeRead::kMain);
}

void MainWindowBase::MenuCombine(CommandRole /*command*/) {
  if (Combine_Code_Files_Dialog() != 1) return;
  // The combined data no longer belongs to one file, so the remembered names and both fields are
  // emptied. If the user saves, MenuSaveCode fills the fields with the new name.
  g_app.codeFileName.clear();
  g_app.codeFileTitle.clear();
  SetText(ids_.Field(job::FieldRole::kCodeFileName), "");
  const int folder = ids_.Field(job::FieldRole::kCodeFolder);
  if (folder != 0) SetText(folder, "");
  if (Message_Box_Auto("Combined Code Data Block is completed\r\n\r\n"
                       "Would you like to save the Combined Code Data File ??\r\n\r\n",
                       "Save Combine Code Files",
                       platform::ui::MB_YESNO | platform::ui::MB_ICONQUESTION) ==
      platform::ui::IDYES) {
    MenuSaveCode(CommandRole::kSaveCode);
  }
  Code_View(0);
}

void MainWindowBase::MenuSaveCode(CommandRole /*command*/) {
  const std::string path = Code_Save_As_Dialog();
  // An empty path means there is no new name to show, so the fields keep their text.
  if (!path.empty()) ShowCodeFileName(path);
}

void MainWindowBase::MenuSaveMemory(CommandRole /*command*/) {
  Memory_Save_As_Dialog();
}

void MainWindowBase::MenuExit(CommandRole /*command*/) {
  Exit();
}

void MainWindowBase::MenuCodeView(CommandRole command) {
  Code_View(command == CommandRole::kSlaveCodeView ? 1 : 0);
}

void MainWindowBase::MenuFlashView(CommandRole /*command*/) {
  Flash_View();
}

void MainWindowBase::MenuCompareFlash(CommandRole /*command*/) {
  CompareCodeAndFlash();
}

void MainWindowBase::MenuCompareFiles(CommandRole /*command*/) {
  platform::ui::FileDialogRequest request;
  request.title = "Compare Two Code Files";
  request.filter = Code_File_Filter(0);
  const std::optional<std::string> path = platform::ui::ModalDoor::FileDialog(request, this);
  if (!path) return;
  // Read in compare mode and not as the main file, so the name fields keep showing the main file.
  Read_Code_File_Path(CodeRead::kCompare, *path);
  Compare_Two_Code_Files_View();
}

void MainWindowBase::MenuPendingList(CommandRole /*command*/) {
  Pending_List_View();
}

void MainWindowBase::MenuMcuList(CommandRole /*command*/) {
  Devtable_Show_List();
}

void MainWindowBase::MenuLockSetup(CommandRole /*command*/) {
  OnLockSetup();
}

void MainWindowBase::MenuMemoryOptions(CommandRole /*command*/) {
  // The target is applied before the dialog opens, and the option text is refreshed after it
  // because the dialog may have changed the erase mode.
  Devtable_Apply_Target();
  MemoryOptionsDialog();
  ShowMemoryOption();
}

void MainWindowBase::MenuChecksumOptions(CommandRole /*command*/) {
  Checksum_Options_Dialog();
}

void MainWindowBase::MenuSpeed(CommandRole /*command*/) {
  SpeedDialog();
}

void MainWindowBase::MenuDeviceReset(CommandRole /*command*/) {
  DeviceResetDialog();
}

void MainWindowBase::MenuPreferences(CommandRole /*command*/) {
  Preferences_Dialog();
}

void MainWindowBase::MenuSerial(CommandRole command) {
  if (command == CommandRole::kSerialSetup) {
    Serialization_Setup_Dialog();
  } else {
    Serialization_Report_Dialog();
  }
  // The same refresh follows either dialog, as both may affect the numbers in use: the next serial
  // is prepared and the list file read again before the panel shows them.
  Report_Set_Used_Entries("");
  SerialPrepareNext();
  ReadListFile(0);
  SetText(ids_.Field(job::FieldRole::kListFileName), g_ieeeSnDataFile);
  UpdatePanel(command == CommandRole::kSerialSetup ? 1 : 0, true);
}

void MainWindowBase::MenuAbout(CommandRole /*command*/) {
  About_Dialog(edition_);
}

void MainWindowBase::MenuGuide(CommandRole /*command*/) {
  Open_Document(ManualPath());
}

void MainWindowBase::MenuFingerprint(CommandRole /*command*/) {
  Fingerprint_Dialog();
}

void MainWindowBase::MenuWeb(CommandRole command) {
  // Passes true for the kWeb item and false for the support item, the other command that shares
  // this handler.
  Open_Web_Page(command == CommandRole::kWeb);
}

}  // namespace programmer
