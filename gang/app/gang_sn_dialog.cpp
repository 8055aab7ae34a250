/*
 * Lets the user settle, for each target, which serial number and IEEE address it gets: its own,
 * the new one or an edited one. OnInit loads the three columns from g_gangSerial and g_gangDebug,
 * clicks change the per-target states there and Redraw shows them, and Apply copies the chosen
 * columns back as the values to write. Gang_Open_Sn_Editor runs the dialog on the GUI thread and
 * reports the outcome through editCancelled, which stays 1 unless Apply took the values.
 */
#include "gang/app/gang_sn_dialog.h"

#include <string>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/setup/setup_keys.h"
#include "engine/util/timing.h"
#include "gang/app/gang_serial.h"
#include "gang/engine/debug_gang.h"
#include "platform/ui/backend.h"
#include "platform/ui/modal_door.h"
#include "programmer/edition/app_state.h"
#include "programmer/show/result_sound.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/serial/serial_number.h"

namespace gang {

namespace {

namespace ids = sn_editor_ids;
using platform::ui::ControlKind;
using platform::ui::ControlSpec;
using platform::ui::Notify;

// The numbers count up from 3501 to 3512, and the two row label ranges use 3540..3545 and
// 3550..3555, so new entries must stay below 3540.
enum : int {
  kFrameSn = 3501,
  kFrameIeee,
  kLabelAllTargets,
  kLabelAllNew,
  kLabelAllEdited,
  kHeadTargetSn,
  kHeadNewSn,
  kHeadEditedSn,
  kHeadTargetIeee,
  kHeadNewIeee,
  kHeadEditedIeee,
  kLabelModel,
  kRowLabelSn = 3540,    // + t
  kRowLabelIeee = 3550,  // + t
};

// Column x of the three choice buttons; each field follows its button.
constexpr int kColumnX[3] = {60, 330, 600};
// A field starts 26 to the right of its button, so the first column's field spans 86..322 and ends
// before the next button at 330. The third ends at 862, just short of the verdict at 872.
constexpr int kFieldWidth = 236;
constexpr int kVerdictX = 872;
constexpr int kRowStep = 30;

// The result may be null, and the editor then gets no parent.
platform::ui::Dialog* MainWindow() {
  return programmer::g_app.mainDialog != nullptr ? &programmer::g_app.mainDialog->Window()
                                                 : nullptr;
}

// Both tables are read as column first, then target: (*buttons[k])[t] is the choice button of
// column k for target t. Redraw, Apply and OnCommand rely on the column order matching ColumnOf.
struct Group {
  const std::array<int, 6>* buttons[3];
  const std::array<int, 6>* fields[3];
};
constexpr Group kSnGroup = {{&ids::kTargetSnButton, &ids::kNewSnButton, &ids::kEditedSnButton},
                            {&ids::kTargetSn, &ids::kNewSn, &ids::kEditedSn}};
constexpr Group kIeeeGroup = {
    {&ids::kTargetIeeeButton, &ids::kNewIeeeButton, &ids::kEditedIeeeButton},
    {&ids::kTargetIeee, &ids::kNewIeee, &ids::kEditedIeee}};

// Which column (0 target's, 1 new, 2 edited) a state chooses.
int ColumnOf(uint8_t state) {
  // A state other than target's or edited falls to the new column, so the result is a valid column
  // index for whatever the byte holds.
  return state == kFromTarget ? 0 : state == kFromEdit ? 2 : 1;
}

}  // namespace

// Works out the layout from the top down, each block placed from the height of the one above. It
// is static because the constructor needs the result before the base dialog exists.
platform::ui::DialogSpec GangSnEditDlg::Spec() {
  using K = ControlKind;
  namespace ui = platform::ui;
  std::vector<ControlSpec> c;
  auto add = [&](int id, K kind, const char* caption, int x, int y, int w, int h,
                 uint32_t style = 0) {
    c.push_back({id, kind, caption, {x, y, w, h}, style});
  };
  // The "V" buttons choose a column for every target of both groups.
  const char* allCaptions[3] = {"All Target's....", "All New....", "All Edited...."};
  const int allLabels[3] = {kLabelAllTargets, kLabelAllNew, kLabelAllEdited};
  const int allButtons[3] = {ids::kAllTargets, ids::kAllNew, ids::kAllEdited};
  for (int k = 0; k < 3; ++k) {
    add(allLabels[k], K::kStatic, allCaptions[k], kColumnX[k], 10, 180, 20);
    add(allButtons[k], K::kButton, "V", kColumnX[k], 32, 40, 26);
  }
  // A group: its column heads, then six rows; the serial group keeps a
  // row for the model text below them.
  auto group = [&](const Group& g, int frame, const char* title, int top, int height,
                   const int heads[3], const char* const headCaptions[3], int rowLabel,
                   const std::array<int, 6>& verdicts) {
    add(frame, K::kGroupBox, title, 10, top, 940, height);
    for (int k = 0; k < 3; ++k)
      add(heads[k], K::kStatic, headCaptions[k], kColumnX[k] + 26, top + 20, kFieldWidth, 20);
    for (int t = 0; t < 6; ++t) {
      // Rows start 44 below the group's top to leave room for the heads. In the serial group,
      // target 6 sits at 66 + 44 + 5 * 30 = 260.
      const int y = top + 44 + t * kRowStep;
      const std::string label = "#" + std::to_string(t + 1);
      c.push_back({rowLabel + t, K::kStatic, label, {20, y + 3, 34, 20}});
      // The row's three choice buttons form one group.
      for (int k = 0; k < 3; ++k)
        add((*g.buttons[k])[t], K::kRadio, "", kColumnX[k], y + 1, 22, 22, k == 0 ? ui::kGroup : 0);
      // The fields come after all three buttons, which keeps the buttons next to one another in
      // the control list. Typing is possible in the edited column alone.
      for (int k = 0; k < 3; ++k) {
        add((*g.fields[k])[t], K::kEdit, "", kColumnX[k] + 26, y, kFieldWidth, 24,
            k == 2 ? 0 : ui::kReadOnly);
      }
      add(verdicts[t], K::kStatic, "", kVerdictX, y + 3, 64, 20);
    }
  };
  // 44 + 6 * 30 = 224, used for both groups.
  constexpr int kRowsEnd = 44 + 6 * kRowStep;  // below the last row, from the group's top
  constexpr int kSnTop = 66;
  constexpr int kSnHeight = kRowsEnd + 40;
  const int snHeads[3] = {kHeadTargetSn, kHeadNewSn, kHeadEditedSn};
  const char* const snCaptions[3] = {"Target's SN", "New SN", "Edited SN"};
  group(kSnGroup, kFrameSn, "Serial Number", kSnTop, kSnHeight, snHeads, snCaptions, kRowLabelSn,
        ids::kSnVerdict);
  // 66 + 224 + 4 = 294, inside the extra 40 that the serial group has below its rows.
  const int modelY = kSnTop + kRowsEnd + 4;
  add(kLabelModel, K::kStatic, "Model text:", 20, modelY + 3, 96, 20);
  // The width is 330 + 26 + 236 - 120 = 472, which makes the field end at 592, level with the
  // fields of the new column.
  add(ids::kModelText, K::kEdit, "", 120, modelY, kColumnX[1] + 26 + kFieldWidth - 120, 24);
  constexpr int kIeeeTop = kSnTop + kSnHeight + 12;
  constexpr int kIeeeHeight = kRowsEnd + 6;
  const int ieeeHeads[3] = {kHeadTargetIeee, kHeadNewIeee, kHeadEditedIeee};
  const char* const ieeeCaptions[3] = {"Target's IEEE addr.", "New IEEE addr.",
                                       "Edited IEEE addr."};
  group(kIeeeGroup, kFrameIeee, "IEEE Address", kIeeeTop, kIeeeHeight, ieeeHeads, ieeeCaptions,
        kRowLabelIeee, ids::kIeeeVerdict);
  // The IEEE group starts at 66 + 264 + 12 = 342 and is 230 high, so the buttons stand at 586 and
  // the dialog is 632 high.
  const int buttonsY = kIeeeTop + kIeeeHeight + 14;
  add(ids::kVerify, K::kButton, "VERIFY with Data Base", 10, buttonsY, 220, 34);
  add(ids::kOk, K::kButton, "OK", 660, buttonsY, 140, 34);
  add(ids::kCancel, K::kButton, "Cancel", 810, buttonsY, 140, 34);
  return {ids::kDialog, "IEEE Address & Serial Number Editor", 960, buttonsY + 46, c};
}

GangSnEditDlg::GangSnEditDlg(platform::ui::Dialog* parent) : Dialog(Spec(), parent) {}

void GangSnEditDlg::OnInit() {
  GangSerialState& s = g_gangSerial;
  // Closing the editor by any way other than a completed Apply thus counts as cancelled.
  s.editCancelled = 1;
  for (int t = 0; t < kGangTargets; ++t) {
    SetText(ids::kTargetSn[t], s.labelText[t]);
    SetText(ids::kNewSn[t], s.nextText[t]);
    SetText(ids::kEditedSn[t], s.snText[t]);
    SetText(ids::kTargetIeee[t], programmer::Hex64_To_Text(true, g_gangDebug.ieeeRead[t]));
    SetText(ids::kNewIeee[t], programmer::Hex64_To_Text(true, s.nextIeee[t]));
    SetText(ids::kEditedIeee[t], programmer::Hex64_To_Text(true, s.ieeeWrite[t]));
    // A disabled target's row takes no choice.
    const bool on = Gang_Enabled(t);
    for (const Group* g : {&kSnGroup, &kIeeeGroup}) {
      for (int k = 0; k < 3; ++k) {
        Enable((*g->buttons[k])[t], on);
        Enable((*g->fields[k])[t], on);
      }
    }
  }
  SetText(ids::kModelText, programmer::Model_Text());
  Redraw();
  // The used list is looked up when asked for ("VERIFY with Data Base").
}

// Makes the radio buttons follow the stored states, so code that changes a state calls this
// afterwards instead of setting checks itself.
void GangSnEditDlg::Redraw() {
  const GangSerialState& s = g_gangSerial;
  for (int t = 0; t < kGangTargets; ++t) {
    const bool on = Gang_Enabled(t);
    // -1 matches no column and clears the row's three buttons. That happens for a disabled target
    // and for a group without a conflict.
    const int sn = on && s.snConflict != 0 ? ColumnOf(s.snState[t]) : -1;
    const int ieee = on && s.ieeeConflict != 0 ? ColumnOf(s.ieeeState[t]) : -1;
    for (int k = 0; k < 3; ++k) {
      SetCheck((*kSnGroup.buttons[k])[t], k == sn);
      SetCheck((*kIeeeGroup.buttons[k])[t], k == ieee);
    }
  }
}

// Looks up the edited column, whichever column is chosen at the moment. Disabled targets are
// skipped and their verdict texts stay as they were.
void GangSnEditDlg::Verify() {
  const GangSerialState& s = g_gangSerial;
  if (s.snConflict == 0 && s.ieeeConflict == 0) return;
  bool used = false;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Gang_Enabled(t)) continue;
    const bool snUsed = programmer::Used_List_Has_Sn(Text(ids::kEditedSn[t]));
    const bool ieeeUsed = programmer::Used_List_Has_Ieee(
        programmer::Ieee_Addr_From_Text(true, Text(ids::kEditedIeee[t])));
    SetText(ids::kSnVerdict[t], snUsed ? "used" : "OK");
    SetText(ids::kIeeeVerdict[t], ieeeUsed ? "used" : "OK");
    used = used || snUsed || ieeeUsed;
  }
  // Played once after the loop, however many values were found in the list.
  if (used) programmer::Play_Result_Sound(programmer::kSoundWarning);
}

