/*
 * Builds the two project dialogs and runs the steps that save, open and unlock a project. A save
 * runs SavePrjOptionDlg over g_saveOptions, copies what the chosen mode needs into a
 * ProjectSaveRequest, asks for a path and hands both to Project_File_Write. An open takes a path
 * or asks for one, then calls Project_File_Read with hooks for the password, the errors and the
 * moment before the project is applied. The menu functions at the end supply keyword, name and
 * extension from the current edition. g_saveOptions and g_projectPath carry over from one save to
 * the next.
 */
#include "programmer/dialogs/project_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "engine/code/code_image.h"
#include "engine/setup/setup_keys.h"
#include "engine/util/numbers.h"
#include "platform/ui/backend.h"
#include "platform/ui/modal_door.h"
#include "platform/ui/types.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/edition.h"
#include "programmer/edition/load_failure.h"
#include "programmer/edition/message_box.h"
#include "programmer/files/project_file.h"
#include "programmer/edition/report.h"
#include "programmer/files/setup_file.h"

namespace programmer {

using platform::ui::ControlKind;
using platform::ui::ControlSpec;
using platform::ui::Notify;
namespace ids = project_ids;

namespace {

// Labels and frames of the two dialogs.
constexpr int kFrameProtection = 21020;
// 21020 to 21026 lie above the highest id in project_ids, 21014, so no label shares an id with a
// control that OnCommand tests.
constexpr int kFrameLock = 21021;
constexpr int kLabelPassword = 21022;
constexpr int kLabelRepeat = 21023;
constexpr int kLabelFingerprint = 21024;
constexpr int kLabelUnlock = 21025;
constexpr int kLabelUnlockRepeat = 21026;

// Lives for the whole run and starts with mode 1, no locks and empty texts. SavePrjOptionDlg
// writes it on OK, and Project_File_Save reads it straight after.
ProjectSaveOptions g_saveOptions;

// Null while there is no main dialog; the dialogs below then open without a parent.
platform::ui::Dialog* MainWindow() {
  return g_app.mainDialog != nullptr ? &g_app.mainDialog->Window() : nullptr;
}

// Cuts the text after the fact, so a pasted long text keeps its first `max` bytes. If SetText
// raises another change notice, the text already fits and the second call does nothing.
void Limit(platform::ui::Dialog& d, int id, size_t max) {
  const std::string text = d.Text(id);
  if (text.size() > max) d.SetText(id, text.substr(0, max));
}

// `ext` is passed four times because the open filter has four %s; the save filter uses two and
// printf ignores the rest. A format with a fifth %s would have undefined behaviour. Results over
// 255 characters are cut.
std::string Format(const char* format, const std::string& ext) {
  char text[256];
  std::snprintf(text, sizeof text, format, ext.c_str(), ext.c_str(), ext.c_str(), ext.c_str());
  return text;
}

// "XXXX-XXXX" with hexadecimal digits.
bool FingerprintFormat(const std::string& text) {
  // The size is tested first, so text[4] is read only from a text of full length. "12ab-00FF"
  // passes in either case of letters; "12AB00FF" fails on its length.
  if (text.size() != kProjectFingerprintMax || text[4] != '-') return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i != 4 && Hex_Digit(static_cast<unsigned char>(text[i])) > 15) return false;
  }
  return true;
}

// Takes the owner explicitly so that the box stands over the options dialog, which stays open for
// the correction.
void ErrorBoxOver(platform::ui::Dialog* owner, const std::string& text) {
  platform::ui::ModalDoor::MessageBox(text, "Error",
                                      platform::ui::MB_OK | platform::ui::MB_ICONERROR, owner);
}

}  // namespace

// Hands out the live object, not a copy: a change made through the reference is what the next
// options dialog shows.
ProjectSaveOptions& Project_Save_Options() {
  return g_saveOptions;
}

// The passwords are wiped before the struct is replaced, because a plain string assignment does
// not promise to overwrite the old characters.
void Project_Save_Options_Reset() {
  Wipe_Secret(g_saveOptions.password);
  Wipe_Secret(g_saveOptions.unlockPassword);
  g_saveOptions = ProjectSaveOptions{};
}

