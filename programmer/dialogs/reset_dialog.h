// The reset options dialog (219): the reset pulse, the final action on the
// target after a procedure, the Vcc off time and run time, the level of the
// released reset line and the state of the debug lines at the end. It edits
// copies; the working setup changes only through its OK button.
#pragma once

#include <cstdint>

#include "platform/ui/dialog.h"

namespace programmer {

// The gang edition's form of this dialog adds a field of its own (it
// derives from this class).
class ResetOptionDlg : public platform::ui::Dialog {
 public:
  static constexpr int kDialogId = 219;
  static constexpr int kOk = 8;
  static constexpr int kPulse10 = 1253;
  static constexpr int kPulse100 = 1255;
  static constexpr int kPulse200 = 1257;
  static constexpr int kPulse500 = 1259;
  static constexpr int kPulseCustom = 1272;
  static constexpr int kPulseTime = 1325;
  static constexpr int kIdleTime = 1201;
  static constexpr int kKeepReset = 1262;
  static constexpr int kHardwareReset = 1266;
  static constexpr int kVccCycle = 1276;
  static constexpr int kVccOffTime = 1329;
  static constexpr int kRunTime = 1334;
  static constexpr int kReleasedHigh = 1506;
  static constexpr int kReleasedTristate = 1507;
  static constexpr int kLinesTristated = 1508;
  static constexpr int kLinesHigh = 1509;
  static constexpr int kLinesLow = 1510;

  explicit ResetOptionDlg(platform::ui::Dialog* parent = nullptr);
  // The same dialog from another resource table (an edition's form).
  ResetOptionDlg(platform::ui::DialogSpec spec, platform::ui::Dialog* parent);

  // Shows every copy.
  void UpdateControls();

 protected:
  void OnInit() override;
  void OnCommand(int id, platform::ui::Notify code) override;
  // Enter does nothing; only the button with id 8 stores.
  void OnOk() override {}

 private:
  int32_t pulseChoice_ = 0;
  int32_t pulseMs_ = 0;
  int32_t idleMs_ = 0;
  int32_t finalAction_ = 0;
  int32_t vccOffMs_ = 0;
  int32_t runSeconds_ = 0;
  int32_t resetLine_ = 0;
  int32_t debugLines_ = 0;
};

platform::ui::DialogSpec Reset_Options_Dialog_Spec();

// Menu 223: runs the dialog modally.
void Device_Reset_Dialog();

}  // namespace programmer