// Takes the values of both groups as soon as either one has a conflict. Without any conflict the
// dialog just closes, nothing is copied and editCancelled keeps the 1 from OnInit.
void GangSnEditDlg::Apply() {
  GangSerialState& s = g_gangSerial;
  if (s.snConflict == 0 && s.ieeeConflict == 0) {
    EndDialog(platform::ui::IDOK);
    return;
  }
  // The flags of a choice: 4 the target's own kept; else the location's
  // old data no longer counts, and 2 edited or 1 new.
  auto flagsOf = [](uint8_t state, uint8_t flags) -> uint8_t {
    // Keeping the target's own value replaces the flags with 4. Otherwise bit 8 is cleared and the
    // other bits stay: flags of 8 become 2 for edited and 1 for new.
    if (state == kFromTarget) return 4;
    return static_cast<uint8_t>((flags & ~8) | (state == kFromEdit ? 2 : 1));
  };
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Gang_Enabled(t)) {
      // Zero flags mark a target with no choice made; its text and address keep their former
      // values.
      s.snFlags[t] = 0;
      s.ieeeFlags[t] = 0;
      continue;
    }
    const int sn = ColumnOf(s.snState[t]);
    // The text comes from the control and not from the stored arrays, so what the user typed in
    // the edited column counts. It is cut to 256 characters.
    s.snText[t] = Text((*kSnGroup.fields[sn])[t]).substr(0, 256);
    s.snFlags[t] = flagsOf(s.snState[t], s.snFlags[t]);
    const int ieee = ColumnOf(s.ieeeState[t]);
    s.ieeeWrite[t] = programmer::Ieee_Addr_From_Text(true, Text((*kIeeeGroup.fields[ieee])[t]));
    s.ieeeFlags[t] = flagsOf(s.ieeeState[t], s.ieeeFlags[t]);
  }
  // There is one model text for all targets, so its bytes are converted once, outside the loop.
  programmer::Model_Text_To_Bytes(g_setup.ModelDataType == 1, g_setup.ModelTextSize,
                                  Text(ids::kModelText), g_code.modelBytes);
  // Cleared last, when every enabled target has its values.
  s.editCancelled = 0;
  EndDialog(platform::ui::IDOK);
}

