/*
 * Lets the user pick a speed index and type a frequency in a modal dialog. OnInit fills two member
 * copies from g_setup, and ShowSettings pushes those copies out to the controls. OnCommand carries
 * changes the other way, passing typed text through Mhz_Text_To_Khz, which works in integers.
 * Speed_Dialog ties it together under the main window.
 */
#include "programmer/dialogs/speed_dialog.h"

#include <cctype>
#include <cstdio>
#include <limits>

#include "engine/setup/setup_keys.h"
#include "platform/ui/modal_door.h"
#include "programmer/dialogs/dialog_common.h"

namespace programmer {

namespace ui = platform::ui;
using ui::ControlKind;

namespace {
constexpr int kGroupSpeed = 3201;
constexpr int kGroupFrequency = 3202;
constexpr int kLabelRange = 3203;
}  // namespace

int32_t Mhz_Text_To_Khz(const std::string& full) {
  const std::string text = full.substr(0, 12);
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t khz = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // Each digit is added already scaled to kHz, so "14" goes 1000, then 14000.
    khz = khz * 10 + (text[i] - '0') * 1000;  // 12 characters stay far below the 64-bit range
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    // The scale runs 100, 10, 1 and then 0, so later decimals add nothing: "14.7456" gives 14000 +
    // 700 + 40 + 5 = 14745.
    int64_t scale = 100;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
      khz += (text[i] - '0') * scale;
      scale /= 10;
    }
  }
  // The sign goes on after the decimals are dropped, which is why negative values are also cut
  // toward zero: "-0.0009" gives 0.
  if (negative) khz = -khz;
  // Twelve digits can exceed the result type, so "9999999999" ends at the int32_t maximum instead
  // of wrapping.
  if (khz > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (khz < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(khz);
}

ui::DialogSpec Comm_Speed_Dialog_Spec() {
  ui::DialogSpec spec;
  spec.id = CommSpeedDlg::kDialogId;
  spec.caption = "Communication Interface with Target Device";
  spec.width = 400;
  spec.height = 232;
  spec.controls = {
      {kGroupSpeed, ControlKind::kGroupBox, "Debug Port Communication Speed", {12, 10, 376, 106}},
      {CommSpeedDlg::kSpeed8M,
       ControlKind::kRadio,
       "up to 8 Mbits/s (Zephrix Adapter only)",
       {28, 34, 340, 22},
       ui::kGroup},
      {CommSpeedDlg::kSpeed3M, ControlKind::kRadio, "up to 3 Mbits/s", {28, 58, 340, 22}},
      {CommSpeedDlg::kSpeed1M, ControlKind::kRadio, "up to 1 Mb/s", {28, 82, 340, 22}},
      {kGroupFrequency, ControlKind::kGroupBox, "MCU frequency - CC1010 only", {12, 124, 376, 60}},
      {CommSpeedDlg::kFrequency, ControlKind::kEdit, "", {28, 148, 110, 24}},
      {kLabelRange, ControlKind::kStatic, "3.0 to 24.0 MHz", {148, 152, 200, 20}},
      {CommSpeedDlg::kOk, ControlKind::kButton, "OK", {192, 196, 92, 28}},
      {ui::IDCANCEL, ControlKind::kButton, "Cancel", {296, 196, 92, 28}},
  };
  return spec;
}

CommSpeedDlg::CommSpeedDlg(ui::Dialog* parent) : Dialog(Comm_Speed_Dialog_Spec(), parent) {}

void CommSpeedDlg::OnInit() {
  speed_ = g_setup.SoCSpeedIndex;
  frequencyKhz_ = g_setup.XTAL_freq_kHz;
  ShowSettings();
}

void CommSpeedDlg::ShowSettings() {
  // An index outside 0 to 2 leaves all three buttons unchecked, and OK stores it back unchanged
  // unless one is clicked.
  SetCheck(kSpeed8M, speed_ == 0);
  SetCheck(kSpeed3M, speed_ == 1);
  SetCheck(kSpeed1M, speed_ == 2);
  char text[32];
  // 14745 is shown as "14.7450"; 3000 gets a leading blank, which the parser skips.
  std::snprintf(text, sizeof text, "%7.4f", static_cast<uint32_t>(frequencyKhz_) * 0.001);
  showing_ = true;  // the shown text is the value itself, not a new entry
  SetText(kFrequency, text);
  showing_ = false;
}

void CommSpeedDlg::OnCommand(int id, ui::Notify code) {
  switch (id) {
    case kSpeed8M:
    case kSpeed3M:
    case kSpeed1M:
      if (code != ui::Notify::kClicked) return;
      speed_ = id == kSpeed8M ? 0 : id == kSpeed3M ? 1 : 2;
      // This rewrites the frequency text too, so a typed "14.7456" turns into "14.7450" on a speed
      // click.
      ShowSettings();
      return;
    case kFrequency:
      if (code == ui::Notify::kChanged && !showing_)
        frequencyKhz_ = Mhz_Text_To_Khz(Text(kFrequency));
      return;
    case kOk:
      g_setup.SoCSpeedIndex = speed_;
      g_setup.XTAL_freq_kHz = frequencyKhz_;
      EndDialog(ui::IDOK);
      return;
    default:
      return;
  }
}

void Speed_Dialog() {
  CommSpeedDlg dialog(Main_Window());
  ui::ModalDoor::Run(dialog);
}

}  // namespace programmer
