// The programmer's one window (dialog 23, menu 117): procedure buttons,
// setup and serialization controls, the report box with its progress bar,
// the status panel and the column of 20 status lamps. The dialog runs the
// programmer's start from its init, the start-up command (21) when it is
// posted, and the shut-down when it closes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/picture.h"
#include "programmer/app_state.h"
#include "programmer/script.h"
#include "programmer/setup_file.h"
#include "programmer/frame.h"
#include "programmer/startup.h"
#include "programmer/worker.h"

namespace programmer {

struct Edition;

// The dialog's resource table.
platform::ui::DialogSpec Main_Dialog_Spec();
// Its menu 117, the table another edition builds its menu on.
std::vector<platform::ui::MenuSpec> Main_Menu_Spec();

// Registers the lamp and banner pictures (idempotent).
void Register_Lamp_Pictures();
// A result banner: a rounded panel of `fill` with a dark rim and `word`
// (capitals, digits, ' ' and '/') centred in `ink`, each font dot a square
// of `scale` pixels.
platform::ui::Picture Banner_Picture(uint32_t fill, uint32_t ink, std::string_view word,
                                     int scale = 4);

// One lamp: its control, the picture procedures want shown and the one
// shown now.
struct StatusLampRow {
  int controlId = 0;
  int wanted = 0;
  int shown = 0;
};

// A row of the protection choices: code, long and short text.
struct ProtectionChoice {
  int32_t code = 0;
  std::string longText;
  std::string shortText;
};

// The barcode reader's post-amble keys (PostAmbleIndex selects one).
struct PostambleKey {
  int key = 0;
  const char* name = "";
};
extern const std::array<PostambleKey, 9> kBarcodePostamble;

// Text the reader typed last, and the flag set while its start runs.
extern std::string g_barcodeText;
extern int32_t g_barcodeStart;

// Test seam: the dialog's procedure-button presses and its busy question
// go through these; empty ones (the default) reach Procedure_Button and
// Procedure_Busy of the worker.
using ProcedurePress = std::function<void(int32_t buttonId)>;
using ProcedureBusy = std::function<bool()>;
void Set_Procedure_Seam(ProcedurePress press, ProcedureBusy busy);
// A procedure button pressed, and the busy question, through the seam.
void Press_Procedure_Button(int32_t buttonId);
bool Procedure_Seam_Busy();

class CVELDRANDlg final : public platform::ui::Dialog,
                          public StartupActions,
                          public MainDialog,
                          public ProcedureHost,
                          public SetupHost,
                          public ScriptHost,
                          public RunWindow {
 public:
  static constexpr int kLampCount = 20;
  static constexpr int kHistoryLength = 267;

  explicit CVELDRANDlg(const Edition& edition);
  ~CVELDRANDlg() override;

  // MainDialog.
  platform::ui::Dialog& Window() override { return *this; }
  int32_t ShowVccAndCurrent() override;

  // StartupActions.
  void PrepareMenus() override;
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

  // SetupHost.
  void SetupApplied() override;
  void SetupControlsCleared() override;
  int32_t SetupReadCodeFile(int32_t mode) override;
  void SetupLockCommand() override { OnLockSetup(); }
  void SetupStateRefresh() override { RefreshSetupState(); }
  void SetupShowOptions() override { ShowInterfaceSpeed(); }

  // ScriptHost: the POWER ON/OFF and RESET buttons and the lamps.
  void ScriptSupplyState(int32_t on) override { supplyOn_ = on; }
  void ScriptPowerButton() override { OnPowerButton(); }
  void ScriptResetButton() override { OnResetButton(); }
  void ScriptResetLamps() override { ResetStatusLamps(); }

  // RunWindow (main_dialog_run.cpp).
  void SetLampPicture(int controlId, int picture) override;
  int LampPicture(int controlId) const override;
  void RedrawLamps() override;
  void ResetLamps() override;
  void ShowDeviceInfoLine() override;
  void ShowSpeedAndMemoryOption() override;
  void ShowChecksumCaption(int32_t mode) override;
  void RefreshStatusPanel() override;
  void ShowNextSerialValues() override;
  void WriteProgramField(int id, const std::string& text) override;
  bool SnEdited() const override { return snEdited_ != 0; }
  bool IeeeEdited() const override { return ieeeEdited_ != 0; }
  void ClearEditFlags() override;
  void ClearIeeeEdit() override { ieeeEdited_ = 0; }
  void SetEditStates(int32_t state) override;
  void CountDeviceDone() override;
  void SetRepeat(int32_t code, const std::string& text) override;
  int32_t Balance() const { return balanceCount_; }

  // Refresh operations.
  void UpdateControlState();
  void RefreshControlState() { UpdateControlState(); }
  void UpdateOptionControls();
  void UpdateStatusPanel(int snMode, bool enable);
  void ShowInterfaceSpeed();
  void ShowMemoryOption();
  void ShowDeviceInfo();
  void SetRepeatAction(int32_t code, const std::string& text) override;
  void SetupProtectionTable();
  void FillDeviceLists();
  void SelectDeviceEntry(int32_t index);
  void SelectVccEntry();
  void ResetStatusLamps();
  void SetItemText(int id, const std::string& text);
  void SetChecksumCaption(int32_t mode);

  // Lamps: procedures set wanted pictures, then refresh.
  void SetLamp(int row, int picture) { lamps_[row].wanted = picture; }
  const StatusLampRow& Lamp(int row) const { return lamps_[row]; }
  void ForceLampRedraw() { forceLamps_ = true; }

  int32_t RepeatActionCode() const override { return repeatActionCode_; }
  // The failed banner and every lamp redrawn, after a stopped run.
  void ShowFailedResult() override;
  const ProtectionChoice& Protection(int row) const { return protection_[row]; }
  bool PairDevice() const { return pairDevice_; }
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
  bool OnKey(const platform::ui::KeyEvent& key) override;
  // Enter and Escape do not end the programmer's window.
  void OnOk() override {}
  void OnCancel() override {}
  void OnClose() override;

 private:
  struct KeyEntry {
    int32_t character = ' ';
    int64_t tick = 0;
  };

  void PressProcedure(int buttonId);
  void OnPowerButton();
  void OnResetButton();
  void OnPowerEnable();
  void OnLockBitsEnable();
  void OnDeviceSelected();
  void OnVccSelected();
  void OnIeeeOptionSelected();
  void OnTotalChanged();
  void OpenCodeFile(int32_t mode);
  void OpenListFile();
  void OnLockSetup();
  void OnMenu(int id);
  void WriteField(int id, const std::string& text);
  void ShowProtectionTexts();
  void HandleBarcodeKey(int key);
  void StoreHistoryCharacter(char32_t character);

  const Edition& edition_;
  std::array<StatusLampRow, kLampCount> lamps_{};
  std::array<ProtectionChoice, 8> protection_{};
  std::array<KeyEntry, kHistoryLength> keyHistory_{};
  bool forceLamps_ = true;
  bool pairDevice_ = false;
  bool speedDialogBusy_ = false;
  bool programWriting_ = false;
  bool shutDown_ = false;
  int32_t repeatActionCode_ = 1;
  int32_t lastDeviceEntry_ = -1;
  int32_t supplyOn_ = 0;
  int32_t vccMin_ = 2200;
  int32_t vccMax_ = 3600;
  int32_t vccStep_ = 200;
  int32_t snEdited_ = 0;
  int32_t ieeeEdited_ = 0;
  int32_t snEditState_ = 0;
  int32_t ieeeEditState_ = 0;
  int32_t totalCount_ = 0;
  int32_t balanceCount_ = 0;
  double lastLampRedrawMs_ = 0;
  double lastRepaintMs_ = 0;
};

}  // namespace programmer
