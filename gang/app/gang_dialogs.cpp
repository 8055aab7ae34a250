/*
 * Builds and runs the gang programmer's modal dialogs for debug port speed, reset options and
 * memory options. The speed dialog and the added settle time work on a member copy: OnInit loads
 * it from g_setup, OnCommand changes it, and a click on OK writes it back. The reset dialog
 * extends the programmer's own, in layout as well as in behaviour, while the memory dialog is the
 * programmer's with the gang window's texts passed in.
 */
#include "gang/app/gang_dialogs.h"

#include <array>
#include <cstdio>
#include <string>

#include "engine/setup/setup_keys.h"
#include "gang/app/gang_window.h"
#include "gang/engine/gang_state.h"
#include "platform/ui/modal_door.h"
#include "programmer/dialogs/dialog_common.h"
#include "programmer/dialogs/options_dialog.h"

namespace gang {

namespace ui = platform::ui;
using ui::ControlKind;

namespace {
constexpr int kGroupSpeed = 3201;
constexpr int kGroupSettle = 3650;
constexpr int kLabelSettle = 3651;
}  // namespace

// ------------------------------------------------------------------ speed

ui::DialogSpec Gang_Speed_Dialog_Spec() {
  ui::DialogSpec spec;
  spec.id = GangSpeedDlg::kDialogId;
  spec.caption = "Communication Interface with Target Device";
  spec.width = 400;
  spec.height = 140;
  spec.controls = {
      {kGroupSpeed, ControlKind::kGroupBox, "Debug Port Communication Speed", {12, 10, 376, 80}},
      {GangSpeedDlg::kSpeed3M,
       ControlKind::kRadio,
       "up to 3 Mbits/s",
       {28, 34, 340, 22},
       ui::kGroup},
      {GangSpeedDlg::kSpeed1M, ControlKind::kRadio, "up to 1 Mb/s", {28, 58, 340, 22}},
      {GangSpeedDlg::kOk, ControlKind::kButton, "OK", {192, 100, 92, 28}},
      {ui::IDCANCEL, ControlKind::kButton, "Cancel", {296, 100, 92, 28}},
  };
  return spec;
}

GangSpeedDlg::GangSpeedDlg(ui::Dialog* parent) : Dialog(Gang_Speed_Dialog_Spec(), parent) {}

void GangSpeedDlg::OnInit() {
  // A stored value other than 2 is taken as 1, so a setup holding 0 shows the 3 Mbits/s choice,
  // and OK then stores 1.
  speed_ = g_setup.SoCSpeedIndex == 2 ? 2 : 1;
  SetCheck(kSpeed3M, speed_ == 1);
  SetCheck(kSpeed1M, speed_ == 2);
}

void GangSpeedDlg::OnCommand(int id, ui::Notify code) {
  if (code != ui::Notify::kClicked) return;
  if (id == kSpeed3M || id == kSpeed1M) {
    speed_ = id == kSpeed3M ? 1 : 2;
    SetCheck(kSpeed3M, speed_ == 1);
    SetCheck(kSpeed1M, speed_ == 2);
  } else if (id == kOk) {
    g_setup.SoCSpeedIndex = speed_;
    EndDialog(ui::IDOK);
  }
}

void Gang_Speed_Dialog() {
  GangSpeedDlg dialog(programmer::Main_Window());
  ui::ModalDoor::Run(dialog);
}

// ------------------------------------------------------------------ reset

ui::DialogSpec Gang_Reset_Options_Dialog_Spec() {
  ui::DialogSpec spec = programmer::Reset_Options_Dialog_Spec();
  spec.id = GangResetOptionDlg::kDialogId;
  // The settle time takes a row of its own above OK and Cancel.
  constexpr int kRowHeight = 70;
  // Controls in the last 54 of the base layout move down by 70. The new group, 60 high, takes
  // their place and leaves a gap of 10.
  const int rowTop = spec.height - 54;
  for (ui::ControlSpec& c : spec.controls) {
    if (c.place.y >= rowTop) c.place.y += kRowHeight;
  }
  spec.height += kRowHeight;
  // Added after the loop, since the group starts at rowTop and would otherwise be moved as well.
  spec.controls.push_back(
      {kGroupSettle, ControlKind::kGroupBox, "Vcc Settle time", {12, rowTop, 330, 60}});
  spec.controls.push_back({kLabelSettle,
                           ControlKind::kStatic,
                           "Vcc Settle time in ms (0..5000)",
                           {26, rowTop + 27, 210, 20}});
  spec.controls.push_back(
      {GangResetOptionDlg::kSettleTime, ControlKind::kEdit, "", {244, rowTop + 24, 80, 24}});
  return spec;
}

GangResetOptionDlg::GangResetOptionDlg(ui::Dialog* parent)
    : ResetOptionDlg(Gang_Reset_Options_Dialog_Spec(), parent) {}

void GangResetOptionDlg::ShowSettle() {
  char text[16];
  std::snprintf(text, sizeof text, "%4.1i", static_cast<int>(settleMs_));
  // OnCommand ignores a change reported while this is set, so text written by the program isn't
  // read back as input.
  showing_ = true;
  SetText(kSettleTime, text);
  showing_ = false;
}

void GangResetOptionDlg::OnInit() {
  settleMs_ = programmer::Clamp_Int(g_setup.VccSettleTime, 0, 5000);
  ResetOptionDlg::OnInit();
  ShowSettle();
}

void GangResetOptionDlg::OnCommand(int id, ui::Notify code) {
  if (id == kSettleTime) {
    if (code == ui::Notify::kChanged && !showing_) {
      // The value is clamped while typing, but the field is left alone until it loses focus:
      // typing 6000 keeps 5000 in settleMs_, and the field shows 5000 afterwards.
      settleMs_ = programmer::Clamp_Int(programmer::Edit_Number(Text(kSettleTime), 8), 0, 5000);
    } else if (code == ui::Notify::kKillFocus) {
      ShowSettle();
    }
    return;
  }
  // Stored before the base class handles the same click, so the new time is already in g_setup
  // when its OK handling runs.
  if (id == kOk && code == ui::Notify::kClicked) g_setup.VccSettleTime = settleMs_;
  ResetOptionDlg::OnCommand(id, code);
}

void Gang_Device_Reset_Dialog() {
  GangResetOptionDlg dialog(programmer::Main_Window());
  ui::ModalDoor::Run(dialog);
}

// ----------------------------------------------------------------- memory

void Gang_Memory_Options_Dialog() {
  std::array<std::string, 8> texts = programmer::Default_Protection_Texts();
  if (const GangWindow* window = Gang_Window()) {
    for (size_t row = 0; row < texts.size(); ++row) {
      // Rows without a text of their own keep the default, as do all eight when there is no gang
      // window. ProtectionChoices() must have an entry for every row.
      const std::string& text = window->ProtectionChoices()[row].longText;
      if (!text.empty()) texts[row] = text;
    }
  }
  programmer::OptionsDlg dialog(texts, programmer::Main_Window());
  ui::ModalDoor::Run(dialog);
}

}  // namespace gang
