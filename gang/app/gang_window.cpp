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
#include "gang/engine/gang_state.h"
#include "gang/engine/variants.h"
#include "platform/ui/backend.h"
#include "programmer/code_file_read.h"
#include "programmer/dlg_about.h"
#include "programmer/dlg_checksum.h"
#include "programmer/dlg_combine.h"
#include "programmer/dlg_options.h"
#include "programmer/dlg_reset.h"
#include "programmer/dlg_speed.h"
#include "programmer/documents.h"
#include "programmer/edition.h"
#include "programmer/ieee_sn_list.h"
#include "programmer/main_dialog_ids.h"
#include "programmer/message_box.h"
#include "programmer/number_text.h"
#include "programmer/pending.h"
#include "programmer/preferences.h"
#include "programmer/preferences_dialog.h"
#include "programmer/procedures_single.h"
#include "programmer/project_dialogs.h"
#include "programmer/report.h"
#include "programmer/serial_dialogs.h"
#include "programmer/serial_number.h"
#include "programmer/views.h"

namespace gang {

using platform::ui::KeyEvent;
using platform::ui::MenuState;
using platform::ui::Notify;
namespace single = programmer::ids;

namespace {

GangWindow* g_window = nullptr;

int32_t SelectedFamily() {
  const DeviceRecord* record = Devtable_Record(SelectedProcessorIndex);
  if (record == nullptr || record->family == kFamilyNone) return kFamilyDebug;
  return record->family;
}

bool BootFamily() {
  return SelectedFamily() == kFamilyBoot;
}

std::string FirstWord(std::string_view text) {
  text = text.substr(0, 16);
  const size_t space = text.find(' ');
  return std::string(space == std::string_view::npos ? text : text.substr(0, space));
}

std::string Printf(const char* format, int value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

bool AdapterOpen() {
  return g_link.openFlag != 0;
}

bool Unlocked() {
  return (programmer::g_setupUnlock.load() & 1) != 0;
}

bool ListInUse() {
  return (SerializationEnable != 0 && SNDispFormatIndex == 7) || IEEEAddressOption == 6;
}

platform::ui::DialogSpec Spec_With_Pictures() {
  Gang_Register_Pictures();
  return Gang_Dialog_Spec();
}

int LampIndex(int controlId) {
  const int lamp = (controlId - ids::Lamp_Control(0)) / 2;
  if (controlId < ids::Lamp_Control(0) || (controlId - ids::Lamp_Control(0)) % 2 != 0 ||
      lamp >= ids::kLampCount) {
    return -1;
  }
  return lamp;
}

}  // namespace

GangWindow* Gang_Window() {
  return g_window;
}

std::unique_ptr<platform::ui::Dialog> Make_Gang_Window(const programmer::Edition& edition) {
  return std::make_unique<GangWindow>(edition);
}

std::string Gang_Manual_Path() {
  const std::string folder = programmer::g_programFolder;
  const std::string doubled = folder + std::string(programmer::CurrentEdition().manualFile);
  std::error_code error;
  if (std::filesystem::is_regular_file(doubled, error)) return doubled;
  return folder + "Manual-Tervanx-CC.pdf";
}

GangWindow::GangWindow(const programmer::Edition& edition)
    : Dialog(Spec_With_Pictures()), edition_(edition) {
  g_window = this;
  wanted_.fill(ids::kPicOff);
  wanted_[0] = ids::kBannerEmpty;
  for (int row = 0; row < 8; ++row) protection_[static_cast<size_t>(row)].code = row * 2;
  protection_[7].longText = "No protection";
  protection_[7].shortText = "None";
}

GangWindow::~GangWindow() {
  if (g_window == this) g_window = nullptr;
  if (programmer::g_mainDialog == this) programmer::g_mainDialog = nullptr;
}

bool GangWindow::Busy() const {
  return programmer::Procedure_Seam_Busy();
}

// ---------------------------------------------------------------- start-up

void GangWindow::OnInit() {
  shutDown_ = false;
  programmer::Main_Dialog_Start(*this, *this, edition_);
  SetEditStates(2);
  lastLampRedrawMs_ = lastRepaintMs_ = Clock_Ms();
}

void GangWindow::PrepareControls() {
  SetProgressRange(ids::kProgressBar, 0, 100);
  SetProgress(ids::kProgressBar, 0);
  shown_.fill(0);
  forceLamps_ = true;
  FillDeviceLists();
  SetupProtectionTable();
  for (int id : {ids::kMenuSerialSetup, ids::kMenuSerialReport, ids::kMenuPendingList,
                 ids::kMenuPendingView}) {
    SetMenuState(id, MenuState::kGrayed);
  }
}

void GangWindow::ShowSplash() {
  programmer::Show_Splash();
}

void GangWindow::ConnectAdapter() {
  programmer::ConnectAdapter();
}

void GangWindow::NewSetup(int32_t mode) {
  programmer::NewSetup(mode);
  SelectDeviceEntry(SelectedProcessorIndex);
}

void GangWindow::PreferencesLoad() {
  programmer::Preferences_Load();
}

int32_t GangWindow::OpenProject(const std::string& path) {
  const int32_t result = programmer::OpenProject(path);
  SelectDeviceEntry(SelectedProcessorIndex);
  SetupProtectionTable();
  return result;
}

int32_t GangWindow::LoadSetupFile(const std::string& path, int32_t flags) {
  const int32_t result = programmer::LoadSetupFile(path, flags);
  SelectDeviceEntry(SelectedProcessorIndex);
  SetupProtectionTable();
  return result;
}

int32_t GangWindow::ReadCodeFile(int32_t mode) {
  const int32_t result = programmer::ReadCodeFile(mode);
  if (mode == 0 && !programmer::g_codeFileName.empty()) {
    SetText(ids::kCodeFileName, programmer::g_codeFileTitle);
  }
  return result;
}

int32_t GangWindow::OpenIeeeSnListFile(const std::string& path) {
  const int32_t result = Open_Ieee_Sn_List_File_Gang(path);
  SetText(ids::kListFileName, g_ieeeSnDataFile);
  UpdateStatusPanel(true);
  return result;
}

void GangWindow::SetScriptButtonCaption(const std::string& caption) {
  SetText(ids::kScriptFile, caption);
}

int32_t GangWindow::ScriptFileLoad() {
  return programmer::Script_File_Load();
}

void GangWindow::SerialPrepareNext() {
  NumberNextValues();
}

void GangWindow::NumberNextValues() {
  programmer::Report_Set_Used_Entries("");
  ClearEditFlags();
  Gang_Serial_Prepare_Next();
}

int32_t GangWindow::RunScriptFile() {
  return programmer::RunScriptFile();
}

void GangWindow::Exit() {
  if (!shutDown_) {
    shutDown_ = true;
    programmer::Procedure_Shutdown();
    programmer::ShutDown(*this);
  }
  EndDialog(0);
}

void GangWindow::KillIdleTimer() {
  KillTimer(edition_.idleTimerId);
}

int32_t GangWindow::WriteSetupFile(const std::string& path, int32_t flags) {
  return programmer::WriteSetupFile(path, flags);
}

// ------------------------------------------------------------------ setup

void GangWindow::SetupApplied() {
  SelectDeviceEntry(SelectedProcessorIndex);
  SetupProtectionTable();
  ClearEditFlags();
  UpdateStatusPanel(false);
  UpdateOptionControls();
  SelectVccEntry();
}

void GangWindow::SetupControlsCleared() {
  for (int id : {ids::kCodeFileName, ids::kReportBox}) WriteField(id, "");
  for (int t = 0; t < kGangTargets; ++t) {
    for (int id :
         {ids::kSerialField[t], ids::kResultField[t], ids::kIeeeField[t], ids::kIeeeReadField[t]}) {
      WriteField(id, "");
    }
  }
  SetRepeatAction(0, "");
  SetProgress(ids::kProgressBar, 0);
  FillDeviceLists();
  SetCheck(ids::kPowerEnable, PowerFromPODEnable != 0);
  Enable(ids::kVccOnOff, true);
  totalCount_ = 0;
  balanceCount_ = 0;
  for (int id : {ids::kTotal, ids::kBalance, ids::kListCount}) SetText(id, "");
  UpdateStatusPanel(false);
  UpdateOptionControls();
}

int32_t GangWindow::SetupReadCodeFile(int32_t mode) {
  return ReadCodeFile(mode);
}

// ------------------------------------------------------------- refreshing

void GangWindow::RefreshSetupState() {
  if (programmer::g_controlsReady != 1) return;
  UpdateOptionControls();
  for (int id : {ids::kMenuLoadSetup, ids::kMenuSaveSetup, ids::kMenuSaveSetupAs}) {
    SetMenuState(id, MenuState::kEnabled);
  }
  if (!Busy()) {
    SetMenuState(ids::kMenuSerialSetup, MenuState::kEnabled);
    if (SerializationEnable == 1) SetMenuState(ids::kMenuSerialReport, MenuState::kEnabled);
  }
  ShowInterfaceText();
  UpdateControlState();
  UpdateStatusPanel(true);
}

void GangWindow::UpdateControlState() {
  const bool boot = BootFamily();
  if (boot) {
    SerializationEnable = 0;
    FlashEraseModeIndex = 1;
    VerifyModeIndex = 2;
  }
  const bool u = Unlocked();
  for (int id : {ids::kOpenCodeFile, ids::kVccOnOff, ids::kEraseFlash, ids::kVerifyLockBits,
                 ids::kWriteFlash, ids::kBlankCheck, ids::kCodeFileReload, ids::kSnFileReload,
                 ids::kPowerEnable, ids::kBankedCode, ids::kBlankCheckEnable, ids::kDeviceList,
                 ids::kIeeeOptionList}) {
    Enable(id, u);
  }
  Enable(ids::kLockEnable, u && !boot);
  Enable(ids::kListFileButton, u && SerializationEnable != 0 && SNDispFormatIndex == 7);
  if (!Busy()) Enable(ids::kReadCopy, true);
  Enable(ids::kScriptFile, u || programmer::g_scriptLoaded != 0);
  for (int t = 0; t < kGangTargets; ++t) {
    SetCheck(ids::kEnableBox[t], g_gangState.enable[t] == 1);
    Enable(ids::kEnableBox[t], u);
  }

  auto menu = [this](int id, bool enabled) {
    SetMenuState(id, enabled ? MenuState::kEnabled : MenuState::kGrayed);
  };
  for (int id :
       {ids::kMenuOpenProject, ids::kMenuSaveProject, ids::kMenuSaveSetup, ids::kMenuSaveSetupAs,
        ids::kMenuOpenScript, ids::kMenuOpenCode, ids::kMenuCombine, ids::kMenuSaveCode,
        ids::kMenuCodeView, ids::kMenuCompareFiles, ids::kMenuPreferences}) {
    menu(id, u);
  }
  for (int k = 0; k < 4; ++k) {
    menu(ids::kMenuRecent[static_cast<size_t>(k)], u && !programmer::g_recentSetups[k].empty());
  }
  menu(ids::kMenuLockSetup, true);
  const bool busy = Busy();
  menu(ids::kMenuNewSetup, !busy);
  menu(ids::kMenuLoadSetup, !busy);
  for (int id : {ids::kMenuFlashView, ids::kMenuCompareFlash, ids::kMenuMemoryOptions,
                 ids::kMenuChecksumOptions, ids::kMenuSpeed, ids::kMenuDeviceReset,
                 ids::kMenuSerialSetup, ids::kMenuSerialReport}) {
    menu(id, u && !boot);
  }
  if (u || busy) {
    if (SerializationEnable != 1) menu(ids::kMenuSerialReport, false);
  } else {
    SetRepeatAction(1, "");
    menu(ids::kMenuSerialReport, SerializationEnable == 1);
    const int32_t lock = programmer::g_projectLockOptions;
    if ((lock & 0x01) != 0) {
      menu(ids::kMenuOpenProject, false);
      Enable(ids::kReadCopy, false);
    }
    if ((lock & 0x14) != 0) menu(ids::kMenuLockSetup, false);
    if ((lock & 0x30) != 0 || (lock & 0x03) == 0x01) {
      for (int id : {ids::kMenuCodeView, ids::kMenuFlashView, ids::kMenuCompareFlash,
                     ids::kMenuCompareFiles}) {
        menu(id, false);
      }
      Enable(ids::kReadCopy, true);
    }
  }
  SelectVccEntry();
}

void GangWindow::UpdateOptionControls() {
  const bool boot = BootFamily();
  const bool u = Unlocked();
  if (boot) LockSecurityBitsEnable = 0;
  SetCheck(ids::kBlankCheckEnable, EnableBlankCheck != 0);
  SetCheck(ids::kCodeFileReload, CodeFileReload != 0);
  SetCheck(ids::kSnFileReload, SNFileReloadEn != 0);
  SetCheck(ids::kBankedCode, BankedPlacementCode != 0);
  SetCheck(ids::kLockEnable, LockSecurityBitsEnable != 0 && !boot);
  SetCheck(ids::kPowerEnable, PowerFromPODEnable != 0);
  Enable(ids::kLockEnable, u && !boot);
  const bool lockOn = LockSecurityBitsEnable != 0 && !boot;
  Enable(ids::kWriteLockBits, lockOn && !Busy());
  for (int id : {ids::kProtectPages, ids::kProtectDebug, ids::kProtectBoot}) Enable(id, lockOn);
  if (IEEEAddressOption > 6) IEEEAddressOption = 0;
  SetSelection(ids::kIeeeOptionList, Ieee_Option_Position(2, ManualIEEEAddressOption));
  if (!Busy()) SetText(ids::kVerifyLockBits, boot ? "Check Access" : "Verify LOCK Bits");
}

void GangWindow::UpdateStatusPanel(bool flag) {
  const bool u = Unlocked();
  const bool serial = SerializationEnable != 0;
  const bool ieee = IEEEAddressOption != 0;
  Enable(ids::kListFileButton, u && serial && SNDispFormatIndex == 7);
  if (ListInUse()) {
    SetText(ids::kListCount, Printf("%3.1i", programmer::Pending_List_Count()));
    static const char* const kKinds[] = {"empty", "SN qty", "IEEE qty", "IEEE/SN"};
    const int kind = programmer::Pending_List_Kind();
    SetText(ids::kListCaption, kind >= 0 && kind <= 3 ? kKinds[kind] : "empty");
    if (!Busy()) {
      SetMenuState(ids::kMenuPendingView, MenuState::kEnabled);
      SetMenuState(ids::kMenuPendingList, MenuState::kEnabled);
    }
  } else {
    SetText(ids::kListCount, "");
    SetMenuState(ids::kMenuPendingView, MenuState::kGrayed);
    SetMenuState(ids::kMenuPendingList, MenuState::kGrayed);
  }
  SetText(ids::kModelText, ModelTextEnable != 0 ? programmer::Model_Text() : std::string());
  // Each enabled target's next serial number and numbered IEEE address,
  // unless the user typed over them.
  const GangSerialState& next = g_gangSerial;
  const bool numberedIeee = IEEEAddressOption == 5 || IEEEAddressOption == 6;
  for (int t = 0; t < kGangTargets; ++t) {
    if (g_gangState.enable[t] != 1) continue;
    if (serial && next.snEdited == 0) WriteField(ids::kSerialField[t], next.nextText[t]);
    if (numberedIeee && next.ieeeEdited == 0) {
      WriteField(ids::kIeeeField[t], programmer::Hex64_To_Text(true, next.nextIeee[t]));
    }
  }
  for (int t = 0; t < kGangTargets; ++t) {
    const bool on = g_gangState.enable[t] == 1;
    Enable(ids::kResultField[t], on && serial && flag);
    Enable(ids::kSerialField[t], on && u && serial);
    Enable(ids::kIeeeReadField[t], on && ieee && flag);
    Enable(ids::kIeeeField[t], on && ieee && u);
  }
  std::string option;
  for (const IeeeOptionRow& row : g_ieeeOptions) {
    if (row.value == IEEEAddressOption) {
      option = row.text;
      break;
    }
  }
  SetText(ids::kIeeeOptionText, option);
  if (!Busy()) Enable(ids::kReadSn, serial);
  SetMenuState(ids::kMenuSerialReport,
               SerializationEnable == 1 && !Busy() ? MenuState::kEnabled : MenuState::kGrayed);
  ShowProtectionTexts();
}

void GangWindow::ShowProtectionTexts() {
  if (BootFamily()) {
    for (int id : {ids::kProtectPages, ids::kProtectDebug, ids::kProtectBoot}) SetText(id, "");
    return;
  }
  const DeviceRecord* record = Devtable_Record(SelectedProcessorIndex);
  if (record != nullptr && record->newGeneration != 0) {
    int32_t count = 0;
    uint8_t bytes[16] = {};
    const int32_t debugOpen = Code_Build_Lock_Bytes(&count, bytes);
    SetText(ids::kProtectPages,
            count == 0 ? std::string("Protected: None") : Printf("Protected: %1.1i pages", count));
    SetText(ids::kProtectDebug, debugOpen != 0 ? "Debug - enabled" : "Debug - blocked");
    SetText(ids::kProtectBoot, "");
    return;
  }
  const int32_t code = FlashLockProtectionBits & 0xE;
  size_t row = 7;
  for (size_t i = 0; i < protection_.size(); ++i) {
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

void GangWindow::SetupProtectionTable() {
  Devtable_Select();
  programmer::Code_Questions_Pending();
  const DeviceRecord* record = Devtable_Record(SelectedProcessorIndex);
  auto set = [this](size_t row, std::string shortText, std::string longText) {
    protection_[row].shortText = std::move(shortText);
    protection_[row].longText = std::move(longText);
  };
  if (BootFamily() || record == nullptr) {
    for (size_t row = 0; row < 7; ++row) set(row, "", "");
  } else {
    // The whole flash, then halves down to the sixty-fourth.
    const int flashBytes = record->flashSize;
    set(0, Printf("%2.2i kB", flashBytes / 1024),
        Printf("%2.2ikB  (All pages)", flashBytes / 1024));
    for (size_t row = 1; row < 7; ++row) {
      const int bytes = flashBytes >> row;
      if (bytes < 1024) {
        set(row, "512 b", "Upper 512 bytes");
      } else if (bytes >= 10 * 1024) {
        set(row, Printf("%2.2i kB", bytes / 1024), Printf("Upper %2.2i kB", bytes / 1024));
      } else {
        set(row, Printf("%1.1i kB", bytes / 1024), Printf("Upper %1.1i kB", bytes / 1024));
      }
    }
  }
  ShowDeviceInfo();
  UpdateControlState();
  UpdateStatusPanel(true);
}

void GangWindow::SetRepeatAction(int32_t code, const std::string& /*text*/) {
  repeatActionCode_ = Unlocked() ? code : 1;
  Enable(ids::kNext, !Busy() && !(Unlocked() && repeatActionCode_ == 0));
}

void GangWindow::ShowMemoryOption() {
  static const char* const kModes[] = {"* Append only *", "* All Memory *", "",
                                       "* Used by Code File *", "* User Defined *"};
  SetText(ids::kMemoryOption,
          FlashEraseModeIndex >= 0 && FlashEraseModeIndex <= 4 ? kModes[FlashEraseModeIndex] : "");
}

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

void GangWindow::ShowDeviceInfo() {
  const DeviceRecord* record = Devtable_Record(SelectedProcessorIndex);
  const int ram = record != nullptr ? record->ramSize : 0;
  const int flashKb = (g_selectedDevice.end - g_selectedDevice.start + 257) / 1024;
  char text[96];
  std::snprintf(text, sizeof text, "RAM - %5.1i bytes;      FLASH - %2.1i kB;", ram, flashKb);
  SetText(ids::kDeviceInfo, text);
}

void GangWindow::FillDeviceLists() {
  std::vector<std::string> names;
  for (int32_t i = 0; const DeviceRecord* record = Devtable_Record(i); ++i) {
    if (record->flashSize > 256) names.emplace_back(record->name);
  }
  SetItems(ids::kDeviceList, names);
  SelectDeviceEntry(SelectedProcessorIndex);
  std::vector<std::string> options;
  for (const IeeeOptionRow& row : g_ieeeOptions) {
    if ((row.mask & 2) != 0) options.emplace_back(row.text);
  }
  SetItems(ids::kIeeeOptionList, options);
}

void GangWindow::SelectDeviceEntry(int32_t index) {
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

void GangWindow::WriteField(int id, const std::string& text) {
  programWriting_ = true;
  SetText(id, text);
  programWriting_ = false;
}

bool GangWindow::SnEdited() const {
  return g_gangSerial.snEdited != 0;
}

bool GangWindow::IeeeEdited() const {
  return g_gangSerial.ieeeEdited != 0;
}

void GangWindow::ClearEditFlags() {
  g_gangSerial.snEdited = 0;
  g_gangSerial.ieeeEdited = 0;
}

void GangWindow::ClearIeeeEdit() {
  g_gangSerial.ieeeEdited = 0;
}

void GangWindow::SetEditStates(int32_t state) {
  snState_.fill(state);
  ieeeState_.fill(state);
}

void GangWindow::CountDevicesDone(int32_t passed) {
  balanceCount_ = std::max(0, balanceCount_ - std::max(0, passed));
  SetText(ids::kBalance, Printf("%1.1i", balanceCount_));
}

// ------------------------------------------------------------------ supply

void GangWindow::FillVccList() {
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
    entries.push_back(" " + programmer::Fixed_Text(mv / 1000.0, 3, 1) + " V");
  }
  SetItems(ids::kVccList, entries);
  SetSelection(ids::kVccList, 0);
}

void GangWindow::SelectVccEntry() {
  Vcc_in_mV = std::clamp(Vcc_in_mV, vccMin_, vccMax_);
  if (AdapterOpen()) {
    SetSelection(ids::kVccList, (Vcc_in_mV - vccMin_ + 10) / vccStep_);
    Enable(ids::kVccList, Unlocked());
  } else {
    SetSelection(ids::kVccList, 6);
    Enable(ids::kVccList, false);
  }
}

int32_t GangWindow::ShowVccAndCurrent() {
  Adapter_Measure_Vcc();
  const int32_t v10mV = g_targetVoltage10mV;
  SetText(ids::kVoltage, programmer::Fixed_Text(v10mV / 100.0, 5, 2) + " V");
  SetText(ids::kCurrent, g_link.hwVersion >= 16
                             ? programmer::Fixed_Text(g_targetCurrentMa, 5, 2) + " mA"
                             : std::string());
  wanted_[1] = v10mV < 101 ? ids::kPicOff : v10mV < 201 ? ids::kPicLocked : ids::kPicPending;
  RefreshStatusLamps();
  return 1;
}

bool GangWindow::AdapterSupported() {
  if (Engine_Supports_Adapter(g_adapterType) != 1 || !AdapterOpen()) {
    programmer::Message_Box_Auto(
        "Connected programming adapter is not supported.\r\n"
        "or programming adapter is not connected.    \r\n\r\n"
        "Procedure terminated !\r\n\r\n",
        "Error", platform::ui::MB_OK | platform::ui::MB_ICONERROR);
    return false;
  }
  // The supply and reset commands are the gang firmware's: it is checked
  // (and loaded) first, as at the start of a run.
  return Adapter_Check_Firmware_Gang() == 1;
}

void GangWindow::OnPowerButton() {
  if (!AdapterSupported()) return;
  supplyOn_ = supplyOn_ != 0 ? 0 : 1;
  Tgt_Power_Gang(supplyOn_);
  for (int i = 0; i < 6; ++i) {
    if (i > 0) Delay_Ms(80);
    ShowVccAndCurrent();
  }
}

void GangWindow::OnResetButton() {
  if (!AdapterSupported()) return;
  Tgt_Reset_Pulse();
  programmer::AppendReportHistory(" --- Reset Target Device ---\r\n");
}

void GangWindow::OnPowerEnable() {
  if (IsChecked(ids::kPowerEnable)) {
    const int answer = programmer::Message_Box_Auto(
        "Make sure that the current consumption of the target device\r\n\r\n"
        "does not exceed 100mA. If it does then do not power the device\r\n\r\n"
        "through the adapter. Instead use the power supply provided\r\n\r\n"
        "with the device or an external power supply.\r\n\r\n\r\n"
        "Would you like to power the device from the programming adapter?     ",
        "Warning", platform::ui::MB_YESNO | platform::ui::MB_ICONWARNING);
    if (answer == platform::ui::IDNO) SetCheck(ids::kPowerEnable, false);
  }
  supplyOn_ = 0;
  if (AdapterOpen()) Tgt_Power_Gang(0);
  PowerFromPODEnable = IsChecked(ids::kPowerEnable) ? 1 : 0;
  Enable(ids::kVccOnOff, true);
}

void GangWindow::OnLockBitsEnable() {
  LockSecurityBitsEnable = IsChecked(ids::kLockEnable) ? 1 : 0;
  if (LockSecurityBitsEnable != 0) {
    const int answer = programmer::Message_Box_Auto(
        "When the Debug Lock option is enabled then the \r\n"
        "Flash Append, Verify etc. are not accessible\r\n"
        "without erasing the whole flash memory contents.\r\n\r\n"
        "Would you like to enable this option?\r\n\r\n",
        "Warning", platform::ui::MB_YESNO | platform::ui::MB_ICONWARNING);
    if (answer != platform::ui::IDYES) {
      LockSecurityBitsEnable = 0;
      SetCheck(ids::kLockEnable, false);
    }
  }
  UpdateOptionControls();
  UpdateControlState();
}

void GangWindow::OnEnableBox(int target) {
  g_gangState.enable[target] = IsChecked(ids::kEnableBox[static_cast<size_t>(target)]) ? 1 : 0;
  UpdateStatusPanel(true);
}

// ------------------------------------------------------------------- lamps

void GangWindow::SetLampPicture(int controlId, int picture) {
  const int lamp = LampIndex(controlId);
  if (lamp >= 0) wanted_[static_cast<size_t>(lamp)] = picture;
}

int GangWindow::LampPicture(int controlId) const {
  const int lamp = LampIndex(controlId);
  return lamp >= 0 ? wanted_[static_cast<size_t>(lamp)] : 0;
}

void GangWindow::ResetLamps() {
  wanted_[0] = ids::kBannerEmpty;
  for (int lamp = 2; lamp < ids::kLampCount; ++lamp) {
    wanted_[static_cast<size_t>(lamp)] = ids::kPicOff;
  }
}

void GangWindow::ShowFailedResult() {
  wanted_[0] = ids::kBannerFail;
  forceLamps_ = true;
  RefreshStatusLamps();
}

void GangWindow::ShowLamps(const GangLamps& lamps) {
  const int supply = wanted_[1];
  wanted_ = lamps.wanted;
  // The supply lamp belongs to the supply display.
  wanted_[1] = supply;
  RefreshStatusLamps();
}

void GangWindow::RefreshStatusLamps() {
  if (!AdapterOpen()) wanted_[1] = ids::kPicOff;
  for (size_t lamp = 0; lamp < wanted_.size(); ++lamp) {
    if (!forceLamps_ && wanted_[lamp] == shown_[lamp]) continue;
    if (SetPicture(ids::Lamp_Control(static_cast<int>(lamp)), wanted_[lamp])) {
      shown_[lamp] = wanted_[lamp];
    }
  }
  forceLamps_ = false;
  lastLampRedrawMs_ = Clock_Ms();
}

// ------------------------------------------------------- timer and paint

void GangWindow::OnTimer(int id) {
  if (id != edition_.idleTimerId || Busy()) return;
  if (g_adapterFirmware.confirmed != 0 && AdapterOpen()) {
    if (Adapter_Firmware_Id_Unchanged() != 0) {
      ShowVccAndCurrent();
    } else {
      g_adapterFirmware.confirmed = 0;
    }
  }
  if (Clock_Ms() - lastRepaintMs_ > 60000) {
    UpdateWindow();
    forceLamps_ = true;
    RefreshStatusLamps();
    lastRepaintMs_ = Clock_Ms();
  }
}

void GangWindow::OnPaint(bool minimised) {
  if (minimised || Clock_Ms() - lastLampRedrawMs_ <= 300) return;
  forceLamps_ = true;
  RefreshStatusLamps();
}

void GangWindow::OnSysCommand(int id) {
  if (id == edition_.aboutSysCommand) programmer::About_Dialog(edition_);
}

// F5 repeats the last action when no procedure runs; no other key does
// anything, and the key goes on to the control that has it.
bool GangWindow::OnKey(const KeyEvent& key) {
  if (Busy()) return false;
  if (key.key == platform::ui::VK_F5) programmer::Press_Procedure_Button(ids::kNext);
  return false;
}

// ---------------------------------------------------------------- commands

void GangWindow::OnCommand(int id, Notify code) {
  if (code == Notify::kMenu) {
    OnMenu(id);
    return;
  }
  if (id == edition_.startupCommand) {
    programmer::OnStartupCommand(*this);
    return;
  }
  if (programmer::Procedure_For_Button(edition_, id) != nullptr) {
    if (code == Notify::kClicked) programmer::Press_Procedure_Button(id);
    return;
  }
  for (int t = 0; t < kGangTargets; ++t) {
    const size_t i = static_cast<size_t>(t);
    if (id == ids::kEnableBox[i]) {
      if (code == Notify::kClicked) OnEnableBox(t);
      return;
    }
    if ((id == ids::kSerialField[i] || id == ids::kIeeeField[i]) && code == Notify::kChanged &&
        !programWriting_) {
      // A hand edit is what the target gets, until a run recorded it.
      if (id == ids::kSerialField[i]) {
        g_gangSerial.snEdited = 1;
        g_gangSerial.snText[i] = Text(id).substr(0, 256);
        snState_[i] = 3;
      } else {
        g_gangSerial.ieeeEdited = 1;
        g_gangSerial.ieeeWrite[i] = programmer::Ieee_Addr_From_Text(true, Text(id).substr(0, 38));
        ieeeState_[i] = 3;
      }
      return;
    }
  }
  switch (id) {
    case ids::kVccOnOff:
      OnPowerButton();
      return;
    case ids::kReset:
      OnResetButton();
      return;
    case ids::kPowerEnable:
      OnPowerEnable();
      return;
    case ids::kLockEnable:
      OnLockBitsEnable();
      return;
    case ids::kCodeFileReload:
      CodeFileReload = IsChecked(id) ? 1 : 0;
      return;
    case ids::kSnFileReload:
      SNFileReloadEn = IsChecked(id) ? 1 : 0;
      return;
    case ids::kBlankCheckEnable:
      EnableBlankCheck = IsChecked(id) ? 1 : 0;
      return;
    case ids::kBankedCode:
      BankedPlacementCode = IsChecked(id) ? 1 : 0;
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
    case ids::kOpenCodeFile:
      OpenCodeFile();
      return;
    case ids::kListFileButton:
      OpenListFile();
      return;
    default:
      return;
  }
}

void GangWindow::OnDeviceSelected() {
  const int position = Selection(ids::kDeviceList);
  const std::vector<std::string> entries = Items(ids::kDeviceList);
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
  SelectedProcessorIndex = found;
  SetupProtectionTable();
  RefreshSetupState();
}

void GangWindow::OnVccSelected() {
  const int position = Selection(ids::kVccList);
  if (position < 0) return;
  Vcc_in_mV = position * vccStep_ + vccMin_;
  if (AdapterOpen()) supplyOn_ = Adapter_Vcc_Changed(supplyOn_);
}

void GangWindow::OnIeeeOptionSelected() {
  int32_t value = Ieee_Option_Value(2, Selection(ids::kIeeeOptionList));
  if (value > 6) value = 0;
  ManualIEEEAddressOption = value;
  if (IEEEAddressOption == 0 || Ieee_Option_Position(2, IEEEAddressOption) >= 0) {
    IEEEAddressOption = value;
  }
  UpdateStatusPanel(true);
}

void GangWindow::OnTotalChanged() {
  const std::string text = Text(ids::kTotal).substr(0, 8);
  totalCount_ = Text_To_Int(text.c_str());
  balanceCount_ = totalCount_;
  SetText(ids::kBalance, Printf("%1.1i", balanceCount_));
}

void GangWindow::OpenCodeFile() {
  platform::ui::FileDialogRequest request;
  request.title = "Open Code File";
  request.filter = Code_File_Filter(0);
  request.start = programmer::g_codeFileName;
  std::optional<std::string> path = platform::ui::FileDialog(request, this);
  if (!path) {
    request.start.clear();
    path = platform::ui::FileDialog(request, this);
  }
  if (!path) return;
  programmer::g_codeFileName = *path;
  programmer::g_codeFileTitle = programmer::File_Title(*path);
  ReadCodeFile(0);
}

void GangWindow::OpenListFile() {
  platform::ui::FileDialogRequest request;
  request.title = "IEEE/SN File";
  request.filter = "IEEE/SN list (*.txt)|*.txt|Any (*.*)|*.*||";
  request.start = g_ieeeSnDataFile;
  const std::optional<std::string> path = platform::ui::FileDialog(request, this);
  if (!path) return;
  g_ieeeSnDataFile = *path;
  SetText(ids::kListFileName, *path);
  Open_Ieee_Sn_List_File_Gang(*path);
  UpdateStatusPanel(true);
}

void GangWindow::OnLockSetup() {
  using programmer::g_projectLockOptions;
  using programmer::g_setupUnlock;
  g_projectLockOptions &= ~0x10;
  if ((g_projectLockOptions & 0x01) == 0) {
    if (programmer::g_startingUp != 0 || programmer::g_scriptAutoRun.load() != 0 ||
        programmer::g_scriptRunning.load() != 0) {
      g_setupUnlock = 255;
    } else if (programmer::Message_Box_Real(
                   "Would you like to lock current Setup ?  \r\n\r\n", "Lock Setup",
                   platform::ui::MB_YESNO | platform::ui::MB_ICONQUESTION) == platform::ui::IDYES) {
      g_projectLockOptions |= 0x10;
      g_setupUnlock = 0;
    } else {
      g_setupUnlock = 255;
    }
  } else if ((g_projectLockOptions & 0x04) != 0 && programmer::Unlock_Password_Dialog() == 1) {
    g_projectLockOptions = 8;
    g_setupUnlock = 255;
  }
  RefreshSetupState();
}

void GangWindow::OnMenu(int gangId) {
  const int command = Gang_Menu_To_Single(gangId);
  if (command != 0) RunMenuCommand(command);
}

// The programmer's menu commands, by the programmer's ids.
void GangWindow::RunMenuCommand(int id) {
  switch (id) {
    case single::kMenuOpenProject:
      programmer::Open_Project_Dialog();
      SelectDeviceEntry(SelectedProcessorIndex);
      RefreshSetupState();
      return;
    case single::kMenuSaveProject:
      programmer::Save_Project_As_Dialog();
      return;
    case single::kMenuNewSetup:
    case single::kMenuLoadSetup:
    case single::kMenuSaveSetup:
    case single::kMenuSaveSetupAs:
    case single::kMenuRecent[0]:
    case single::kMenuRecent[1]:
    case single::kMenuRecent[2]:
    case single::kMenuRecent[3]:
      programmer::Setup_Menu_Command(id);
      SelectDeviceEntry(SelectedProcessorIndex);
      RefreshSetupState();
      return;
    case single::kMenuOpenScript:
      programmer::Open_Script_File_Dialog();
      UpdateControlState();
      return;
    case single::kMenuOpenCode:
      OpenCodeFile();
      return;
    case single::kMenuCombine:
      if (programmer::Combine_Code_Files_Dialog() != 1) return;
      programmer::g_codeFileName.clear();
      programmer::g_codeFileTitle.clear();
      SetText(ids::kCodeFileName, "");
      if (programmer::Message_Box_Auto(
              "Combined Code Data Block is completed\r\n\r\n"
              "Would you like to save the Combined Code Data File ??\r\n\r\n",
              "Save Combine Code Files",
              platform::ui::MB_YESNO | platform::ui::MB_ICONQUESTION) == platform::ui::IDYES) {
        RunMenuCommand(single::kMenuSaveCode);
      }
      programmer::Code_View(0);
      return;
    case single::kMenuSaveCode: {
      const std::string path = programmer::Code_Save_As_Dialog();
      if (!path.empty()) SetText(ids::kCodeFileName, programmer::File_Title(path));
      return;
    }
    case single::kMenuExit:
      Exit();
      return;
    case single::kMenuCodeView:
      programmer::Code_View(0);
      return;
    case single::kMenuFlashView:
      programmer::Flash_View();
      return;
    case single::kMenuCompareFlash:
      Gang_Compare_Code_And_Flash();
      return;
    case single::kMenuCompareFiles: {
      platform::ui::FileDialogRequest request;
      request.title = "Compare Two Code Files";
      request.filter = Code_File_Filter(0);
      const std::optional<std::string> path = platform::ui::FileDialog(request, this);
      if (!path) return;
      programmer::Read_Code_File_Path(1, *path);
      programmer::Compare_Two_Code_Files_View();
      return;
    }
    case single::kMenuPendingList:
    case single::kMenuPendingView:
      programmer::Pending_List_View();
      return;
    case single::kMenuMcuList:
      Devtable_Show_List();
      return;
    case single::kMenuLockSetup:
      OnLockSetup();
      return;
    case single::kMenuMemoryOptions:
      Devtable_Apply_Target();
      Gang_Memory_Options_Dialog();
      ShowMemoryOption();
      return;
    case single::kMenuChecksumOptions:
      programmer::Checksum_Options_Dialog();
      return;
    case single::kMenuSpeed:
      Gang_Speed_Dialog();
      RefreshSetupState();
      return;
    case single::kMenuDeviceReset:
      Gang_Device_Reset_Dialog();
      return;
    case single::kMenuPreferences:
      programmer::Preferences_Dialog();
      return;
    case single::kMenuSerialSetup:
    case single::kMenuSerialReport:
      if (id == single::kMenuSerialSetup) {
        programmer::Serialization_Setup_Dialog();
      } else {
        programmer::Serialization_Report_Dialog();
      }
      NumberNextValues();
      Read_Ieee_Sn_Data_File_Gang(0);
      SetText(ids::kListFileName, g_ieeeSnDataFile);
      UpdateStatusPanel(true);
      return;
    case single::kMenuAbout:
      programmer::About_Dialog(edition_);
      return;
    case single::kMenuGuide:
      programmer::Open_Document(Gang_Manual_Path());
      return;
    case single::kMenuFingerprint:
      programmer::Fingerprint_Dialog();
      return;
    case single::kMenuSupport:
      programmer::Open_Web_Page(false);
      return;
    case single::kMenuWeb:
      programmer::Open_Web_Page(true);
      return;
    default:
      return;
  }
}

}  // namespace gang
