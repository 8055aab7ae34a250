// The checksum dialog (20501): the checksum kind with its initial value,
// result form and polynomial, and the four checksum banks with their
// ranges, result addresses and enable bits. It edits copies; the working
// setup changes only through its OK button.
#pragma once

#include <array>
#include <cstdint>

#include "platform/ui/dialog.h"

namespace programmer {

class CRC_Dlg final : public platform::ui::Dialog {
 public:
  static constexpr int kDialogId = 20501;
  static constexpr int kOk = 20510;
  static constexpr int kNote = 20515;
  static constexpr int kKind = 20511;
  static constexpr int kInit = 20512;
  static constexpr int kOverwrite = 20513;
  static constexpr int kResultForm = 20514;
  static constexpr int kPoly = 20533;
  static constexpr int kWordSize = 20538;
  static constexpr int kResultSize = 20539;
  static constexpr std::array<int, 4> kEnable = {20529, 20530, 20531, 20532};
  static constexpr std::array<int, 4> kSave = {20534, 20535, 20536, 20537};
  static constexpr std::array<int, 4> kStart = {20517, 20518, 20519, 20520};
  static constexpr std::array<int, 4> kStop = {20521, 20522, 20523, 20524};
  static constexpr std::array<int, 4> kResult = {20525, 20526, 20527, 20528};

  // One bank as the setup keeps it.
  struct Bank {
    int32_t enable = 0;  // bit 0 compute, bit 1 save the result in flash
    int32_t start = 0;
    int32_t end = 0;
    int32_t result = 0;
  };

  explicit CRC_Dlg(platform::ui::Dialog* parent = nullptr);

  // Mode 1 shows the copies in every control; mode 0 first takes the
  // polynomial and the twelve addresses from their edits.
  void Refresh(int mode);

 protected:
  void OnInit() override;
  void OnCommand(int id, platform::ui::Notify code) override;
  // Enter does nothing; only the button with id 20510 stores.
  void OnOk() override {}

 private:
  std::array<Bank, 4> banks_{};
  int32_t kind_ = 0;
  int32_t init_ = 0;
  int32_t resultForm_ = 0;
  int32_t overwrite_ = 0;
  int32_t poly_ = 0;
};

platform::ui::DialogSpec Checksum_Dialog_Spec();

// Menu 241: runs the dialog modally.
void Checksum_Options_Dialog();

}  // namespace programmer