// ------------------------------------------------------- options dialog

platform::ui::DialogSpec Project_Options_Dialog_Spec() {
  using K = ControlKind;
  platform::ui::DialogSpec s;
  s.id = ids::kOptionsDialog;
  s.caption = "Project Security Options";
  s.width = 440;
  s.height = 424;
  std::vector<ControlSpec>& c = s.controls;
  // Frames are x, y, width, height. This box ends at y 208 and the lock box runs from 216 to 376,
  // just above the buttons at 386, so a taller box means moving what lies below it.
  c.push_back({kFrameProtection, K::kGroupBox, "Project file opens on", {10, 8, 420, 200}});
  // The three radio buttons stand together in the table: they are one group.
  c.push_back({ids::kAnyPc,
               K::kRadio,
               "Any PC - not protected",
               {24, 30, 392, 22},
               platform::ui::kGroup});
  c.push_back({ids::kPasswordPc, K::kRadio, "Any PC - Password protected", {24, 56, 392, 22}});
  c.push_back({ids::kSelectedPc,
               K::kRadio,
               "Selected PC - Hardware Fingerprint number",
               {24, 144, 392, 22}});
  // On screen the password fields (y 84 and 112) sit between the second and third radio button (y
  // 56 and 144). They come after the third one here to keep the radio group unbroken.
  c.push_back({kLabelPassword, K::kStatic, "Password:", {48, 87, 180, 20}});
  c.push_back({ids::kPassword, K::kEdit, "", {236, 84, 180, 24}, platform::ui::kPassword});
  c.push_back({kLabelRepeat, K::kStatic, "Repeat password:", {48, 115, 180, 20}});
  c.push_back({ids::kRepeatPassword, K::kEdit, "", {236, 112, 180, 24}, platform::ui::kPassword});
  c.push_back({kLabelFingerprint, K::kStatic, "PC Hardware Fingerprint #:", {48, 175, 180, 20}});
  c.push_back({ids::kFingerprint, K::kEdit, "", {236, 172, 110, 24}});

  c.push_back({kFrameLock, K::kGroupBox, "Setup of the opened project", {10, 216, 420, 160}});
  c.push_back({ids::kLockedProject, K::kCheckBox, "Locked Project", {24, 238, 392, 22}});
  c.push_back({ids::kLockedRead, K::kCheckBox, "Locked Read options", {48, 264, 368, 22}});
  c.push_back({ids::kUnlockWithPassword, K::kCheckBox, "UnLock with password", {48, 290, 368, 22}});
  c.push_back({kLabelUnlock, K::kStatic, "Password:", {72, 321, 156, 20}});
  c.push_back({ids::kUnlockPassword, K::kEdit, "", {236, 318, 180, 24}, platform::ui::kPassword});
  c.push_back({kLabelUnlockRepeat, K::kStatic, "Repeat password:", {72, 349, 156, 20}});
  c.push_back({ids::kUnlockRepeat, K::kEdit, "", {236, 346, 180, 24}, platform::ui::kPassword});

  c.push_back({platform::ui::IDOK, K::kDefaultButton, "OK", {240, 386, 90, 28}});
  c.push_back({platform::ui::IDCANCEL, K::kButton, "Cancel", {340, 386, 90, 28}});
  return s;
}

// Keeps a reference, so `options` must outlive the dialog. Until OK passes its checks, the
// controls themselves hold the edited values.
SavePrjOptionDlg::SavePrjOptionDlg(ProjectSaveOptions& options, platform::ui::Dialog* parent)
    : Dialog(Project_Options_Dialog_Spec(), parent), options_(options) {}

