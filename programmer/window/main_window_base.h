// What the programmer's main windows share: the single window (dialog 23)
// and the gang window (dialog 107) run the same start, setup, script and
// procedure frame through the same host interfaces, and handle their
// buttons, boxes, lists and menu commands alike. The two dialogs give the
// same roles other control ids, so each window names its controls in a
// MainWindowIds table; what a window does differently is a small virtual.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "job/roles.h"
#include "platform/ui/dialog.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/window_ids.h"
#include "programmer/files/setup_file.h"
#include "programmer/run/frame.h"
#include "programmer/run/worker.h"
#include "programmer/script/script.h"
#include "programmer/startup/startup.h"

namespace programmer {

struct Edition;

// A row of the protection choices: code, long and short text.
struct ProtectionChoice {
  int32_t code = 0;
  std::string longText;
  std::string shortText;
};

// Test seam: a main window's procedure-button presses and its busy question
// go through these; empty ones (the default) reach Procedure_Button and
// Procedure_Busy of the worker.
using ProcedurePress = std::function<void(int32_t buttonId)>;
using ProcedureBusy = std::function<bool()>;
void Set_Procedure_Seam(ProcedurePress press, ProcedureBusy busy);
// A procedure button pressed, and the busy question, through the seam.
void Press_Procedure_Button(int32_t buttonId);
bool Procedure_Seam_Busy();

// Tables by role from (role, id) rows; a role left out gets 0.
std::array<int, kFieldRoleCount> Field_Table(
    std::initializer_list<std::pair<job::FieldRole, int>> rows);
std::array<int, kLampStateCount> Lamp_Picture_Table(
    std::initializer_list<std::pair<job::LampState, int>> rows);
std::array<int, kBannerStateCount> Banner_Picture_Table(
    std::initializer_list<std::pair<job::BannerState, int>> rows);

// The ids of `ids` that `spec` lacks: control roles missing from its
// controls, menu items missing from its menu (0 stands for no control).
std::vector<int> Window_Ids_Missing(const MainWindowIds& ids, const platform::ui::DialogSpec& spec);

class MainWindowBase : public platform::ui::Dialog,
                       public StartupActions,
                       public MainDialog,
                       public ProcedureHost,
                       public SetupHost,
                       public ScriptHost,
                       public RunWindow {
 public:
  MainWindowBase(platform::ui::DialogSpec spec, const Edition& edition, const MainWindowIds& ids);
  ~MainWindowBase() override;

  // MainDialog.
  platform::ui::Dialog& Window() override { return *this; }
  // Measures the supply, shows it ("%5.2f V", and the current of a newer
  // adapter) and sets the supply lamp: 113 up to 1.00 V, 115 up to
  // 2.00 V, else 116.
  int32_t ShowVccAndCurrent() override;

  // StartupActions.
  void PrepareMenus() override {}
  void PrepareControls() override;
  void ShowSplash() override;
  void ConnectAdapter() override;
  void FillVccList() override;
  void RefreshStatusLamps() override;
  void NewSetup(int32_t mode) override;
  void PreferencesLoad() override;
  int32_t OpenProject(const std::string& path) override;
  int32_t LoadSetupFile(const std::string& path, int32_t flags) override;
  int32_t ReadCodeFile(CodeRead mode) override;
  // The window's controls by role.
  const MainWindowIds& Ids() const { return ids_; }
  const MainWindowIds* WindowIds() const override { return &ids_; }
  // Reads `path` in `mode` and shows the code file's name and folder.
  int32_t ReadCodeFileAt(CodeRead mode, const std::string& path);
  void SetScriptButtonCaption(const std::string& caption) override;
  int32_t ScriptFileLoad() override;
  void RefreshSetupState() override;
  int32_t RunScriptFile() override;
  void Exit() override;
  void KillIdleTimer() override;
  int32_t WriteSetupFile(const std::string& path, int32_t flags) override;

  // ProcedureHost.
  void SetRepeatAction(int32_t code, const std::string& text) override;
  int32_t RepeatActionCode() const override { return repeatActionCode_; }
  // The failed banner and every lamp redrawn, after a stopped run.
  void ShowFailedResult() override;

  // SetupHost.
  void SetupApplied() override;
  void SetupControlsCleared() override;
  void SetupLockCommand() override { OnLockSetup(); }
  void SetupStateRefresh() override { RefreshSetupState(); }
  void SetupShowOptions() override { ShowInterface(); }

  // ScriptHost: the supply and RESET buttons and the lamps.
  void ScriptSupplyState(int32_t on) override { supplyOn_ = on; }
  void ScriptPowerButton() override { OnPowerButton(); }
  void ScriptResetButton() override { OnResetButton(); }
  void ScriptResetLamps() override { ResetLamps(); }

  // RunWindow: lamps, banner, fields and boxes by role.
  void ShowLamp(job::LampRole role, int target, job::LampState state) override;
  job::LampState LampShown(job::LampRole role, int target) const override;
  void ShowBanner(job::BannerState state) override;
  void ShowField(job::FieldRole role, const std::string& text) override;
  std::string FieldShown(job::FieldRole role) const override;
  void SetBox(BoxRole role, bool checked) override;
  void RedrawLamps() override { RefreshStatusLamps(); }
  void ResetLamps() override;
  void EndUnfinishedLamps() override;
  void ShowDeviceInfoLine() override { ShowDeviceInfo(); }
  void ShowSpeedAndMemoryOption() override { ShowInterface(); }
  void RefreshStatusPanel() override { UpdatePanel(2, true); }
  void ShowNextSerialValues() override { UpdatePanel(1, true); }
  void CountDeviceDone() override { CountDevicesDone(1); }
  void SetRepeat(int32_t code, const std::string& text) override { SetRepeatAction(code, text); }

  // The Balance counter less `passed`, never below 0.
  void CountDevicesDone(int32_t passed);
  int32_t Balance() const { return balanceCount_; }

  // Refreshes.
  void UpdateControlState();
  void RefreshControlState() { UpdateControlState(); }
  void UpdateOptionControls();
  void ShowMemoryOption();
  void ShowDeviceInfo();
  // The lock-protection choices rebuilt for the selected device, then the
  // device line, the controls and the status panel.
  void SetupProtectionTable();
  void FillDeviceLists();
  void SelectDeviceEntry(int32_t index);
  void SelectVccEntry();
  void ForceLampRedraw() { forceLamps_ = true; }

  const ProtectionChoice& Protection(int row) const {
    return protection_[static_cast<size_t>(row)];
  }
  const std::array<ProtectionChoice, 8>& ProtectionChoices() const { return protection_; }
  // Supply list range in mV.
  int32_t VccMinimum() const { return vccMin_; }
  int32_t VccStep() const { return vccStep_; }
  int32_t SupplyOn() const { return supplyOn_; }
  // 1 for a family-3 (boot-command) device.
  bool BootFamily() const;
  bool Busy() const;

 protected:
  void OnInit() override;
  void OnCommand(int id, platform::ui::Notify code) override;
  void OnTimer(int id) override;
  void OnSysCommand(int id) override;
  void OnPaint(bool minimised) override;
  // F5 presses NEXT when no procedure runs; other keys go to OnWindowKey,
  // and every key goes on to the control that has it.
  bool OnKey(const platform::ui::KeyEvent& key) override;
  // Enter and Escape do not end the programmer's window.
  void OnOk() override {}
  void OnCancel() override {}
  void OnClose() override { Exit(); }

  // ---- what the windows do differently
  // The status panel; the gang window has one form for every `snMode`.
  virtual void UpdatePanel(int snMode, bool enable) = 0;
  // The interface text, then the memory option.
  virtual void ShowInterface() = 0;
  // The window's own controls in UpdateControlState, before the menus.
  virtual void UpdateWindowControls(bool unlocked, bool boot) = 0;
  // The window's own boxes in UpdateOptionControls.
  virtual void UpdateWindowOptions(bool unlocked, bool boot) = 0;
  // The seven protection rows of the selected device (row 7 is "None").
  virtual void FillProtectionRows() = 0;
  // Whether a locked setup greys Lock/Unlock under `lock` (the project's
  // lock options).
  virtual bool LockCommandClosed(int32_t lock) const = 0;
  // Supply and reset: whether the adapter takes the commands, and the
  // supply switched.
  virtual bool SupplyCommandsReady() = 0;
  virtual void TargetPower(int32_t on) = 0;
  // The supply switched off when the supply box's question is refused.
  virtual bool SupplyOffOnRefusal() const = 0;
  // Before the debug lock box's question.
  virtual void BeforeLockQuestion() {}
  // A key other than F5 while no procedure runs.
  virtual void OnWindowKey(const platform::ui::KeyEvent& /*key*/) {}
  // A control event the common handling does not know; true when taken.
  virtual bool OnWindowCommand(int id, platform::ui::Notify code) = 0;
  // The IEEE/SN list file chosen in its file dialog (already shown).
  virtual void ListFileChosen(const std::string& path) = 0;
  // The list file read again after the serialization dialogs.
  virtual void ReadListFile(int32_t mode) = 0;
  // Menu commands that open the window's own dialogs.
  virtual void CompareCodeAndFlash() = 0;
  virtual void MemoryOptionsDialog() = 0;
  virtual void SpeedDialog() = 0;
  virtual void DeviceResetDialog() = 0;
  virtual std::string ManualPath() const = 0;
  // Without an adapter the lamps show nothing of it.
  virtual void LampsWithoutAdapter() = 0;
  // After the supply texts, before the supply lamp.
  virtual void SupplyShown() {}

  // The command of menu item `id`, by the command table.
  void RunMenuCommand(int id);
  void OpenCodeFile(CodeRead mode);
  void WriteField(int id, const std::string& text);
  void SetProtectionRow(int row, std::string shortText, std::string longText);
  int LampIndex(int controlId) const;
  // The list counter and kind ("%3.1i", the kind's word or `unknownKind`)
  // and the pending-list menu items.
  void ShowListState(bool inUse, const char* unknownKind);
  // The end of every status panel: Read SN, the serialization report
  // item and the protection texts.
  void FinishStatusPanel();
  void ShowProtectionTexts();
  // The code file's title (and folder, where the window shows it).
  void ShowCodeFileName(const std::string& path);

  static std::string Printf(const char* format, int value);
  static bool AdapterOpen();
  static bool Unlocked();

  const Edition& edition_;
  const MainWindowIds& ids_;
  std::vector<int> wanted_;
  std::vector<int> shown_;
  std::array<ProtectionChoice, 8> protection_{};
  bool forceLamps_ = true;
  bool programWriting_ = false;
  bool speedDialogBusy_ = false;
  int32_t repeatActionCode_ = 1;
  int32_t supplyOn_ = 0;

 private:
  void OnPowerButton();
  void OnResetButton();
  void OnPowerEnable();
  void OnLockBitsEnable();
  void OnDeviceSelected();
  void OnVccSelected();
  void OnIeeeOptionSelected();
  void OnTotalChanged();
  void OpenListFile();
  void OnLockSetup();

  // The command table: each command's handler, the rule that enables its
  // menu item and whether the item is grey until the start-up has run.
  struct CommandRow {
    CommandRole command;
    void (MainWindowBase::*run)(CommandRole);
    MenuRule rule;
    bool greyedAtStart;
  };
  static std::span<const CommandRow> Commands();
  static const CommandRow* FindCommand(CommandRole command);
  // The rule that enables the menu item `item`.
  static MenuRule RuleOf(const MenuItemRole& item);
  void SetMenu(CommandRole command, bool enabled);
  // The menu items' states by their rules.
  void ApplyMenuRules(bool unlocked, bool busy, bool boot);

  // The commands' handlers.
  void MenuOpenProject(CommandRole command);
  void MenuSaveProject(CommandRole command);
  void MenuSetup(CommandRole command);
  void MenuOpenScript(CommandRole command);
  void MenuOpenCode(CommandRole command);
  void MenuCombine(CommandRole command);
  void MenuSaveCode(CommandRole command);
  void MenuSaveMemory(CommandRole command);
  void MenuExit(CommandRole command);
  void MenuCodeView(CommandRole command);
  void MenuFlashView(CommandRole command);
  void MenuCompareFlash(CommandRole command);
  void MenuCompareFiles(CommandRole command);
  void MenuPendingList(CommandRole command);
  void MenuMcuList(CommandRole command);
  void MenuLockSetup(CommandRole command);
  void MenuMemoryOptions(CommandRole command);
  void MenuChecksumOptions(CommandRole command);
  void MenuSpeed(CommandRole command);
  void MenuDeviceReset(CommandRole command);
  void MenuPreferences(CommandRole command);
  void MenuSerial(CommandRole command);
  void MenuAbout(CommandRole command);
  void MenuGuide(CommandRole command);
  void MenuFingerprint(CommandRole command);
  void MenuWeb(CommandRole command);

  bool shutDown_ = false;
  int32_t vccMin_ = 2200;
  int32_t vccMax_ = 3600;
  int32_t vccStep_ = 200;
  int32_t totalCount_ = 0;
  int32_t balanceCount_ = 0;
  double lastLampRedrawMs_ = 0;
  double lastRepaintMs_ = 0;
};

}  // namespace programmer
