// Project files in the window: the Project Security Options dialog
// (21001), the Password dialog (21002), saving and opening projects from
// the File menu and the command line, unlocking a project's setup with its
// unlock password, and the PC fingerprint box (menu 240).
//
// The passwords typed in the options dialog stay in that dialog's own
// state for the run, so that a second save offers them again; they reach
// no setup file, report, log or config.ini, and the password typed to open
// a project is dropped as soon as the project has been read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/dialog.h"

namespace programmer {

namespace project_ids {
inline constexpr int kOptionsDialog = 21001;
inline constexpr int kPasswordDialog = 21002;
inline constexpr int kPrompt = 21000;
inline constexpr int kAnyPc = 21003;
inline constexpr int kPasswordPc = 21004;
inline constexpr int kSelectedPc = 21005;
inline constexpr int kLockedProject = 21006;
inline constexpr int kUnlockWithPassword = 21007;
inline constexpr int kPassword = 21008;
inline constexpr int kRepeatPassword = 21009;
inline constexpr int kFingerprint = 21010;
inline constexpr int kUnlockPassword = 21011;
inline constexpr int kUnlockRepeat = 21012;
inline constexpr int kLockedRead = 21014;
}  // namespace project_ids

// What the options dialog holds between saves.
struct ProjectSaveOptions {
  int32_t mode = 1;
  int32_t lockOptions = 0;
  std::string password;
  std::string fingerprint;
  std::string unlockPassword;
};

// The options dialog's state for the run (tests read and reset it).
ProjectSaveOptions& Project_Save_Options();
void Project_Save_Options_Reset();

platform::ui::DialogSpec Project_Options_Dialog_Spec();
platform::ui::DialogSpec Project_Password_Dialog_Spec();

// SavePrjOptionDlg: works on a copy of the options; OK with valid input
// stores it.
class SavePrjOptionDlg final : public platform::ui::Dialog {
 public:
  explicit SavePrjOptionDlg(ProjectSaveOptions& options, platform::ui::Dialog* parent = nullptr);

 protected:
  void OnInit() override;
  void OnCommand(int id, platform::ui::Notify code) override;
  void OnOk() override;

 private:
  void UpdateEnabling();
  int32_t Mode() const;
  ProjectSaveOptions& options_;
};

// PrjPassword: the prompt and one password field.
class PrjPasswordDlg final : public platform::ui::Dialog {
 public:
  PrjPasswordDlg(std::string prompt, platform::ui::Dialog* parent = nullptr);
  ~PrjPasswordDlg() override;
  // The password typed (valid after OK).
  std::string& Password() { return password_; }

 protected:
  void OnInit() override;
  void OnCommand(int id, platform::ui::Notify code) override;
  void OnOk() override;
  void OnCancel() override;

 private:
  std::string prompt_;
  std::string password_;
};

// The save and open filters for the project extension `ext`.
std::string Project_Save_Filter(const std::string& ext);
std::string Project_Open_Filter(const std::string& ext);

// The Password dialog with `prompt`: 1 OK with `password` filled, 0 Cancel
// (the password emptied).
int32_t Ask_Project_Password(const std::string& prompt, std::string& password);
// The options dialog over the run's options: 1 OK with valid input, 0
// Cancel.
int32_t Ask_Project_Options();

// Options dialog, save dialog, then the write. Result of the write, 0 when
// cancelled or not written.
int32_t Project_File_Save(const std::string& keyword, const std::string& programName,
                          const std::string& ext);
// The open dialog unless a path is given, then the read; `beforeApply`
// runs when the project passed every check, before it is applied. 1 read,
// 0 failed or cancelled; a failure is a failed load (load_failure.h).
int32_t Project_File_Open(const std::string& path, const std::string& keyword,
                          const std::string& ext, const std::function<void()>& beforeApply = {});
// Asks for the unlock password: 1 unlocked, -1 wrong ("Wrong Password. "),
// other: the dialog was cancelled.
int32_t Project_Unlock_Setup();
// The "PC info" box with this PC's fingerprint. 1.
int32_t Show_Pc_Fingerprint();
// A box titled "Error" with the error icon. 0.
int32_t Show_Error_Box(const std::string& text);

// The main dialog's project opening: a new setup, then the project (the
// open dialog when `path` is empty); a failure leaves a new setup.
int32_t OpenProject(const std::string& path);
// Menu commands: Open Project (26), Save Project as.. (27), the unlock of
// the Lock/Unlock Setup command (1 when accepted), and menu 240.
void Open_Project_Dialog();
void Save_Project_As_Dialog();
int32_t Unlock_Password_Dialog();
void Fingerprint_Dialog();

}  // namespace programmer