// Both fields of a password pair get the stored text, so OK without retyping passes the
// comparison. A mode that is neither password nor this PC shows as "Any PC". UpdateEnabling comes
// last because it reads the checks set here.
void SavePrjOptionDlg::OnInit() {
  SetCheck(ids::kAnyPc, options_.mode != kProjectPassword && options_.mode != kProjectThisPc);
  SetCheck(ids::kPasswordPc, options_.mode == kProjectPassword);
  SetCheck(ids::kSelectedPc, options_.mode == kProjectThisPc);
  SetCheck(ids::kLockedProject, (options_.lockOptions & kLockProject) != 0);
  SetCheck(ids::kLockedRead, (options_.lockOptions & kLockReadOptions) != 0);
  SetCheck(ids::kUnlockWithPassword, (options_.lockOptions & kLockUnlockWithPassword) != 0);
  SetText(ids::kPassword, options_.password);
  SetText(ids::kRepeatPassword, options_.password);
  SetText(ids::kFingerprint, options_.fingerprint);
  SetText(ids::kUnlockPassword, options_.unlockPassword);
  SetText(ids::kUnlockRepeat, options_.unlockPassword);
  UpdateEnabling();
}

// Derived from the radio buttons on each call, with no separate copy to keep in step. With neither
// of the two tested buttons checked, the answer is any PC.
int32_t SavePrjOptionDlg::Mode() const {
  if (IsChecked(ids::kPasswordPc)) return kProjectPassword;
  if (IsChecked(ids::kSelectedPc)) return kProjectThisPc;
  return kProjectAnyPc;
}

// Greys out fields that do not apply but leaves their text and ticks alone, so switching a choice
// back brings the entries back too.
void SavePrjOptionDlg::UpdateEnabling() {
  const int32_t mode = Mode();
  Enable(ids::kPassword, mode == kProjectPassword);
  Enable(ids::kRepeatPassword, mode == kProjectPassword);
  Enable(ids::kFingerprint, mode == kProjectThisPc);
  const bool locked = IsChecked(ids::kLockedProject);
  Enable(ids::kLockedRead, locked);
  Enable(ids::kUnlockWithPassword, locked);
  // The unlock fields need both ticks. "UnLock with password" can stay ticked while "Locked
  // Project" is off, so its own state is not enough; OnOk repeats the same test.
  const bool unlock = locked && IsChecked(ids::kUnlockWithPassword);
  Enable(ids::kUnlockPassword, unlock);
  Enable(ids::kUnlockRepeat, unlock);
}

void SavePrjOptionDlg::OnCommand(int id, Notify code) {
  switch (id) {
    case ids::kPassword:
    case ids::kRepeatPassword:
    case ids::kUnlockPassword:
    case ids::kUnlockRepeat:
      if (code == Notify::kChanged) Limit(*this, id, kProjectPasswordMax);
      return;
    case ids::kFingerprint:
      if (code == Notify::kChanged) Limit(*this, id, kProjectFingerprintMax);
      return;
    case ids::kAnyPc:
    case ids::kPasswordPc:
    case ids::kSelectedPc:
    case ids::kLockedProject:
    case ids::kLockedRead:
    case ids::kUnlockWithPassword:
      UpdateEnabling();
      return;
    default:
      return;
  }
}