void GangSnEditDlg::OnCommand(int id, Notify code) {
  if (code != Notify::kClicked) return;
  GangSerialState& s = g_gangSerial;
  // Disabled targets get the state too, but Redraw leaves their buttons clear.
  auto setAll = [&](uint8_t state) {
    s.snState.fill(state);
    s.ieeeState.fill(state);
    Redraw();
  };
  switch (id) {
    case ids::kAllTargets:
      return setAll(kFromTarget);
    case ids::kAllNew:
      return setAll(kFromProgram);
    case ids::kAllEdited:
      return setAll(kFromEdit);
    case ids::kVerify:
      return Verify();
    case ids::kOk:
      return Apply();
    case ids::kCancel:
      s.editCancelled = 1;
      return EndDialog(platform::ui::IDCANCEL);
    default:
      break;
  }
  const uint8_t states[3] = {kFromTarget, kFromProgram, kFromEdit};
  // Reached by ids the switch does not handle. An id that is no choice button changes no state,
  // and the redraw then shows the same picture again.
  for (int t = 0; t < kGangTargets; ++t) {
    for (int k = 0; k < 3; ++k) {
      if (id == (*kSnGroup.buttons[k])[t]) s.snState[t] = states[k];
      if (id == (*kIeeeGroup.buttons[k])[t]) s.ieeeState[t] = states[k];
    }
  }
  // Needed even when a state was stored: in a group without a conflict it clears the button the
  // user just clicked.
  Redraw();
}

// Returns 0 when the user's choices were taken and 1 when the editor was cancelled or the wait was
// stopped.
int32_t Gang_Open_Sn_Editor() {
  g_gangSerial.editCancelled = 1;
  const double start = Clock_Ms();
  // The dialog is constructed inside the function object, so it is created on the thread that also
  // runs it.
  auto run = [] {
    GangSnEditDlg dialog(MainWindow());
    platform::ui::ModalDoor::Run(dialog);
  };
  platform::ui::Backend& backend = platform::ui::CurrentBackend();
  // On the GUI thread the editor runs directly; a run on another thread hands it over and waits
  // for it to close.
  if (backend.OnGuiThread()) {
    run();
  } else if (!backend.Caller().Call(run)) {
    return 1;  // a stop ended the wait
  }
  // The time the editor stays open is not run time.
  const double open = Clock_Ms() - start;
  // Adding to pausedMs lets the run's time be corrected later. The early return above skips this.
  if (open > 0) programmer::g_app.pausedMs += static_cast<int64_t>(open);
  return g_gangSerial.editCancelled;
}

}  // namespace gang
