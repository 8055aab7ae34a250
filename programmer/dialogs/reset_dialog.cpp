/*
 * Lets the user edit the target's reset settings on copies of g_setup fields. OnInit loads the
 * copies and UpdateControls draws every control from them. OnCommand changes a copy on each edit
 * or click, redrawing after a click but not while the user types. The OK button is the one place
 * that writes the copies back, so leaving by another way keeps g_setup as it was.
 */
#include "programmer/dialogs/reset_dialog.h"

#include <cstdio>
#include <string>
#include <utility>

#include "engine/setup/setup_keys.h"
#include "platform/ui/modal_door.h"
#include "programmer/dialogs/dialog_common.h"

namespace programmer {

namespace ui = platform::ui;
using ui::ControlKind;

namespace {

// Values count up from 3601 to 3614 for kGroupLines. A name inserted in the middle renumbers those
// after it.
enum LabelId : int {
  kGroupPulse = 3601,
  kGroupCustom,
  kLabelPulse,
  kLabelPulseUnit,
  kLabelIdle,
  kLabelIdleUnit,
  kGroupFinal,
  kLabelVccOff,
  kLabelVccOffUnit,
  kGroupRun,
  kLabelRunUnit,
  kLabelRunNote,
  kGroupResetLevel,
  kGroupLines,
};

constexpr size_t kNumberChars = 8;

// Pads to four characters with spaces: 10 becomes "  10" and 5000 stays "5000". The padded text is
// what Edit_Number later gets back from the field.
std::string NumberText(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%4.1i", static_cast<int>(value));
  return text;
}

}  // namespace

ui::DialogSpec Reset_Options_Dialog_Spec() {
  using D = ResetOptionDlg;
  ui::DialogSpec spec;
  spec.id = D::kDialogId;
  spec.caption = "Target's Reset Options";
  spec.width = 780;
  spec.height = 522;
  // The left column spans x 12 to 342 and the right one 352 to 768; the full-width boxes also end
  // at 768 (12 + 756).
  auto& c = spec.controls;
  // Left column: the reset pulse and its custom times.
  c.push_back({kGroupPulse, ControlKind::kGroupBox, "Reset mode selection", {12, 10, 330, 170}});
  // kGroup marks the first radio button of each set. A button added to a set has to follow its
  // first one here, before the next kGroup.
  c.push_back({D::kPulse10,
               ControlKind::kRadio,
               "  10 ms RESET pulse  [ Recommended ]",
               {26, 34, 306, 24},
               ui::kGroup});
  c.push_back({D::kPulse100, ControlKind::kRadio, "100 ms RESET pulse", {26, 62, 306, 24}});
  c.push_back({D::kPulse200, ControlKind::kRadio, "200 ms RESET pulse", {26, 90, 306, 24}});
  c.push_back({D::kPulse500, ControlKind::kRadio, "500 ms RESET pulse", {26, 118, 306, 24}});
  c.push_back({D::kPulseCustom, ControlKind::kRadio, "Custom RESET pulse", {26, 146, 306, 24}});
  c.push_back({kGroupCustom, ControlKind::kGroupBox, "Custom RESET pulse", {12, 190, 330, 96}});
  c.push_back({kLabelPulse, ControlKind::kStatic, "Reset pulse", {26, 219, 100, 20}});
  // The edits start empty; UpdateControls fills them when the dialog opens.
  c.push_back({D::kPulseTime, ControlKind::kEdit, "", {130, 216, 80, 24}});
  c.push_back({kLabelPulseUnit, ControlKind::kStatic, "ms (1..1000)", {218, 219, 116, 20}});
  c.push_back({kLabelIdle, ControlKind::kStatic, "Idle time", {26, 251, 100, 20}});
  c.push_back({D::kIdleTime, ControlKind::kEdit, "", {130, 248, 80, 24}});
  c.push_back({kLabelIdleUnit, ControlKind::kStatic, "ms (1..2000)", {218, 251, 116, 20}});
  c.push_back({kGroupResetLevel,
               ControlKind::kGroupBox,
               "RESET level option (USB-YQD 6.0 and up only)",
               {12, 296, 756, 84}});
  c.push_back({D::kReleasedHigh,
               ControlKind::kRadio,
               "Reset Active -> LOW level,  Reset released -> HIGH level",
               {26, 320, 670, 24},
               ui::kGroup});
  c.push_back({D::kReleasedTristate,
               ControlKind::kRadio,
               "Reset Active -> LOW level,  Reset released -> Tri-state",
               {26, 348, 670, 24}});
  // Right column: the final action with its times, the debug lines.
  c.push_back(
      {kGroupFinal, ControlKind::kGroupBox, "Final Target Device action", {352, 10, 416, 170}});
  c.push_back({D::kKeepReset,
               ControlKind::kRadio,
               "Keep RESET line active - on low level   (default)",
               {366, 34, 396, 24},
               ui::kGroup});
  c.push_back({D::kHardwareReset,
               ControlKind::kRadio,
               "Hardware Reset (RST line) and start the application program",
               {366, 66, 396, 24}});
  c.push_back({D::kVccCycle,
               ControlKind::kRadio,
               "OFF/ON Vcc and start the application program.",
               {366, 98, 396, 24}});
  c.push_back({kLabelVccOff, ControlKind::kStatic, "Vcc OFF time:", {384, 145, 110, 20}});
  c.push_back({D::kVccOffTime, ControlKind::kEdit, "", {496, 142, 80, 24}});
  c.push_back({kLabelVccOffUnit, ControlKind::kStatic, "ms (50..5000)", {584, 145, 118, 20}});
  c.push_back({kGroupRun, ControlKind::kGroupBox, "Program RUN time", {352, 190, 416, 96}});
  c.push_back({D::kRunTime, ControlKind::kEdit, "", {366, 216, 80, 24}});
  c.push_back({kLabelRunUnit, ControlKind::kStatic, "s (0..120)", {454, 219, 120, 20}});
  c.push_back({kLabelRunNote,
               ControlKind::kStatic,
               "Enter 0 second for unlimited time.",
               {366, 250, 330, 20}});
  c.push_back(
      {kGroupLines, ControlKind::kGroupBox, "Debug lines state when finished", {12, 390, 756, 70}});
  c.push_back(
      {D::kLinesTristated, ControlKind::kRadio, "Tri-stated", {26, 420, 200, 24}, ui::kGroup});
  c.push_back({D::kLinesHigh, ControlKind::kRadio, "High", {246, 420, 200, 24}});
  c.push_back({D::kLinesLow, ControlKind::kRadio, "Low", {466, 420, 200, 24}});
  // OK carries its own id, so it arrives in OnCommand as a click, where the values are stored
  // before the dialog ends with ui::IDOK.
  c.push_back({D::kOk, ControlKind::kButton, "OK", {560, 480, 96, 30}});
  c.push_back({ui::IDCANCEL, ControlKind::kButton, "Cancel", {672, 480, 96, 30}});
  return spec;
}

ResetOptionDlg::ResetOptionDlg(ui::Dialog* parent) : Dialog(Reset_Options_Dialog_Spec(), parent) {}

// Accepts another layout. The handlers find controls by the ids of this class, so the given spec
// has to use the same ids.
ResetOptionDlg::ResetOptionDlg(ui::DialogSpec spec, ui::Dialog* parent)
    : Dialog(std::move(spec), parent) {}

// Values are taken as stored, without clamping; the limits apply to what is typed.
void ResetOptionDlg::OnInit() {
  pulseChoice_ = g_setup.ResetTimeIndex;
  pulseMs_ = g_setup.ResetPulseTime;
  idleMs_ = g_setup.ResetIdleTime;
  finalAction_ = g_setup.ApplicationStartEnable;
  vccOffMs_ = g_setup.VccAsResetOffTime;
  runSeconds_ = g_setup.ApplProgramRunTime;
  resetLine_ = g_setup.Reset3stEn;
  debugLines_ = g_setup.ReleaseIOstate;
  UpdateControls();
}

// Redraws everything from the copies, so a click handler needs to change only its own copy. Checks
// and enabling are first cleared and then set for the current choice.
void ResetOptionDlg::UpdateControls() {
  for (int id : {kPulse10, kPulse100, kPulse200, kPulse500, kPulseCustom}) SetCheck(id, false);
  // Only the lowest bit decides: 3 shows as Tri-state, 2 as HIGH. The copy keeps its other bits
  // until one of the two buttons is clicked.
  SetCheck(kReleasedTristate, (resetLine_ & 1) != 0);
  SetCheck(kReleasedHigh, (resetLine_ & 1) == 0);
  // Values other than 1 and 2 show as Tri-stated, but the copy is left as it was.
  SetCheck(kLinesTristated, debugLines_ != 1 && debugLines_ != 2);
  SetCheck(kLinesHigh, debugLines_ == 1);
  SetCheck(kLinesLow, debugLines_ == 2);

  // The edits show the copies; their change handlers see the same values.
  const int32_t pulse = pulseMs_, idle = idleMs_, vccOff = vccOffMs_, run = runSeconds_;
  SetText(kPulseTime, NumberText(pulse));
  SetText(kIdleTime, NumberText(idle));
  SetText(kVccOffTime, NumberText(vccOff));
  SetText(kRunTime, NumberText(run));
  // SetText can raise a change notice, and the handler stores a clamped value. A stored Vcc OFF
  // time of 20 would become 50 just by being shown; writing the saved numbers back prevents that.
  pulseMs_ = pulse;
  idleMs_ = idle;
  vccOffMs_ = vccOff;
  runSeconds_ = run;

  Enable(kPulseTime, false);
  Enable(kIdleTime, false);
  static constexpr int kPulseButtons[] = {kPulse10, kPulse100, kPulse200, kPulse500};
  // The range test also guards the array index. Position equals stored code: 2 picks kPulse200.
  // Code 4 is the custom pulse, the one choice that opens its two time fields.
  if (pulseChoice_ >= 0 && pulseChoice_ <= 3) {
    SetCheck(kPulseButtons[pulseChoice_], true);
  } else if (pulseChoice_ == 4) {
    SetCheck(kPulseCustom, true);
    Enable(kPulseTime, true);
    Enable(kIdleTime, true);
  } else {
    // Here the copy itself is corrected, so an unknown code is stored as 0 after OK.
    pulseChoice_ = 0;
    SetCheck(kPulse10, true);
  }

  for (int id : {kKeepReset, kHardwareReset, kVccCycle}) SetCheck(id, false);
  Enable(kVccOffTime, false);
  Enable(kRunTime, false);
  // The run time applies to both actions that start the program, the Vcc OFF time to the power
  // cycle alone. Other codes show as Keep RESET without changing the copy.
  if (finalAction_ == 1) {
    SetCheck(kHardwareReset, true);
    Enable(kRunTime, true);
  } else if (finalAction_ == 2) {
    SetCheck(kVccCycle, true);
    Enable(kVccOffTime, true);
    Enable(kRunTime, true);
  } else {
    SetCheck(kKeepReset, true);
  }
}

void ResetOptionDlg::OnCommand(int id, ui::Notify code) {
  if (code == ui::Notify::kChanged) {
    // Clamps the copy and leaves the text alone; the field shows the clamped number after the next
    // click. Redrawing at once would spoil typing: the "1" of "100" in Vcc OFF time would turn
    // into "50".
    const int32_t value = Edit_Number(Text(id), kNumberChars);
    switch (id) {
      case kPulseTime:
        pulseMs_ = Clamp_Int(value, 1, 2000);
        return;
      case kIdleTime:
        idleMs_ = Clamp_Int(value, 1, 2000);
        return;
      case kVccOffTime:
        vccOffMs_ = Clamp_Int(value, 50, 5000);
        return;
      case kRunTime:
        // Zero is allowed here, unlike in the other times: the dialog's note gives it as
        // unlimited.
        runSeconds_ = Clamp_Int(value, 0, 120);
        return;
      default:
        return;
    }
  }
  if (code != ui::Notify::kClicked) return;
  switch (id) {
    case kPulse10:
    case kPulse100:
    case kPulse200:
    case kPulse500:
    case kPulseCustom:
      // These codes must match the order of kPulseButtons in UpdateControls, with 4 for custom.
      pulseChoice_ = id == kPulse10    ? 0
                     : id == kPulse100 ? 1
                     : id == kPulse200 ? 2
                     : id == kPulse500 ? 3
                                       : 4;
      break;
    case kKeepReset:
    case kHardwareReset:
    case kVccCycle:
      // The same codes that UpdateControls tests: 0 keep reset, 1 hardware reset, 2 Vcc cycle.
      finalAction_ = id == kKeepReset ? 0 : id == kHardwareReset ? 1 : 2;
      break;
    case kReleasedHigh:
    case kReleasedTristate:
      resetLine_ = id == kReleasedTristate ? 1 : 0;
      break;
    case kLinesTristated:
    case kLinesHigh:
    case kLinesLow:
      debugLines_ = id == kLinesTristated ? 0 : id == kLinesHigh ? 1 : 2;
      break;
    case kOk:
      // Stores fields that are greyed out too, so custom times survive while a fixed pulse is
      // chosen. Returns directly, since a closed dialog needs no redraw.
      g_setup.ResetTimeIndex = pulseChoice_;
      g_setup.ApplicationStartEnable = finalAction_;
      g_setup.ResetPulseTime = pulseMs_;
      g_setup.ResetIdleTime = idleMs_;
      g_setup.VccAsResetOffTime = vccOffMs_;
      g_setup.ApplProgramRunTime = runSeconds_;
      g_setup.Reset3stEn = resetLine_;
      g_setup.ReleaseIOstate = debugLines_;
      EndDialog(ui::IDOK);
      return;
    default:
      return;
  }
  // Reached after a radio button click, because the choice may open or close time fields.
  UpdateControls();
}

// The result of Run is not needed: the OK handler has already written g_setup.
void Device_Reset_Dialog() {
  ResetOptionDlg dialog(Main_Window());
  ui::ModalDoor::Run(dialog);
}

}  // namespace programmer
