// The memory options dialog (185): how the flash is erased, read and
// verified, the user-defined erase and read ranges, the retained range,
// the unblocking of a debug-locked device and the lock bits written after
// AUTO PROGRAM. It works on copies; OK checks them and stores them into
// the working setup.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/ui/dialog.h"

namespace programmer {

class OptionsDlg final : public platform::ui::Dialog {
 public:
  static constexpr int kDialogId = 185;
  static constexpr int kOk = 11;
  static constexpr int kCancel = 1205;
  static constexpr int kEraseAppend = 1191;
  static constexpr int kEraseAll = 1193;
  static constexpr int kEraseUsed = 1200;
  static constexpr int kEraseUser = 1203;
  static constexpr std::array<int, 4> kEraseEnable = {1128, 1442, 1443, 1444};
  static constexpr std::array<int, 4> kEraseStart = {1022, 1432, 1433, 1434};
  static constexpr std::array<int, 4> kEraseStop = {1025, 1435, 1436, 1437};
  static constexpr int kVerifyFast = 1185;
  static constexpr int kVerifyStandard = 1183;
  static constexpr int kVerifyNone = 1180;
  static constexpr int kReadAll = 1243;
  static constexpr int kReadUser = 1250;
  static constexpr int kInfoRead = 1135;
  static constexpr std::array<int, 4> kReadEnable = {1133, 1438, 1440, 1441};
  static constexpr std::array<int, 4> kReadStart = {1029, 1426, 1427, 1428};
  static constexpr std::array<int, 4> kReadStop = {1031, 1429, 1430, 1431};
  static constexpr int kRetainEnable = 1480;
  static constexpr int kRetainStart = 1481;
  static constexpr int kRetainStop = 1482;
  static constexpr int kUnblock = 1483;
  static constexpr int kWriteProtect = 1478;
  static constexpr int kBootProtect = 1256;
  static constexpr int kBlockDebug = 1477;
  static constexpr int kLockFromCode = 1261;
  static constexpr int kReadLockBits = 13;
  static constexpr std::array<int, 16> kLockEdits = {1034, 1037, 1039, 1041, 1043, 1046,
                                                     1050, 1053, 1059, 1061, 1065, 1068,
                                                     1070, 1074, 1101, 1105};
  static constexpr std::array<int, 16> kLockLabels = {1405, 1407, 1409, 1410, 1411, 1412,
                                                      1413, 1414, 1415, 1416, 1417, 1420,
                                                      1421, 1422, 1424, 1425};
  static constexpr int kDeviceName = 1258;
  static constexpr int kCodeStart = 1254;
  static constexpr int kCodeEnd = 1445;
  static constexpr int kSegmentSize = 1446;

  // The long texts of the eight "Write protect:" rows, codes 0x0 to 0xE.
  OptionsDlg(std::array<std::string, 8> protectionTexts, platform::ui::Dialog* parent = nullptr);

  void LoadSettings();
  void UpdateControls();
  // The checks of OK on the values as entered; 1 when the dialog may close.
  int32_t CheckRanges();
  void StoreSettings();
  void ClampRanges();
  void ShowAddresses();
  void ShowEraseMode();
  void ShowLockBits();
  void ReadLockBitsFromCode();

 protected:
  void OnInit() override;
  void OnCommand(int id, platform::ui::Notify code) override;
  // An address field typed into.
  void OnEdited(int id);
  // A button or box clicked: true when the controls are shown again.
  bool OnClicked(int id);
  // Enter does nothing; only the button with id 11 stores.
  void OnOk() override {}

 private:
  struct Range {
    int32_t start = 0;
    int32_t stop = 0;
    int32_t enable = 0;
  };

  void ShowReadMode();
  void ShowVerifyMode();
  void ShowProtection();
  // The first failing test of an enabled user range, or empty.
  static std::string RangeError(const Range& r);

  std::array<std::string, 8> protectionTexts_;
  std::array<Range, 4> erase_{};
  std::array<Range, 4> read_{};
  int32_t eraseMode_ = 0;
  int32_t verifyMode_ = 0;
  int32_t readMode_ = 0;
  int32_t infoRead_ = 0;
  int32_t retainEnable_ = 0;
  int32_t retainStart_ = 0;
  int32_t retainStop_ = 0;
  int32_t unblock_ = 0;
  int32_t protectionBits_ = 0;
  int32_t lockFromCode_ = 0;
  std::array<int32_t, 16> lockBytes_{};
};

platform::ui::DialogSpec Options_Dialog_Spec();

// The start texts of the "Write protect:" rows.
std::array<std::string, 8> Default_Protection_Texts();

// Menu 194: runs the dialog modally with the protection texts the main
// dialog built for the selected device (an empty text keeps the row's start
// text).
void Memory_Options_Dialog(const std::array<std::string, 8>& lockTexts = {});

}  // namespace programmer
