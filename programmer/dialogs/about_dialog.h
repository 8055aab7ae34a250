// The About box (20000) with the software and adapter identity, and the
// splash picture (202) shown at program start.
#pragma once

#include <array>
#include <string>

#include "platform/ui/dialog.h"

namespace programmer {

struct Edition;

class AboutPrg final : public platform::ui::Dialog {
 public:
  static constexpr int kDialogId = 20000;
  static constexpr int kSoftwareName = 20001;
  static constexpr int kPartNumber = 20002;
  static constexpr int kVersion = 20003;
  static constexpr int kReleaseDate = 20004;
  static constexpr int kSerial = 20006;
  static constexpr int kAdapterType = 20007;
  static constexpr int kHardwarePn = 20008;
  static constexpr int kBootPn = 20010;
  static constexpr int kExit = 20011;
  static constexpr int kSiliconSn = 20012;
  static constexpr int kPicture = 20013;
  static constexpr int kCommonLabel = 1014;
  static constexpr int kMApiLabel = 1015;
  static constexpr int kSApiLabel = 1016;
  static constexpr int kCommonText = 20014;
  static constexpr int kMApiText = 20016;
  static constexpr int kSApiText = 20015;

  // The four software texts: name, part number, version, release date.
  AboutPrg(std::array<std::string, 4> software, platform::ui::Dialog* parent = nullptr);

 protected:
  void OnInit() override;
  void OnCommand(int id, platform::ui::Notify code) override;

 private:
  std::array<std::string, 4> software_;
};

platform::ui::DialogSpec About_Dialog_Spec();

// Shows the About box modally with the four software texts.
void Show_About_Dialog(const std::array<std::string, 4>& software);
// Menu 125 and the window menu's About item: the edition's texts.
void About_Dialog(const Edition& edition);

class StartUp2View final : public platform::ui::Dialog {
 public:
  static constexpr int kDialogId = 202;
  static constexpr int kPicture = 1300;
  static constexpr int kBitmap = 210;
  static constexpr int kTimer = 5;
  static constexpr uint32_t kShowMs = 1500;

  explicit StartUp2View(platform::ui::Dialog* parent = nullptr);

 protected:
  void OnInit() override;
  void OnTimer(int id) override;
};

platform::ui::DialogSpec Splash_Dialog_Spec();

// The splash at start-up; it closes itself after 1.5 s. Not shown when the
// window is drawn offscreen, where nobody would see it.
void Show_Splash();

// Registers the pictures of the splash (210) and of the About box (20013);
// idempotent.
void Register_Dialog_Pictures();

}  // namespace programmer
