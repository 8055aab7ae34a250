// The gang programmer's window (dialog 107): the programmer's main window
// in its gang form. It shares the single window's handling (the start,
// setup, script and procedure frame, the buttons, boxes, lists and menu
// commands) through MainWindowBase with its own control ids, and adds the
// six target columns with their Target Enable boxes, the 32 lamps (banner,
// supply lamp, five rows of six), the interface and memory option texts,
// F5 as the only key, and the gang menu whose commands it hands to the
// programmer's.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gang/app/gang_ids.h"
#include "gang/app/gang_lamps.h"
#include "platform/ui/dialog.h"
#include "programmer/edition/edition.h"
#include "programmer/window/main_window_base.h"

namespace programmer {
struct Edition;
}

namespace gang {

class GangWindow final : public programmer::MainWindowBase {
 public:
  explicit GangWindow(const programmer::Edition& edition);
  ~GangWindow() override;

  // StartupActions.
  int32_t OpenIeeeSnListFile(const std::string& path) override;
  void SerialPrepareNext() override { NumberNextValues(); }

  // SetupHost.
  int32_t SetupReadCodeFile(programmer::CodeRead mode) override { return ReadCodeFile(mode); }

  // RunWindow: the per-target fields' edit states; the edit flags are the
  // gang serialization's (g_gangSerial).
  void ShowChecksumCaption(int32_t /*mode*/) override {}
  bool SnEdited() const override;
  bool IeeeEdited() const override;
  void ClearEditFlags() override;
  void ClearIeeeEdit() override;
  // The six serial-number and six IEEE entry field states (2 set by the
  // program, 3 edited by hand).
  void SetEditStates(int32_t state) override;

  // The lamps of a gang run shown as they are wanted there; the supply
  // lamp stays the supply display's.
  void ShowLamps(const GangLamps& lamps);
  const std::vector<int>& WantedLamps() const { return wanted_; }
  // A gang run's lamps drawn at once as they are wanted; the supply lamp
  // stays the supply display's.
  void DrawRunLamps(const GangLamps& lamps);
  // The run's fields by role: one per target for the serial numbers, the
  // IEEE addresses written and read and the labels read, the window's one
  // for the others (whatever `target`). Written as the program, not as a
  // hand edit; a role the window lacks shows nothing.
  void ShowTargetField(job::FieldRole role, int target, const std::string& text);
  std::string TargetFieldShown(job::FieldRole role, int target) const;
  int32_t SnFieldState(int t) const { return snState_[static_cast<size_t>(t)]; }
  int32_t IeeeFieldState(int t) const { return ieeeState_[static_cast<size_t>(t)]; }

  // The per-target fields, the list counter, the model text, the IEEE
  // option description and the lock texts; `flag` enables the result and
  // IEEE read-back fields of enabled targets.
  void UpdateStatusPanel(bool flag);
  // 1047: the interface, then the memory option text (1718).
  void ShowInterfaceText();

 protected:
  void OnInit() override;

  void UpdatePanel(int /*snMode*/, bool enable) override { UpdateStatusPanel(enable); }
  void ShowInterface() override { ShowInterfaceText(); }
  void UpdateWindowControls(bool unlocked, bool boot) override;
  void UpdateWindowOptions(bool unlocked, bool boot) override;
  // The whole flash, then halves down to the sixty-fourth.
  void FillProtectionRows() override;
  bool LockCommandClosed(int32_t lock) const override { return (lock & 0x14) != 0; }
  // The supply and reset commands are the gang firmware's: the adapter
  // must support them and the firmware is checked (and loaded) first, as
  // at the start of a run.
  bool SupplyCommandsReady() override;
  void TargetPower(int32_t on) override;
  bool SupplyOffOnRefusal() const override { return true; }
  bool OnWindowCommand(int id, platform::ui::Notify code) override;
  void ListFileChosen(const std::string& path) override;
  void ReadListFile(int32_t mode) override;
  void CompareCodeAndFlash() override;
  void MemoryOptionsDialog() override;
  void SpeedDialog() override;
  void DeviceResetDialog() override;
  std::string ManualPath() const override;
  void LampsWithoutAdapter() override;

 private:
  void OnEnableBox(int target);
  // The next values numbered again, hand edits forgotten.
  void NumberNextValues();

  std::array<int32_t, 6> snState_{};
  std::array<int32_t, 6> ieeeState_{};
};

// Dialog 107's controls by role, and what a run locks in it.
const programmer::MainWindowIds& Gang_Window_Ids();
extern const programmer::RunLockIds kTervanxRunLock;

// The gang window of the running program, or nullptr.
GangWindow* Gang_Window();
// The gang window when it is the application's main window (the one a run
// shows itself in), else nullptr.
GangWindow* Gang_Run_Window();

// The application's main window for the gang edition.
std::unique_ptr<platform::ui::Dialog> Make_Gang_Window(const programmer::Edition& edition);

// The user's guide: "Manual-Tervanx-CC.pdf.pdf" in the program folder,
// else "Manual-Tervanx-CC.pdf" there.
std::string Gang_Manual_Path();

}  // namespace gang