// Runs every check before the first write to options_. A failed check returns with the dialog
// open, the typed text in place and the stored options unchanged.
void SavePrjOptionDlg::OnOk() {
  const int32_t mode = Mode();
  if (mode == kProjectPassword && Text(ids::kPassword) != Text(ids::kRepeatPassword)) {
    ErrorBoxOver(this,
                 "Protection passwords 1 and 2 are not the same.\r\nPlease retype passwords again.");
    return;
  }
  std::string fingerprint = Text(ids::kFingerprint);
  if (mode == kProjectThisPc) {
    // Checked only when the fingerprint will be used; in the other modes a half-typed number does
    // not block OK and is stored as it stands.
    if (!FingerprintFormat(fingerprint)) {
      ErrorBoxOver(this,
                   "PC 'hardware fingerprint' format error.\r\n"
                   "Correct format: XXXX-XXXX where X-Hex number.\r\n"
                   "Please correct PC 'hardware fingerprint' number.");
      return;
    }
    // Gives the number the same upper case that Show_Pc_Fingerprint prints: "12ab-00ff" becomes
    // "12AB-00FF". The cast to unsigned char is needed because toupper is undefined for negative
    // values other than EOF.
    for (char& c : fingerprint) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  const bool locked = IsChecked(ids::kLockedProject);
  const bool unlock = locked && IsChecked(ids::kUnlockWithPassword);
  if (unlock && Text(ids::kUnlockPassword) != Text(ids::kUnlockRepeat)) {
    ErrorBoxOver(this,
                 "Unlock passwords 1 and 2 are not the same.\r\nPlease retype passwords again.");
    return;
  }
  options_.mode = mode;
  // Starts from zero so that the two sub-options are stored only together with kLockProject. With
  // both ticked but "Locked Project" off, the result is 0.
  options_.lockOptions = 0;
  if (locked) {
    options_.lockOptions = kLockProject | (IsChecked(ids::kLockedRead) ? kLockReadOptions : 0) |
                           (unlock ? kLockUnlockWithPassword : 0);
  }
  // The texts are stored whatever the mode; Project_File_Save picks the one that the mode and lock
  // bits call for.
  options_.password = Text(ids::kPassword);
  options_.fingerprint = fingerprint;
  options_.unlockPassword = Text(ids::kUnlockPassword);
  // The fields forget what was typed; the options keep it for the next save.
  for (int id : {ids::kPassword, ids::kRepeatPassword, ids::kUnlockPassword, ids::kUnlockRepeat}) {
    SetText(id, "");
  }
  EndDialog(platform::ui::IDOK);
}

// ------------------------------------------------------ password dialog

platform::ui::DialogSpec Project_Password_Dialog_Spec() {
  using K = ControlKind;
  platform::ui::DialogSpec s;
  s.id = ids::kPasswordDialog;
  s.caption = "Password";
  s.width = 340;
  s.height = 124;
  std::vector<ControlSpec>& c = s.controls;
  // The prompt is left empty here because the spec is shared by different questions; OnInit fills
  // it in.
  c.push_back({ids::kPrompt, K::kStatic, "", {14, 14, 312, 20}});
  c.push_back({ids::kPassword, K::kEdit, "", {14, 42, 312, 24}, platform::ui::kPassword});
  c.push_back({platform::ui::IDOK, K::kDefaultButton, "OK", {136, 84, 90, 28}});
  c.push_back({platform::ui::IDCANCEL, K::kButton, "Cancel", {236, 84, 90, 28}});
  return s;
}

PrjPasswordDlg::PrjPasswordDlg(std::string prompt, platform::ui::Dialog* parent)
    : Dialog(Project_Password_Dialog_Spec(), parent), prompt_(std::move(prompt)) {}

// Covers the copy still held after OK, once the caller has taken its own.
PrjPasswordDlg::~PrjPasswordDlg() {
  Wipe_Secret(password_);
}

void PrjPasswordDlg::OnInit() {
  SetText(ids::kPrompt, prompt_);
  // Clears an earlier answer, so a dialog run again does not start with the last password.
  Wipe_Secret(password_);
  SetText(ids::kPassword, "");
  SetFocus(ids::kPassword);
}

void PrjPasswordDlg::OnCommand(int id, Notify code) {
  if (id == ids::kPassword && code == Notify::kChanged) Limit(*this, id, kProjectPasswordMax);
}

// The text is read before the field is blanked. An empty password is accepted here; judging it is
// left to the caller.
void PrjPasswordDlg::OnOk() {
  password_ = Text(ids::kPassword);
  SetText(ids::kPassword, "");
  EndDialog(platform::ui::IDOK);
}

// Overridden so that the typed text is dropped before the dialog closes, as OnOk does after taking
// it.
void PrjPasswordDlg::OnCancel() {
  Wipe_Secret(password_);
  SetText(ids::kPassword, "");
  EndDialog(platform::ui::IDCANCEL);
}

// ------------------------------------------------------------- commands

std::string Project_Save_Filter(const std::string& ext) {
  // Label and pattern alternate, separated by bars. With ext "abc" the first pair is "Project
  // format(*.abc)" and "*.abc"; the second offers "*.prj".
  return Format("Project format(*.%s)|*.%s|Project format(*.prj)|*.prj||)", ext);
}

std::string Project_Open_Filter(const std::string& ext) {
  // The first entry matches both extensions at once: ext "abc" gives the pattern "*.abc;*.prj".
  // The second narrows the list to the edition's own.
  return Format("Any project format(*.%s, *.prj)|*.%s;*.prj|Project format(*.%s)|*.%s||)", ext);
}

// Any answer but IDOK counts as Cancel. After a 1 the caller owns a copy of the password and has
// to wipe it, as Project_Unlock_Setup does; the dialog's copy goes with its destructor.
int32_t Ask_Project_Password(const std::string& prompt, std::string& password) {
  PrjPasswordDlg dialog(prompt, MainWindow());
  const int answer = platform::ui::ModalDoor::Run(dialog);
  if (answer != platform::ui::IDOK) {
    Wipe_Secret(password);
    return 0;
  }
  password = dialog.Password();
  return 1;
}

// The dialog writes straight into g_saveOptions, so accepted options stay even if the file dialog
// that follows is cancelled.
int32_t Ask_Project_Options() {
  SavePrjOptionDlg dialog(g_saveOptions, MainWindow());
  return platform::ui::ModalDoor::Run(dialog) == platform::ui::IDOK ? 1 : 0;
}

int32_t Project_File_Save(const std::string& keyword, const std::string& programName,
                          const std::string& ext) {
  if (Ask_Project_Options() != 1) return 0;
  ProjectSaveRequest request;
  request.programKeyword = keyword.substr(0, kProjectKeywordMax);
  request.programName = programName;
  request.mode = g_saveOptions.mode;
  request.lockOptions = g_saveOptions.lockOptions;
  // Only the text that belongs to the mode goes into the request. For any PC, projectKeyText stays
  // empty even if a password is still stored from an earlier save.
  if (request.mode == kProjectPassword) request.projectKeyText = g_saveOptions.password;
  if (request.mode == kProjectThisPc) request.projectKeyText = g_saveOptions.fingerprint;
  // Both bits must be set. Testing the masked value for nonzero would also let through a project
  // that is locked without an unlock password.
  if ((request.lockOptions & (kLockProject | kLockUnlockWithPassword)) ==
      (kLockProject | kLockUnlockWithPassword)) {
    request.unlockKeyText = g_saveOptions.unlockPassword;
  }

  platform::ui::FileDialogRequest dialog;
  dialog.save = true;
  dialog.title = "Save Project as..";
  dialog.filter = Project_Save_Filter(ext);
  dialog.defaultExtension = "prj";
  dialog.start = g_projectPath;
  const std::optional<std::string> path = platform::ui::ModalDoor::FileDialog(dialog, MainWindow());
  int32_t result = 0;
  if (path) {
    std::string error;
    result = Project_File_Write(*path, request, &error);
    if (result == 1) {
      // Remembered only after a successful write, so a failed save does not change where the next
      // file dialog starts.
      g_projectPath = *path;
    } else {
      Show_Error_Box(error);
    }
  }
  // Reached after a cancelled, failed or successful save alike. A new early return above would
  // have to wipe these copies too; g_saveOptions keeps its own for the next save.
  Wipe_Secret(request.projectKeyText);
  Wipe_Secret(request.unlockKeyText);
  return result;
}

int32_t Project_File_Open(const std::string& path, const std::string& keyword,
                          const std::string& ext, const std::function<void()>& beforeApply) {
  std::string chosen = path;
  // A given path, as from the command line, skips the dialog.
  if (chosen.empty()) {
    platform::ui::FileDialogRequest dialog;
    dialog.title = "Open Project";
    dialog.filter = Project_Open_Filter(ext);
    dialog.start = g_projectPath;
    const std::optional<std::string> answer =
        platform::ui::ModalDoor::FileDialog(dialog, MainWindow());
    // Cancel leaves before the hooks exist, so it shows no box and is not reported as a failed
    // load.
    if (!answer) return 0;
    chosen = *answer;
  }
  ProjectReadHooks hooks;
  hooks.askPassword = Ask_Project_Password;
  // Shows the error and also passes it to Load_Failed, so a failure while reading counts as a
  // failed load as well as being seen by the user.
  hooks.showError = [](const std::string& text) {
    Show_Error_Box(text);
    Load_Failed(text);
  };
  hooks.fingerprint = Pc_Fingerprint();
  hooks.beforeApply = beforeApply;
  return Project_File_Read(chosen, keyword, hooks);
}

// Three results: 1 for a match, 0 for Cancel, and -1 for a wrong password, after its error box.
int32_t Project_Unlock_Setup() {
  std::string password;
  const int32_t answer = Ask_Project_Password("Enter unlock password.", password);
  if (answer != 1) return answer;
  const bool ok = Project_Unlock_Matches(password);
  // Wiped right after the comparison, ahead of the error box, so the password does not stay in
  // memory while the box waits.
  Wipe_Secret(password);
  if (ok) return 1;
  Show_Error_Box("Wrong Password. ");
  return -1;
}

int32_t Show_Pc_Fingerprint() {
  const uint32_t fingerprint = Pc_Fingerprint();
  char text[128];
  // Splits the 32 bits into two halves padded to four digits: 0x12AB00FF prints as "12AB-00FF",
  // the form the options dialog accepts.
  std::snprintf(text, sizeof text,
                "This PC Hardware Fingerprint Number\r\n\r\n                   %4.4X-%4.4X \r\n",
                fingerprint >> 16, fingerprint & 0xFFFF);
  Message_Box_Auto(text, "PC info", platform::ui::MB_OK | platform::ui::MB_ICONINFORMATION);
  return 1;
}

int32_t Show_Error_Box(const std::string& text) {
  Message_Box_Auto(text, "Error", platform::ui::MB_OK | platform::ui::MB_ICONERROR);
  return 0;
}

int32_t OpenProject(const std::string& path) {
  const Edition& edition = CurrentEdition();
  // A project starts from New Setup once it was read whole and passed every
  // check; one that cannot be read, is refused or cancelled leaves the
  // setup and the code as they were.
  const int32_t result = Project_File_Open(path, std::string(edition.projectKeyword),
                                           std::string(edition.projectExtension), [] {
                                             // Runs as the beforeApply hook. These calls discard
                                             // the current setup, so moving them ahead of
                                             // Project_File_Open would lose it on a cancelled or
                                             // refused open.
                                             NewSetup(0);
                                             LoadSetupFile("", kSetupNoFile);
                                             g_setup.g_ieeeSnFileNameGiven = 0;
                                           });
  if (result == 1) {
    // The same call as in the hook, this time with the project already applied.
    LoadSetupFile("", kSetupNoFile);
    const int32_t size = Code_Count_Defined(0);
    char text[80];
    // Hexadecimal is padded to four digits, decimal is not: a size of 10 reads "0x000A ( 10 )".
    std::snprintf(text, sizeof text, "-- Code size = 0x%4.4X ( %1.1i ) bytes\r\n",
                  static_cast<unsigned>(size), size);
    AppendReport(text);
  }
  return result;
}

void Open_Project_Dialog() {
  // The empty path is what makes Project_File_Open ask for a file.
  OpenProject("");
}

void Save_Project_As_Dialog() {
  const Edition& edition = CurrentEdition();
  Project_File_Save(std::string(edition.projectKeyword), std::string(edition.programName),
                    std::string(edition.projectExtension));
}

int32_t Unlock_Password_Dialog() {
  // Folds wrong password (-1) and Cancel (0) into 0. The -1 must not reach a caller that tests for
  // nonzero as accepted.
  return Project_Unlock_Setup() == 1 ? 1 : 0;
}

void Fingerprint_Dialog() {
  Show_Pc_Fingerprint();
}

}  // namespace programmer
