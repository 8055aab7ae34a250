// The Preferences dialog (dialog 20311, menu command 224): sounds and
// beeps, the production log, the PDF reader and the prompt settings.
// The log check box and radio buttons and every browsed file name take
// effect at once; the rest is taken by OK, which also writes prefer.ini.
// Cancel keeps what took effect at once in memory and writes nothing.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

namespace programmer {

namespace prefs_ids {
inline constexpr int kDialog = 20311;
inline constexpr int kOk = 20312;
inline constexpr int kReportHistory = 20313;
inline constexpr int kBeepOk = 20314;
inline constexpr int kSpeakerEnable = 20315;
inline constexpr int kSoundEnable = 20316;
inline constexpr int kErrorBrowse = 20317;
inline constexpr int kErrorFile = 20318;
inline constexpr int kErrorPlay = 20319;
inline constexpr int kOkFile = 20320;
inline constexpr int kOkPlay = 20321;
inline constexpr int kOkBrowse = 20322;
inline constexpr int kWarningFile = 20323;
inline constexpr int kWarningPlay = 20324;
inline constexpr int kWarningBrowse = 20325;
inline constexpr int kToolFile = 20326;
inline constexpr int kToolBrowse = 20327;
inline constexpr int kLogEnable = 20328;
inline constexpr int kPdfFile = 20329;
inline constexpr int kPdfBrowse = 20330;
inline constexpr int kLogName = 20331;
inline constexpr int kErrorOnce = 20332;
inline constexpr int kPowerCyclePrompt = 20333;
inline constexpr int kPageErasePrompt = 20334;
inline constexpr int kTool = 20301;
inline constexpr int kToolNote = 20310;
inline constexpr int kLogDaily = 1011;
inline constexpr int kLogMonthly = 1012;
inline constexpr int kPowerCycleDelay = 1013;
}  // namespace prefs_ids

platform::ui::DialogSpec Preferences_Dialog_Spec();

class PreferencesDlg final : public platform::ui::Dialog {
 public:
  // The tool row shows only with a tool name; the main dialog opens the
  // dialog without one.
  explicit PreferencesDlg(platform::ui::Dialog* parent = nullptr, std::string toolName = {},
                          std::string toolNote = {});

 protected:
  void OnInit() override;
  void OnCommand(int id, platform::ui::Notify code) override;
  // Enter does not close the dialog.
  void OnOk() override {}

 private:
  void ShowFiles();
  void EnableLogControls();
  void Browse(int fieldId, std::string& setting, const char* filter);
  void PlayField(int fieldId);
  void TidyDelay();
  void Accept();

  std::string toolName_;
  std::string toolNote_;
};

// Menu command 224: the dialog, modal over the main dialog.
void Preferences_Dialog();

}  // namespace programmer
