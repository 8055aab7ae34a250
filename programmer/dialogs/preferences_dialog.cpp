/*
 * Builds the preferences dialog and moves its values to and from g_preferences, with the report
 * history switch kept in g_setup. OnInit fills the controls. Accept, run by the OK button, reads
 * most of them back, saves and closes. The log switch, the log period and a browsed file do not
 * wait for OK: OnCommand changes g_preferences as soon as they are used, and the next
 * Preferences_Save follows in Accept.
 */
#include "programmer/dialogs/preferences_dialog.h"

#include <algorithm>
#include <optional>

#include "engine/setup/setup_keys.h"
#include "engine/util/numbers.h"
#include "platform/os/sound.h"
#include "platform/ui/backend.h"
#include "platform/ui/modal_door.h"
#include "programmer/edition/app_state.h"
#include "programmer/files/log_file.h"
#include "programmer/files/preferences.h"
#include "programmer/edition/report.h"

namespace programmer {

using platform::ui::ControlKind;
using platform::ui::ControlSpec;
using platform::ui::Notify;
namespace p = prefs_ids;

namespace {

// Labels and frames.
constexpr int kFrameSpeaker = 20340;
constexpr int kFrameSound = 20341;
constexpr int kFrameLog = 20342;
constexpr int kFramePrompts = 20343;
constexpr int kFramePrograms = 20344;
constexpr int kLabelError = 20345;
constexpr int kLabelOk = 20346;
constexpr int kLabelWarning = 20347;
constexpr int kLabelLogName = 20348;
constexpr int kLabelPowerCycle = 20349;
constexpr int kLabelDelay = 20350;
constexpr int kLabelPageErase = 20351;
constexpr int kLabelPdf = 20352;

constexpr char kSoundFilter[] = "Sound (*.wav)|*.wav||";
// Programs here carry no extension: any file may be chosen.
constexpr char kProgramFilter[] = "Program (*)|*||";

// Limits the typed delay to 0 to 65535 ms, so a parsed 70000 becomes 65535.
int32_t DelayValue(const std::string& text) {
  return std::clamp(Text_To_Int_Packed(text.c_str()), 0, 65535);
}

}  // namespace

// Lays out the frames from top to bottom with fixed positions. Fields are created empty and OnInit
// supplies their contents, so each control that holds a setting needs a matching line there.
platform::ui::DialogSpec Preferences_Dialog_Spec() {
  using K = ControlKind;
  platform::ui::DialogSpec s;
  s.id = p::kDialog;
  s.caption = "Preferences";
  s.width = 580;
  s.height = 662;
  std::vector<ControlSpec>& c = s.controls;
  c.push_back(
      {p::kReportHistory, K::kCheckBox, "Report History Display Enable", {14, 10, 400, 22}});

  c.push_back({kFrameSpeaker, K::kGroupBox, "PC Speaker", {10, 38, 560, 54}});
  c.push_back({p::kSpeakerEnable, K::kCheckBox, "Enable", {24, 60, 120, 22}});
  c.push_back({p::kBeepOk, K::kCheckBox, "Beep when OK Enable", {150, 60, 300, 22}});

  c.push_back({kFrameSound, K::kGroupBox, "Sound", {10, 98, 560, 136}});
  c.push_back({p::kSoundEnable, K::kCheckBox, "Enable", {24, 118, 120, 22}});
  // One entry for each sound: its caption, file field and two buttons. The loop places them 28
  // units apart, at 146, 174 and 202. The ids must belong to the same sound, since OnCommand links
  // each button to a field by id.
  const struct {
    int label;
    const char* text;
    int field;
    int browse;
    int play;
  } rows[] = {
      {kLabelError, "Error sound:", p::kErrorFile, p::kErrorBrowse, p::kErrorPlay},
      {kLabelOk, "Done / OK sound:", p::kOkFile, p::kOkBrowse, p::kOkPlay},
      {kLabelWarning, "Warning sound:", p::kWarningFile, p::kWarningBrowse, p::kWarningPlay}};
  for (int r = 0; r < 3; ++r) {
    const int y = 146 + r * 28;
    c.push_back({rows[r].label, K::kStatic, rows[r].text, {24, y + 3, 122, 20}});
    c.push_back({rows[r].field, K::kEdit, "", {150, y, 250, 24}});
    c.push_back({rows[r].browse, K::kButton, "Browse..", {408, y, 74, 24}});
    c.push_back({rows[r].play, K::kButton, "Play", {488, y, 70, 24}});
  }

  c.push_back({kFrameLog, K::kGroupBox, "Log File", {10, 240, 560, 110}});
  c.push_back({p::kLogEnable, K::kCheckBox, "Enable", {24, 261, 120, 22}});
  c.push_back({kLabelLogName, K::kStatic, "Path and name:", {150, 263, 100, 20}});
  c.push_back({p::kLogName, K::kEdit, "", {254, 260, 304, 24}});
  c.push_back({p::kLogDaily,
               K::kRadio,
               "New Log File every day  [ YYYY-MM-DD ]",
               {24, 292, 534, 22},
               platform::ui::kGroup});
  c.push_back(
      {p::kLogMonthly, K::kRadio, "New Log File every month  [ YYYY-MM ]", {24, 318, 534, 22}});

  c.push_back({kFramePrompts, K::kGroupBox, "Prompts", {10, 356, 560, 136}});
  c.push_back({p::kErrorOnce,
               K::kCheckBox,
               "Display error messages only once per operation",
               {24, 376, 534, 22}});
  c.push_back({kLabelPowerCycle, K::kStatic, "Power cycle:", {24, 406, 122, 20}});
  c.push_back({p::kPowerCyclePrompt,
               K::kCheckBox,
               "Prompt (if unchecked, always answered yes)",
               {150, 404, 408, 22}});
  c.push_back({kLabelDelay, K::kStatic, "Power cycle delay (ms):", {24, 436, 160, 20}});
  c.push_back({p::kPowerCycleDelay, K::kEdit, "", {190, 432, 80, 24}});
  c.push_back({kLabelPageErase, K::kStatic, "First page erase:", {24, 464, 122, 20}});
  c.push_back({p::kPageErasePrompt,
               K::kCheckBox,
               "Prompt (if unchecked, always answered yes)",
               {150, 462, 408, 22}});

  c.push_back({kFramePrograms, K::kGroupBox, "Programs", {10, 498, 560, 56}});
  c.push_back({kLabelPdf, K::kStatic, "PDF reader:", {24, 521, 122, 20}});
  c.push_back({p::kPdfFile, K::kEdit, "", {150, 518, 330, 24}});
  c.push_back({p::kPdfBrowse, K::kButton, "Browse..", {488, 518, 70, 24}});
  // The tool row shows only when a tool is named.
  c.push_back({p::kTool, K::kButton, "TOOL1", {24, 562, 118, 24}, platform::ui::kHidden});
  c.push_back({p::kToolFile, K::kEdit, "", {150, 562, 330, 24}, platform::ui::kHidden});
  c.push_back({p::kToolBrowse, K::kButton, "Browse..", {488, 562, 70, 24}, platform::ui::kHidden});
  c.push_back({p::kToolNote, K::kStatic, "", {150, 590, 408, 20}, platform::ui::kHidden});

  c.push_back({p::kOk, K::kButton, "OK", {380, 622, 90, 28}});
  c.push_back({platform::ui::IDCANCEL, K::kButton, "Cancel", {480, 622, 90, 28}});
  return s;
}

// The tool name decides whether the tool row appears: OnInit keeps it hidden when the name is
// empty.
PreferencesDlg::PreferencesDlg(platform::ui::Dialog* parent, std::string toolName,
                               std::string toolNote)
    : Dialog(Preferences_Dialog_Spec(), parent),
      toolName_(std::move(toolName)),
      toolNote_(std::move(toolNote)) {}

// Fills the controls from the current settings. The enabling of the log controls comes last
// because it reads the log check box set further up.
void PreferencesDlg::OnInit() {
  SetCheck(p::kReportHistory, g_setup.ReportHistory != 0);
  SetCheck(p::kBeepOk, g_preferences.BeepOkEnable != 0);
  SetCheck(p::kSpeakerEnable, g_preferences.PCSpeaker != 0);
  SetCheck(p::kSoundEnable, g_preferences.SoundEnable != 0);
  SetCheck(p::kErrorOnce, g_preferences.DisplayErrorOnce != 0);
  SetCheck(p::kPowerCyclePrompt, g_preferences.PromptForPowerCycle != 0);
  SetCheck(p::kPageErasePrompt, g_preferences.PromptForFirstPageErase_coreM0only != 0);
  SetCheck(p::kLogEnable, g_preferences.LogFileEnable != 0);
  // Clamped before display, so the field starts with a delay within the range that TidyDelay
  // keeps.
  SetText(p::kPowerCycleDelay, std::to_string(std::clamp(g_preferences.PowerCycleDelay, 0, 65535)));
  SetText(p::kLogName, g_preferences.LogFileName);
  ShowFiles();
  const bool tool = !toolName_.empty();
  // The four tool controls are created hidden and are shown or hidden together.
  for (int id : {p::kTool, p::kToolFile, p::kToolBrowse, p::kToolNote}) Show(id, tool);
  SetText(p::kTool, tool ? toolName_ : std::string("TOOL1"));
  SetText(p::kToolNote, toolNote_);
  // One flag drives both radio buttons: nonzero means a file for each day, zero one for each
  // month.
  SetCheck(p::kLogDaily, g_preferences.NewLogFileEveryDay != 0);
  SetCheck(p::kLogMonthly, g_preferences.NewLogFileEveryDay == 0);
  EnableLogControls();
}

// Takes the names from g_preferences, so text typed into these fields but not yet accepted is
// replaced.
void PreferencesDlg::ShowFiles() {
  SetText(p::kErrorFile, g_preferences.Sound1FileName);
  SetText(p::kOkFile, g_preferences.Sound2FileName);
  SetText(p::kWarningFile, g_preferences.Sound3FileName);
  SetText(p::kPdfFile, g_preferences.PDF_ReaderFileName);
  SetText(p::kToolFile, g_preferences.TOOL1_filename);
}

// Looks at the check box, not at the setting, so the same code serves both the first display and a
// click.
void PreferencesDlg::EnableLogControls() {
  const bool on = IsChecked(p::kLogEnable);
  for (int id : {p::kLogName, p::kLogDaily, p::kLogMonthly}) Enable(id, on);
}

// Starts the file dialog from the text now in the field. The setting is passed by reference and
// changes as soon as a file is chosen, before OK.
void PreferencesDlg::Browse(int fieldId, std::string& setting, const char* filter) {
  platform::ui::FileDialogRequest request;
  request.title = "Browse";
  request.filter = filter;
  request.start = Text(fieldId);
  const std::optional<std::string> path = platform::ui::ModalDoor::FileDialog(request, this);
  // No path means the user chose no file; both the setting and the field keep what they had.
  if (!path) return;
  setting = *path;
  SetText(fieldId, *path);
}

// Plays the name now in the field, so a typed file can be heard before it is accepted.
void PreferencesDlg::PlayField(int fieldId) {
  platform::os::CurrentSoundPort().PlayFile(Text(fieldId));
}

// Replaces the typed text with the number it stands for within the limits, so the user sees the
// value that will be used: "70000" turns into "65535".
void PreferencesDlg::TidyDelay() {
  SetText(p::kPowerCycleDelay, std::to_string(DelayValue(Text(p::kPowerCycleDelay))));
}

// Copies the controls into the settings, then saves, then closes. The log switch and log period
// are not read here because their clicks have already stored them, and the save includes them.
void PreferencesDlg::Accept() {
  g_setup.ReportHistory = IsChecked(p::kReportHistory) ? 1 : 0;
  // The running program's copy of the switch is updated as well, so it matches the setup at once.
  g_reportHistoryEnabled = g_setup.ReportHistory;
  g_preferences.BeepOkEnable = IsChecked(p::kBeepOk) ? 1 : 0;
  g_preferences.PCSpeaker = IsChecked(p::kSpeakerEnable) ? 1 : 0;
  g_preferences.SoundEnable = IsChecked(p::kSoundEnable) ? 1 : 0;
  g_preferences.DisplayErrorOnce = IsChecked(p::kErrorOnce) ? 1 : 0;
  g_preferences.PromptForPowerCycle = IsChecked(p::kPowerCyclePrompt) ? 1 : 0;
  g_preferences.PromptForFirstPageErase_coreM0only = IsChecked(p::kPageErasePrompt) ? 1 : 0;
  // The typed name is cut to the length limit for log names; the file names that follow have a
  // limit of their own.
  g_preferences.LogFileName = Text(p::kLogName).substr(0, kLogFileNameMax);
  // A file name typed into its field counts as a browsed one.
  g_preferences.Sound1FileName = Text(p::kErrorFile).substr(0, kPreferenceTextMax);
  g_preferences.Sound2FileName = Text(p::kOkFile).substr(0, kPreferenceTextMax);
  g_preferences.Sound3FileName = Text(p::kWarningFile).substr(0, kPreferenceTextMax);
  g_preferences.PDF_ReaderFileName = Text(p::kPdfFile).substr(0, kPreferenceTextMax);
  // Keeps the low 16 bits. Text already tidied when the field lost focus is within 0 to 65535, and
  // the mask leaves it as it is.
  g_preferences.PowerCycleDelay = Text_To_Int_Packed(Text(p::kPowerCycleDelay).c_str()) & 0xFFFF;
  // The next log entry reads its number from the (perhaps other) file.
  g_logEntryNumber = 0;
  // Has to follow all the assignments above, or the saved preferences would miss them.
  Preferences_Save();
  EndDialog(platform::ui::IDOK);
}

// Handles the delay field first, because it reacts to losing focus and not to clicks. Everything
// else responds only to clicks; text typed into the other fields waits for Accept.
void PreferencesDlg::OnCommand(int id, Notify code) {
  if (id == p::kPowerCycleDelay) {
    // Tidying waits until the user leaves the field, since rewriting it at each keystroke would
    // disturb the typing.
    if (code == Notify::kKillFocus) TidyDelay();
    return;
  }
  if (code != Notify::kClicked) return;
  switch (id) {
    case p::kOk:
      Accept();
      return;
    case p::kReportHistory:
    case p::kBeepOk:
      ShowFiles();
      return;
    case p::kLogEnable:
      // Stored at once, then the name field and the two period buttons are opened or closed to
      // match.
      g_preferences.LogFileEnable = IsChecked(p::kLogEnable) ? 1 : 0;
      EnableLogControls();
      return;
    case p::kLogDaily:
      g_preferences.NewLogFileEveryDay = 1;
      return;
    case p::kLogMonthly:
      g_preferences.NewLogFileEveryDay = 0;
      return;
    case p::kErrorBrowse:
      // The field id and the setting must name the same sound, as Browse writes the chosen path to
      // both.
      Browse(p::kErrorFile, g_preferences.Sound1FileName, kSoundFilter);
      return;
    case p::kOkBrowse:
      Browse(p::kOkFile, g_preferences.Sound2FileName, kSoundFilter);
      return;
    case p::kWarningBrowse:
      Browse(p::kWarningFile, g_preferences.Sound3FileName, kSoundFilter);
      return;
    case p::kPdfBrowse:
      Browse(p::kPdfFile, g_preferences.PDF_ReaderFileName, kProgramFilter);
      return;
    case p::kToolBrowse:
      Browse(p::kToolFile, g_preferences.TOOL1_filename, kProgramFilter);
      return;
    case p::kErrorPlay:
      PlayField(p::kErrorFile);
      return;
    case p::kOkPlay:
      PlayField(p::kOkFile);
      return;
    case p::kWarningPlay:
      PlayField(p::kWarningFile);
      return;
    default:
      return;
  }
}

// Runs the dialog modally with the main window as owner, or with none while no main dialog is
// recorded.
void Preferences_Dialog() {
  platform::ui::Dialog* owner = g_app.mainDialog != nullptr ? &g_app.mainDialog->Window() : nullptr;
  PreferencesDlg dialog(owner);
  platform::ui::ModalDoor::Run(dialog);
}

}  // namespace programmer
