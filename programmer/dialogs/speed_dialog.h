// The communication speed dialog (182): the debug port's speed choice and
// the crystal frequency of a CC1010 target, edited on copies and stored
// into the working setup only by its OK button.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/dialog.h"

namespace programmer {

// A frequency typed in MHz ("14.7456") as whole kHz: the decimal text is
// read exactly, digits beyond the third decimal dropped, the value cut
// toward zero; no digits give 0. Only the first 12 characters count.
int32_t Mhz_Text_To_Khz(const std::string& text);

class CommSpeedDlg final : public platform::ui::Dialog {
 public:
  static constexpr int kDialogId = 182;
  static constexpr int kSpeed8M = 1058;
  static constexpr int kSpeed3M = 1055;
  static constexpr int kSpeed1M = 1067;
  static constexpr int kFrequency = 1408;
  static constexpr int kOk = 8;

  explicit CommSpeedDlg(platform::ui::Dialog* parent = nullptr);

  int32_t SpeedChoice() const { return speed_; }
  int32_t FrequencyKhz() const { return frequencyKhz_; }

 protected:
  void OnInit() override;
  void OnCommand(int id, platform::ui::Notify code) override;
  // Enter does nothing; only the button with id 8 stores.
  void OnOk() override {}

 private:
  void ShowSettings();

  int32_t speed_ = 0;
  int32_t frequencyKhz_ = 0;
  bool showing_ = false;
};

platform::ui::DialogSpec Comm_Speed_Dialog_Spec();

// Menu 181: runs the dialog modally.
void Speed_Dialog();

}  // namespace programmer
