// The plug-in's dialogs: the adapter and target setup (5000), the flash
// download setup (5002) and the modeless sample dialog (5001). The two
// setup dialogs edit the settings they are given: a list choice, a check
// box or a radio button takes effect at once, the serial number is read
// by OK.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/dialog.h"
#include "uvdriver/options.h"

namespace uvdrv {

// The serial number in the text of the setup dialog's field: its first 15
// characters, blanks around one decimal number. Nothing when there is no
// number, something else beside it, or it does not fit 32 bits.
std::optional<int32_t> SerialFromText(const std::string& text);

class SetupDlg final : public platform::ui::Dialog {
 public:
  static constexpr int kDialogId = 5000;
  static constexpr int kVcc = 1009;
  static constexpr int kSpeed = 1010;
  static constexpr int kCacheDataCheck = 1013;
  static constexpr int kCacheXdataCheck = 5001;
  static constexpr int kCacheCodeCheck = 5002;
  static constexpr int kSerial = 5006;
  static constexpr int kAnyAdapter = 5007;
  static constexpr int kSerialAdapter = 5008;

  explicit SetupDlg(UvDriverSettings& settings, platform::ui::Dialog* parent = nullptr);

 protected:
  void OnInit() override;
  void OnCommand(int id, platform::ui::Notify code) override;
  // Reads the serial number; with "YQD SN:" chosen a number outside the
  // adapters' range keeps the dialog open.
  void OnOk() override;

 private:
  void ShowAdapterChoice();

  UvDriverSettings& settings_;
};

platform::ui::DialogSpec SetupDialogSpec();

class FlashDownloadDlg final : public platform::ui::Dialog {
 public:
  static constexpr int kDialogId = 5002;
  static constexpr int kErase = 5003;
  static constexpr int kProgram = 5004;
  static constexpr int kVerify = 5005;

  explicit FlashDownloadDlg(UvDriverSettings& settings, platform::ui::Dialog* parent = nullptr);

 protected:
  void OnInit() override;
  void OnCommand(int id, platform::ui::Notify code) override;

 private:
  UvDriverSettings& settings_;
};

platform::ui::DialogSpec FlashDownloadDialogSpec();

// The modeless sample dialog: one line of text. `onActive` hears when its
// window becomes the active one and when it stops being it (also when it
// closes); `onClosed` when the user closes it (close box or Escape).
class ModelessDlg final : public platform::ui::Dialog {
 public:
  static constexpr int kDialogId = 5001;
  static constexpr int kText = 5010;

  ModelessDlg();
  void SetHooks(std::function<void(bool active)> onActive, std::function<void()> onClosed) {
    onActive_ = std::move(onActive);
    onClosed_ = std::move(onClosed);
  }

 protected:
  void OnActivate(bool active) override;
  void OnCancel() override;
  void OnOk() override {}

 private:
  std::function<void(bool)> onActive_;
  std::function<void()> onClosed_;
};

platform::ui::DialogSpec ModelessDialogSpec();

// The driver's side (dialogs_table.cpp): the menu item "Target Settings"
// runs dialog 5000 on the driver's settings and, when they changed and the
// user takes them, connects again: 0 when connected (or nothing changed),
// the dialog's result when it was not left by OK, IDCANCEL when the new
// values were not taken, else the connect's failure code after the close
// sequence and the closed notification. After close, or while a go runs,
// it does nothing and answers 0. CloseModeless closes the modeless dialog
// when it is open.
int TargetSettingsRun();
void CloseModeless();

// Texts the driver shows.
inline constexpr const char* kNothingToDoText =
    "Nothing to do. All Download Functions are now disabled.";
inline constexpr const char* kNothingToDoTitle = "Flash Download Warning";
inline constexpr const char* kTakeNewValuesText =
    "Configuration has been changed, take new values ?";
inline constexpr const char* kTakeNewValuesTitle = "Target Monitor Notification";
inline constexpr const char* kSerialRangeText =
    "Please enter the serial number of the YQD adapter: 20000001 to 20999999.";

}  // namespace uvdrv
