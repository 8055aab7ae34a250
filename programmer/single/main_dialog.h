// The programmer's one window (dialog 23, menu 117): procedure buttons,
// setup and serialization controls, the report box with its progress bar,
// the status panel and the column of 20 status lamps. The dialog runs the
// programmer's start from its init, the start-up command (21) when it is
// posted, and the shut-down when it closes. Its handling is the one it
// shares with the gang window (MainWindowBase); it adds the master/slave
// pair controls, the repeat-action button, the barcode reader, the
// checksum caption and the single serial-number and IEEE fields.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/picture.h"
#include "programmer/edition/app_state.h"
#include "programmer/files/setup_file.h"
#include "programmer/run/frame.h"
#include "programmer/run/worker.h"
#include "programmer/script/script.h"
#include "programmer/startup/startup.h"
#include "programmer/window/lamp_pictures.h"
#include "programmer/window/main_window_base.h"

namespace programmer {

struct Edition;

// The dialog's resource table.
platform::ui::DialogSpec Main_Dialog_Spec();
// Its menu 117, the table another edition builds its menu on.
std::vector<platform::ui::MenuSpec> Main_Menu_Spec();

// One lamp: its control, the picture procedures want shown and the one
// shown now.
struct StatusLampRow {
  int controlId = 0;
  int wanted = 0;
  int shown = 0;
};

// The barcode reader's post-amble keys (PostAmbleIndex selects one).
struct PostambleKey {
  int key = 0;
  const char* name = "";
};
extern const std::array<PostambleKey, 9> kBarcodePostamble;

// The single window, the one the application runs.
std::unique_ptr<platform::ui::Dialog> Make_Single_Window(const Edition& edition);

// The File menu's setup commands by the single window's menu ids; other
// ids do nothing.
void Setup_Menu_Command(int menuId);

// The single window's controls by role.
const MainWindowIds& Single_Window_Ids();

class CVELDRANDlg final : public MainWindowBase {
 public:
  static constexpr int kLampCount = 20;
  static constexpr int kHistoryLength = 267;

  explicit CVELDRANDlg(const Edition& edition);

  // StartupActions.
  int32_t OpenIeeeSnListFile(const std::string& path) override;
  void SerialPrepareNext() override;

  // SetupHost.
  int32_t SetupReadCodeFile(CodeRead mode) override;

  // RunWindow.
  void ShowChecksumCaption(int32_t mode) override { SetChecksumCaption(mode); }
  bool SnEdited() const override { return snEdited_ != 0; }
  bool IeeeEdited() const override { return ieeeEdited_ != 0; }
  void ClearEditFlags() override;
  void ClearIeeeEdit() override { ieeeEdited_ = 0; }
  void SetEditStates(int32_t state) override;

  // Refresh operations.
  void UpdateStatusPanel(int snMode, bool enable);
  void ShowInterfaceSpeed();
  void ResetStatusLamps() { ResetLamps(); }
  void SetItemText(int id, const std::string& text) { SetText(id, text); }
  void SetChecksumCaption(int32_t mode);

  // Lamps by row: procedures set wanted pictures, then refresh.
  void SetLamp(int row, int picture) { wanted_[static_cast<size_t>(row)] = picture; }
  StatusLampRow Lamp(int row) const;

  bool PairDevice() const { return pairDevice_; }

 protected:
  // The barcode reader types into the SN field.
  void OnWindowKey(const platform::ui::KeyEvent& key) override;

  void UpdatePanel(int snMode, bool enable) override { UpdateStatusPanel(snMode, enable); }
  void ShowInterface() override { ShowInterfaceSpeed(); }
  void UpdateWindowControls(bool unlocked, bool boot) override;
  void UpdateWindowOptions(bool unlocked, bool boot) override;
  void FillProtectionRows() override;
  bool LockCommandClosed(int32_t lock) const override;
  bool SupplyCommandsReady() override;
  void TargetPower(int32_t on) override;
  bool SupplyOffOnRefusal() const override { return false; }
  void BeforeLockQuestion() override;
  bool OnWindowCommand(int id, platform::ui::Notify code) override;
  void ListFileChosen(const std::string& path) override;
  void ReadListFile(int32_t mode) override;
  void CompareCodeAndFlash() override;
  void MemoryOptionsDialog() override;
  void SpeedDialog() override;
  void DeviceResetDialog() override;
  std::string ManualPath() const override;
  void LampsWithoutAdapter() override { ResetLamps(); }
  void SupplyShown() override { UpdateWindow(); }

 private:
  struct KeyEntry {
    int32_t character = ' ';
    int64_t tick = 0;
  };

  void HandleBarcodeKey(int key);
  void StoreHistoryCharacter(char32_t character);

  std::array<KeyEntry, kHistoryLength> keyHistory_{};
  bool pairDevice_ = false;
  int32_t snEdited_ = 0;
  int32_t ieeeEdited_ = 0;
  int32_t snEditState_ = 0;
  int32_t ieeeEditState_ = 0;
};

}  // namespace programmer
