// The gang programmer's window (dialog 107): the programmer's main window
// in its gang form. It runs the programmer's start, setup, script and
// procedure frame through the same host interfaces as the single window,
// and adds the six target columns with their Target Enable boxes, the 32
// lamps (banner, supply lamp, five rows of six), the supply display with
// the supply lamp, the interface and memory option texts, F5 as the only
// key, and the gang menu whose commands it hands to the programmer's.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "gang/app/gang_ids.h"
#include "gang/app/gang_lamps.h"
#include "platform/ui/dialog.h"
#include "programmer/app_state.h"
#include "programmer/frame.h"
#include "programmer/main_dialog.h"
#include "programmer/script.h"
#include "programmer/setup_file.h"
#include "programmer/startup.h"
#include "programmer/worker.h"

namespace programmer {
struct Edition;
}

namespace gang {

class GangWindow final : public platform::ui::Dialog,
                         public programmer::StartupActions,
                         public programmer::MainDialog,
                         public programmer::ProcedureHost,
                         public programmer::SetupHost,
                         public programmer::ScriptHost,
                         public programmer::RunWindow {
 public:
  explicit GangWindow(const programmer::Edition& edition);
  ~GangWindow() override;

  // MainDialog.
  platform::ui::Dialog& Window() override { return *this; }
  // Measures the supply, shows "%5.2f V" (and the current of a newer
  // adapter) and sets the supply lamp: 113 below 1.01 V, 115 below
  // 2.01 V, else 116.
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
  int32_t ReadCodeFile(int32_t mode) override;
  int32_t OpenIeeeSnListFile(const std::string& path) override;
  void SetScriptButtonCaption(const std::string& caption) override;
  int32_t ScriptFileLoad() override;
  void SerialPrepareNext() override;
  void RefreshSetupState() override;
  int32_t RunScriptFile() override;
  void Exit() override;
  void KillIdleTimer() override;
  int32_t WriteSetupFile(const std::string& path, int32_t flags) override;

  // ProcedureHost.
  void SetRepeatAction(int32_t code, const std::string& text) override;
  int32_t RepeatActionCode() const override { return repeatActionCode_; }
  void ShowFailedResult() override;

  // SetupHost.
  void SetupApplied() override;
  void SetupControlsCleared() override;
  int32_t SetupReadCodeFile(int32_t mode) override;
  void SetupLockCommand() override { OnLockSetup(); }
  void SetupStateRefresh() override { RefreshSetupState(); }
  void SetupShowOptions() override { ShowInterfaceText(); }

  // ScriptHost.
  void ScriptSupplyState(int32_t on) override { supplyOn_ = on; }
  void ScriptPowerButton() override { OnPowerButton(); }
  void ScriptResetButton() override { OnResetButton(); }
  void ScriptResetLamps() override { ResetLamps(); }

  // RunWindow: lamps by control id (1948..2010), the refreshes after a
  // run, and the per-target fields' edit states.
  void SetLampPicture(int controlId, int picture) override;
  int LampPicture(int controlId) const override;
  void RedrawLamps() override { RefreshStatusLamps(); }
  void ResetLamps() override;
  void ShowDeviceInfoLine() override { ShowDeviceInfo(); }
  void ShowSpeedAndMemoryOption() override { ShowInterfaceText(); }
  void ShowChecksumCaption(int32_t /*mode*/) override {}
  void RefreshStatusPanel() override { UpdateStatusPanel(true); }
  void WriteProgramField(int id, const std::string& text) override { WriteField(id, text); }
  // The edit flags are the gang serialization's (g_gangSerial).
  bool SnEdited() const override;
  bool IeeeEdited() const override;
  void ClearEditFlags() override;
  void ClearIeeeEdit() override;
  // The six serial-number and six IEEE entry field states (2 set by the
  // program, 3 edited by hand).
  void SetEditStates(int32_t state) override;
  void CountDeviceDone() override { CountDevicesDone(1); }
  void SetRepeat(int32_t code, const std::string& text) override { SetRepeatAction(code, text); }

  // The lamps of a gang run shown as they are wanted there.
  void ShowLamps(const GangLamps& lamps);
  const std::array<int, ids::kLampCount>& WantedLamps() const { return wanted_; }
  // The Balance counter less `passed`, never below 0.
  void CountDevicesDone(int32_t passed);
  int32_t Balance() const { return balanceCount_; }
  int32_t SnFieldState(int t) const { return snState_[static_cast<size_t>(t)]; }
  int32_t IeeeFieldState(int t) const { return ieeeState_[static_cast<size_t>(t)]; }

  // Refreshes (gang forms of the programmer's).
  void UpdateControlState();
  void UpdateOptionControls();
  // The per-target fields, the list counter, the model text, the IEEE
  // option description and the lock texts; `flag` enables the result and
  // IEEE read-back fields of enabled targets.
  void UpdateStatusPanel(bool flag);
  // 1047: the interface, then the memory option text (1718).
  void ShowInterfaceText();
  void ShowMemoryOption();
  void ShowDeviceInfo();
  // The lock-protection choices rebuilt from the selected device's flash.
  void SetupProtectionTable();
  const std::array<programmer::ProtectionChoice, 8>& ProtectionChoices() const {
    return protection_;
  }
  bool Busy() const;

 protected:
  void OnInit() override;
  void OnCommand(int id, platform::ui::Notify code) override;
  void OnTimer(int id) override;
  void OnSysCommand(int id) override;
  void OnPaint(bool minimised) override;
  bool OnKey(const platform::ui::KeyEvent& key) override;
  void OnOk() override {}
  void OnCancel() override {}
  void OnClose() override { Exit(); }

 private:
  void OnPowerButton();
  void OnResetButton();
  void OnPowerEnable();
  void OnLockBitsEnable();
  void OnEnableBox(int target);
  void OnDeviceSelected();
  void OnVccSelected();
  void OnIeeeOptionSelected();
  void OnTotalChanged();
  // The next values numbered again, hand edits forgotten.
  void NumberNextValues();
  void OpenCodeFile();
  void OpenListFile();
  void OnLockSetup();
  void OnMenu(int gangId);
  void RunMenuCommand(int singleId);
  void WriteField(int id, const std::string& text);
  void ShowProtectionTexts();
  void SelectDeviceEntry(int32_t index);
  void FillDeviceLists();
  void SelectVccEntry();
  bool AdapterSupported();

  const programmer::Edition& edition_;
  std::array<int, ids::kLampCount> wanted_{};
  std::array<int, ids::kLampCount> shown_{};
  std::array<programmer::ProtectionChoice, 8> protection_{};
  std::array<int32_t, 6> snState_{};
  std::array<int32_t, 6> ieeeState_{};
  bool forceLamps_ = true;
  bool programWriting_ = false;
  bool shutDown_ = false;
  int32_t repeatActionCode_ = 1;
  int32_t supplyOn_ = 0;
  int32_t vccMin_ = 2200;
  int32_t vccMax_ = 3600;
  int32_t vccStep_ = 200;
  int32_t totalCount_ = 0;
  int32_t balanceCount_ = 0;
  double lastLampRedrawMs_ = 0;
  double lastRepaintMs_ = 0;
};

// The gang window of the running program, or nullptr.
GangWindow* Gang_Window();

// The application's main window for the gang edition.
std::unique_ptr<platform::ui::Dialog> Make_Gang_Window(const programmer::Edition& edition);

// The user's guide: "Manual-Tervanx-CC.pdf.pdf" in the program folder,
// else "Manual-Tervanx-CC.pdf" there.
std::string Gang_Manual_Path();

}  // namespace gang
