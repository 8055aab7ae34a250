// SnEditDlg: when a target already carries a serial number or IEEE address
// that conflicts with the new one, the operator chooses what to write.
// IeeeSnListView: the pending IEEE/SN list with its reading statistics.
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "engine/code/code_image.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/target_state.h"
#include "engine/util/files.h"
#include "engine/util/timing.h"
#include "platform/ui/backend.h"
#include "platform/ui/modal_door.h"
#include "programmer/dialogs/serial_dialogs.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/pending.h"
#include "programmer/edition/text_printf.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/serial/serial_number.h"
#include "programmer/show/result_sound.h"

namespace programmer {

namespace {

namespace ids = serial_ids;
using platform::ui::ControlKind;
using platform::ui::ControlSpec;
using platform::ui::Notify;

// Ids of frames and labels that are not addressed after creation. They run from 3401 to 3404 and
// have to stay apart from those in serial_ids.
enum : int {
  kFrameSn = 3401,
  kFrameIeee,
  kLabelTargetModel,
  kLabelWriteModel,
};

// Gives the parent for the dialogs below, or null when there is no main dialog, in which case they
// open without a parent.
platform::ui::Dialog* MainWindow() {
  return g_app.mainDialog != nullptr ? &g_app.mainDialog->Window() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- SnEditDlg

platform::ui::DialogSpec SnEditDlg::Spec() {
  using K = ControlKind;
  namespace ui = platform::ui;
  std::vector<ControlSpec> c;
  auto add = [&](int id, K kind, const char* caption, int x, int y, int w, int h,
                 uint32_t style = 0) {
    c.push_back({id, kind, caption, {x, y, w, h}, style});
  };
  // The target and new values are read-only so that they can be compared and copied; the edited
  // fields are the two that accept typing. Apply later reads its choice back from these controls.
  add(kFrameSn, K::kGroupBox, "Serial Number", 10, 6, 660, 176);
  add(ids::kSnTargetRadio, K::kRadio, "Target's SN", 24, 30, 170, 22, ui::kGroup);
  add(ids::kTargetSn, K::kEdit, "", 200, 28, 340, 24, ui::kReadOnly);
  add(ids::kSnNewRadio, K::kRadio, "New SN", 24, 60, 170, 22);
  add(ids::kNewSn, K::kEdit, "", 200, 58, 340, 24, ui::kReadOnly);
  add(ids::kSnEditedRadio, K::kRadio, "Edited SN", 24, 90, 170, 22);
  add(ids::kEditedSn, K::kEdit, "", 200, 88, 340, 24);
  add(ids::kSnVerdict, K::kStatic, "", 550, 92, 110, 20);
  add(kLabelTargetModel, K::kStatic, "Target's Model:", 24, 124, 170, 20);
  add(ids::kTargetModel, K::kEdit, "", 200, 120, 340, 24, ui::kReadOnly);
  add(kLabelWriteModel, K::kStatic, "Model to write:", 24, 152, 170, 20);
  add(ids::kWriteModel, K::kEdit, "", 200, 148, 340, 24, ui::kReadOnly);
  add(kFrameIeee, K::kGroupBox, "IEEE Address", 10, 190, 660, 120);
  add(ids::kIeeeTargetRadio, K::kRadio, "Target's IEEE addr.", 24, 214, 170, 22, ui::kGroup);
  add(ids::kTargetIeee, K::kEdit, "", 200, 212, 340, 24, ui::kReadOnly);
  add(ids::kIeeeNewRadio, K::kRadio, "New IEEE addr.", 24, 244, 170, 22);
  add(ids::kNewIeee, K::kEdit, "", 200, 242, 340, 24, ui::kReadOnly);
  add(ids::kIeeeEditedRadio, K::kRadio, "Edited IEEE addr.", 24, 274, 170, 22);
  add(ids::kWriteIeee, K::kEdit, "", 200, 272, 340, 24);
  add(ids::kIeeeVerdict, K::kStatic, "", 550, 276, 110, 20);
  add(ids::kVerify, K::kButton, "VERIFY with Data Base", 10, 324, 220, 34);
  add(ids::kEditOk, K::kButton, "OK", 380, 324, 140, 34);
  add(ids::kEditCancel, K::kButton, "Cancel", 530, 324, 140, 34);
  return {231, "IEEE Address & Serial Number Editor", 680, 370, c};
}

// Keeps a reference to the numbering state, so that object has to outlive the dialog. Radio clicks
// change it at once, while the chosen text, address and status are written by Apply.
SnEditDlg::SnEditDlg(platform::ui::Dialog* parent, SerialNumbering& serial)
    : Dialog(Spec(), parent), serial_(serial) {}

void SnEditDlg::OnInit() {
  // Cancelled is the starting assumption. Apply clears it when a choice is accepted, so closing
  // the window in some other way counts as a cancel.
  serial_.editCancelled = 1;
  SetText(ids::kTargetIeee, Hex64_To_Text(true, g_targetIeeeAddress));
  SetText(ids::kNewIeee, Hex64_To_Text(true, serial_.nextIeee));
  SetText(ids::kWriteIeee, Hex64_To_Text(true, serial_.editIeee));
  const bool hex = g_setup.ModelDataType == 1;
  SetText(ids::kTargetModel,
          Model_Bytes_To_Text(hex, g_setup.ModelTextSize, serial_.modelReadBytes));
  SetText(ids::kWriteModel, Model_Bytes_To_Text(hex, g_setup.ModelTextSize, g_code.modelBytes));
  SetText(ids::kTargetSn, serial_.readText);
  SetText(ids::kNewSn, serial_.FormatText());
  SetText(ids::kEditedSn, serial_.editText);
  // Sources are 1 for the target's value, 2 for the new one and 3 for the edited one. Anything but
  // 1 or 3 selects the new value, just as Apply does.
  SetCheck(serial_.snSource == 1   ? ids::kSnTargetRadio
           : serial_.snSource == 3 ? ids::kSnEditedRadio
                                   : ids::kSnNewRadio,
           true);
  SetCheck(serial_.ieeeSource == 1   ? ids::kIeeeTargetRadio
           : serial_.ieeeSource == 3 ? ids::kIeeeEditedRadio
                                     : ids::kIeeeNewRadio,
           true);
  // Comes last because Verify reads the edited fields, which have to be filled first.
  Verify();
}

// Looks up both edited values in the used list, whichever radio buttons are selected, and writes
// the verdicts beside them. It is advice to the operator: Apply does not ask for the result, so a
// used number can still be accepted.
void SnEditDlg::Verify() {
  if (serial_.snConflict == 0 && serial_.ieeeConflict == 0) return;
  const bool snUsed = Used_List_Has_Sn(Text(ids::kEditedSn));
  const bool ieeeUsed = Used_List_Has_Ieee(Ieee_Addr_From_Text(true, Text(ids::kWriteIeee)));
  SetText(ids::kSnVerdict, snUsed ? "used" : "OK");
  SetText(ids::kIeeeVerdict, ieeeUsed ? "used" : "OK");
  if (snUsed || ieeeUsed) Play_Result_Sound(4);
}

// Turns the two source choices into the text, address and status that the caller will use, then
// clears editCancelled and closes.
void SnEditDlg::Apply() {
  // With no conflict there is nothing to settle: the dialog closes, the texts and statuses stay as
  // they were, and editCancelled keeps the 1 from OnInit.
  if (serial_.snConflict == 0 && serial_.ieeeConflict == 0) {
    EndDialog(platform::ui::IDOK);
    return;
  }
  std::string sn;
  if (serial_.snSource == 1) {
    serial_.snStatus = 4;
    sn = Text(ids::kTargetSn);
  } else if (serial_.snSource == 3) {
    // The mark of a chip that held a number stays: the used list tells
    // "entered by hand" from "entered by hand over the chip's own".
    serial_.snStatus = (serial_.snStatus & 8) | 2;
    sn = Text(ids::kEditedSn);
  } else {
    // Here bit 8 replaces the 1 and is not added to it: 8 stays 8, and a status without that bit
    // becomes 1.
    serial_.snStatus = (serial_.snStatus & 8) != 0 ? 8 : 1;
    sn = Text(ids::kNewSn);
  }
  serial_.editText = sn.substr(0, 256);
  std::string ieee;
  if (serial_.ieeeSource == 1) {
    serial_.ieeeStatus = 4;
    ieee = Text(ids::kTargetIeee);
  } else if (serial_.ieeeSource == 3) {
    // Unlike the serial number, the address drops bit 8 before its new bit is set, so 8 becomes 2
    // here and 1 in the branch below.
    serial_.ieeeStatus = (serial_.ieeeStatus & ~8) | 2;
    ieee = Text(ids::kWriteIeee);
  } else {
    serial_.ieeeStatus = (serial_.ieeeStatus & ~8) | 1;
    ieee = Text(ids::kNewIeee);
  }
  // The chosen address goes from field text back to a number. The flag true matches the one given
  // to Hex64_To_Text in OnInit, so both directions use the same form.
  serial_.editIeee = Ieee_Addr_From_Text(true, ieee);
  // Cleared only after the texts and statuses are in place, since 0 tells the caller that they
  // hold an accepted choice.
  serial_.editCancelled = 0;
  EndDialog(platform::ui::IDOK);
}

void SnEditDlg::OnCommand(int id, Notify code) {
  // Typing needs no handling: the edited fields are read when Verify or Apply runs. Their verdicts
  // therefore stay as last shown until the operator presses the verify button.
  if (code != Notify::kClicked) return;
  switch (id) {
    case ids::kSnTargetRadio:
      serial_.snSource = 1;
      break;
    case ids::kSnNewRadio:
      serial_.snSource = 2;
      break;
    case ids::kSnEditedRadio:
      serial_.snSource = 3;
      break;
    case ids::kIeeeTargetRadio:
      serial_.ieeeSource = 1;
      break;
    case ids::kIeeeNewRadio:
      serial_.ieeeSource = 2;
      break;
    case ids::kIeeeEditedRadio:
      serial_.ieeeSource = 3;
      break;
    case ids::kVerify:
      Verify();
      break;
    case ids::kEditOk:
      Apply();
      break;
    case ids::kEditCancel:
      serial_.editCancelled = 1;
      EndDialog(platform::ui::IDCANCEL);
      break;
    default:
      break;
  }
}

// Opens the editor from whichever thread the caller is on and returns 0 when a choice was
// accepted, otherwise 1. The answer travels through editCancelled, because the dialog may run on
// another thread.
int32_t Open_Sn_Editor() {
  SerialNumbering& serial = Current_Serial();
  serial.editCancelled = 1;
  const double start = Clock_Ms();
  // The dialog is built inside the lambda so that it is created on the thread that shows it. The
  // lambda captures nothing, so it holds no reference to this function's locals if the wait ends
  // early.
  auto run = [] {
    SnEditDlg dialog(MainWindow());
    platform::ui::ModalDoor::Run(dialog);
  };
  platform::ui::Backend& backend = platform::ui::CurrentBackend();
  // On the GUI thread the dialog is run directly; a call from elsewhere is handed over to that
  // thread and waits for it.
  if (backend.OnGuiThread()) {
    run();
  } else if (!backend.Caller().Call(run)) {
    return 1;  // a stop ended the wait
  }
  // The time the editor stays open is not run time.
  const double open = Clock_Ms() - start;
  // Adds whole milliseconds, so 1500.7 counts as 1500. The test keeps a clock that has not moved
  // forward from reducing the paused time.
  if (open > 0) g_app.pausedMs += static_cast<int64_t>(open);
  return serial.editCancelled;
}

// ---------------------------------------------------------------- IeeeSnListView

void Pending_List_Texts(std::string* displayText, std::string* listText) {
  const PendingList& p = Serial_Records().pending;
  std::string display, list;
  if (p.accepted >= 1) {
    if (p.kind == 1) list = Printf("#SN_LIST\r\n#SN_SIZE %1.1i\r\n", g_setup.Custom_SN_size);
    if (p.kind == 2) list = "#IEEE_LIST\r\n";
    if (p.kind == 3) list = Printf("#IEEE_SN_LIST\r\n#SN_SIZE %1.1i\r\n", g_setup.Custom_SN_size);
    const char* ruler = ";==============================================================\r\n";
    // Copies the header now, before the entries are added to list, so the statistics stand between
    // the header and the numbered lines.
    display = list + ruler;
    // Found in the data base only: the size errors have their own lines.
    display += Printf("; %3.1i - Number of the IEEE/SN found in the data base\r\n",
                      p.rejected - p.ieeeSizeErrors - p.snSizeErrors);
    display += ";          (removed from the list)\r\n";
    display +=
        Printf("; %3.1i - Number of the IEEE addresses with incorrect size\r\n", p.ieeeSizeErrors);
    display += ";    (should be 16 char)(removed from the list)\r\n";
    display += Printf("; %3.1i - Number of the SN numbers with incorrect size\r\n", p.snSizeErrors);
    display += Printf(";          (current setup size - %1.1i char)(removed from the list)\r\n",
                      g_setup.Custom_SN_size);
    display += Printf("; %3.1i - Number of the IEEE/SN attached to the list\r\n;\r\n", p.accepted);
    display += ruler;
    int number = 0;
    for (const std::string& line : Pending_List_Lines()) {
      // The number is formatted on its own and the entry is joined on afterwards, so a percent
      // sign in an entry is not read as a format. Numbering starts at 001.
      display += Printf("%3.3i:\t", ++number) + line + "\r\n";
      list += line + "\r\n";
    }
  } else {
    list = "IEEE addresses / Serial numbers list is empty. \r\n";
  }
  if (displayText != nullptr) *displayText = display;
  if (listText != nullptr) *listText = list;
}

platform::ui::DialogSpec IeeeSnListView::Spec() {
  using K = ControlKind;
  namespace ui = platform::ui;
  std::vector<ControlSpec> c;
  c.push_back({ids::kListText,
               K::kEdit,
               "",
               {10, 10, 680, 440},
               ui::kMultiLine | ui::kReadOnly | ui::kVScroll});
  c.push_back({ids::kPasteToNotepad, K::kButton, "Paste to Notepad", {10, 462, 200, 34}});
  c.push_back({ids::kListExit, K::kButton, "Exit", {490, 462, 200, 34}});
  return {233, "Active IEEE addresses / Serial numbers list", 700, 508, c};
}

IeeeSnListView::IeeeSnListView(platform::ui::Dialog* parent) : Dialog(Spec(), parent) {}

// Takes a snapshot of the list. The screen form goes into the text field, and the bare form stays
// in listText_ for the Notepad button.
void IeeeSnListView::OnInit() {
  std::string display;
  Pending_List_Texts(&display, &listText_);
  const PendingList& p = Serial_Records().pending;
  // The sound draws attention to entries dropped for their size; entries dropped because they were
  // in the data base do not trigger it.
  if (p.accepted >= 1 && p.ieeeSizeErrors + p.snSizeErrors > 0) Play_Result_Sound(4);
  SetText(serial_ids::kListText, display);
}

void IeeeSnListView::OnCommand(int id, Notify code) {
  if (code != Notify::kClicked) return;
  // Writes the bare form, without statistics or line numbers. It is the list as it stood when the
  // window opened.
  if (id == serial_ids::kPasteToNotepad) Write_Public_Text_And_Open(listText_, "IEEESNList.txt");
  if (id == serial_ids::kListExit) EndDialog(platform::ui::IDCANCEL);
}

// Shows the list modally. It is for viewing only, so the result of the run is not used.
void Pending_List_View() {
  IeeeSnListView view(MainWindow());
  platform::ui::ModalDoor::Run(view);
}

}  // namespace programmer
