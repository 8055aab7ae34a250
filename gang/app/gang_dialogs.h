// The gang forms of three settings dialogs: the communication speed with
// its two speeds (182), the reset options with the supply settle time
// (218), and the memory options with the gang's erase numbering and lock
// protection texts (185).
#pragma once

#include <cstdint>

#include "platform/ui/dialog.h"
#include "programmer/dialogs/reset_dialog.h"

namespace gang {

class GangSpeedDlg final : public platform::ui::Dialog {
 public:
  static constexpr int kDialogId = 182;
  static constexpr int kSpeed3M = 1064;  // SoCSpeedIndex 1
  static constexpr int kSpeed1M = 1074;  // SoCSpeedIndex 2
  static constexpr int kOk = 8;

  explicit GangSpeedDlg(platform::ui::Dialog* parent = nullptr);

 protected:
  void OnInit() override;
  void OnCommand(int id, platform::ui::Notify code) override;
  // Enter does nothing; only OK stores.
  void OnOk() override {}

 private:
  int32_t speed_ = 1;
};

platform::ui::DialogSpec Gang_Speed_Dialog_Spec();
void Gang_Speed_Dialog();

// The reset options with "Vcc Settle time in ms (0..5000)": an entry is
// kept within 0..5000 and shown so when the field is left; OK stores it
// in VccSettleTime with the other options.
class GangResetOptionDlg final : public programmer::ResetOptionDlg {
 public:
  static constexpr int kDialogId = 218;
  static constexpr int kSettleTime = 1650;

  explicit GangResetOptionDlg(platform::ui::Dialog* parent = nullptr);

 protected:
  void OnInit() override;
  void OnCommand(int id, platform::ui::Notify code) override;

 private:
  void ShowSettle();
  int32_t settleMs_ = 0;
  bool showing_ = false;
};

platform::ui::DialogSpec Gang_Reset_Options_Dialog_Spec();
void Gang_Device_Reset_Dialog();

// The memory options with the gang window's protection texts.
void Gang_Memory_Options_Dialog();

}  // namespace gang
