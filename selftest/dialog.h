// The self-test's window (dialog 102) and its About box (dialog 100). The
// window holds the choices, runs the scan at start and the TEST sequence
// on its button, and pastes the report into "report.txt" in the working
// folder for the desktop's viewer.
#pragma once

#include <string>

#include "platform/ui/dialog.h"
#include "selftest/self_test.h"

namespace selftest {

class SelfTestDialog final : public platform::ui::Dialog, public SelfTest {
 public:
  static constexpr int kDialogId = 102;
  static constexpr int kReport = 1000;
  static constexpr int kDevice = 1001;
  static constexpr int kVcc = 1002;
  static constexpr int kAdapter = 1003;
  static constexpr int kResetPulse = 1005;
  static constexpr int kFast = 1006;
  static constexpr int kSlow = 1007;
  static constexpr int kInterface = 1014;
  static constexpr int kScan = 1015;
  static constexpr int kTest = 3;
  static constexpr int kPaste = 4;
  static constexpr int kExit = 2;
  static constexpr int kAboutCommand = 16;
  static constexpr int kIcon = 128;

  explicit SelfTestDialog(const YqdSelCalls& calls);

  // The report's file in the working folder.
  static constexpr const char* kReportFile = "report.txt";
  // Writes the report to kReportFile and shows it with the viewer; a file
  // that cannot be written is said in a message box and nothing starts.
  void PasteReportToNotepad();

 protected:
  void OnInit() override;
  void OnCommand(int id, platform::ui::Notify code) override;
  void OnSysCommand(int id) override;
  void OnOk() override;
  void OnCancel() override;
  // SelfTest.
  void ReportChanged() override;
  void ShowInterface(const std::string& name) override;

 private:
  void Scan();
  void FillDeviceList();
};

class SelfTestAbout final : public platform::ui::Dialog {
 public:
  static constexpr int kDialogId = 100;
  static constexpr int kPicture = 1101;
  explicit SelfTestAbout(platform::ui::Dialog* parent);

 protected:
  void OnInit() override;
};

platform::ui::DialogSpec SelfTest_Dialog_Spec();
platform::ui::DialogSpec About_Dialog_Spec();
// Registers the program's icon (picture 128); idempotent.
void Register_SelfTest_Pictures();

}  // namespace selftest
