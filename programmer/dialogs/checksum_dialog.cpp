/*
 * Edits the checksum settings in member copies and stores them in g_setup in one go. OnInit loads
 * the copies, Refresh moves values between them and the controls, and OnCommand changes a copy on
 * a selection or tick and then calls Refresh(0). The OK branch writes the copies back, the banks
 * through kBankKeys. Typing in a number edit is not handled when it happens: the text is picked up
 * by the next Refresh(0), which reads each edit before it rewrites it.
 */
#include "programmer/dialogs/checksum_dialog.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/checksum/checksum_banks.h"
#include "engine/setup/setup_keys.h"
#include "platform/ui/modal_door.h"
#include "programmer/dialogs/dialog_common.h"

namespace programmer {

namespace ui = platform::ui;
using ui::ControlKind;

namespace {

// Ids of the fixed labels and group boxes, counted up from 3501. OnCommand does not look at them;
// they only have to differ from the control ids in CRC_Dlg.
enum LabelId : int {
  kLabelKind = 3501,
  kLabelInit,
  kLabelResult,
  kLabelPoly,
  kLabelWord,
  kLabelSize,
  kGroupEnable,
  kGroupAddresses,
  kGroupFlash,
  kLabelStart,
  kLabelStop,
  kLabelSave,
  kLabelAddress,
};

constexpr size_t kNumberChars = 18;

// The setup keys of the four banks.
struct BankKeys {
  int32_t* enable;
  int32_t* start;
  int32_t* end;
  int32_t* result;
};
// Index n belongs to the controls labelled CS-(n+1) and to banks_[n]. Loading and storing both go
// through this table, so a swapped pointer here would mix up two settings without any error.
const BankKeys kBankKeys[4] = {
    {&g_setup.CS1_Enable, &g_setup.CS1_StartAddress, &g_setup.CS1_EndAddress,
     &g_setup.CS1_ResultAddress},
    {&g_setup.CS2_Enable, &g_setup.CS2_StartAddress, &g_setup.CS2_EndAddress,
     &g_setup.CS2_ResultAddress},
    {&g_setup.CS3_Enable, &g_setup.CS3_StartAddress, &g_setup.CS3_EndAddress,
     &g_setup.CS3_ResultAddress},
    {&g_setup.CS4_Enable, &g_setup.CS4_StartAddress, &g_setup.CS4_EndAddress,
     &g_setup.CS4_ResultAddress},
};

// The table ends at the first negative id. The count is the exclusive upper limit for kind_.
int KindCount() {
  int n = 0;
  while (g_checksumAlgorithms[n].id >= 0) ++n;
  return n;
}

std::string BitsText(int32_t bits) {
  char text[24];
  std::snprintf(text, sizeof text, " %1.1i bits", static_cast<int>(bits));
  return text;
}

}  // namespace

ui::DialogSpec Checksum_Dialog_Spec() {
  ui::DialogSpec spec;
  spec.id = CRC_Dlg::kDialogId;
  spec.caption = "Check Sum Processing Setup";
  spec.width = 640;
  spec.height = 560;
  auto& c = spec.controls;
  c.push_back({kLabelKind, ControlKind::kStatic, "Checksum type:", {12, 15, 130, 20}});
  c.push_back({CRC_Dlg::kKind, ControlKind::kDropList, "", {150, 12, 340, 26}, ui::kFixedFont});
  c.push_back({kLabelInit, ControlKind::kStatic, "Initial value:", {12, 47, 130, 20}});
  c.push_back({CRC_Dlg::kInit, ControlKind::kDropList, "", {150, 44, 200, 26}});
  c.push_back({kLabelPoly, ControlKind::kStatic, "POLY:", {392, 47, 60, 20}, ui::kRightText});
  c.push_back({CRC_Dlg::kPoly, ControlKind::kEdit, "", {460, 44, 130, 26}});
  c.push_back({kLabelResult, ControlKind::kStatic, "CS Result:", {12, 79, 130, 20}});
  c.push_back({CRC_Dlg::kResultForm, ControlKind::kDropList, "", {150, 76, 200, 26}});
  c.push_back({kLabelWord, ControlKind::kStatic, "Data IN word size:", {12, 113, 136, 20}});
  c.push_back({CRC_Dlg::kWordSize, ControlKind::kEdit, "", {150, 110, 90, 24}, ui::kReadOnly});
  c.push_back({kLabelSize, ControlKind::kStatic, "CS result size:", {260, 113, 120, 20}});
  c.push_back({CRC_Dlg::kResultSize, ControlKind::kEdit, "", {380, 110, 90, 24}, ui::kReadOnly});
  c.push_back({CRC_Dlg::kOverwrite,
               ControlKind::kCheckBox,
               "Overwrite code contents ( if present ), where the CS result is saved",
               {12, 144, 616, 24}});

  constexpr int kTop = 180;
  constexpr int kRowsTop = kTop + 50;
  constexpr int kRowH = 32;
  // Height of the three group boxes: 50 for the headings, four rows of 32 and 8 below, 186 in all.
  // The note then starts at 180 + 186 + 12 = 378 and ends at 474, above the buttons at 518.
  constexpr int kGroupH = 50 + 4 * kRowH + 8;
  c.push_back({kGroupEnable, ControlKind::kGroupBox, "Enable", {12, kTop, 96, kGroupH}});
  c.push_back({kGroupAddresses,
               ControlKind::kGroupBox,
               "CS Addresses definition",
               {116, kTop, 256, kGroupH}});
  c.push_back({kLabelStart, ControlKind::kStatic, "Start Address", {128, kTop + 24, 110, 20}});
  c.push_back({kLabelStop, ControlKind::kStatic, "Stop Address", {248, kTop + 24, 110, 20}});
  c.push_back(
      {kGroupFlash, ControlKind::kGroupBox, "CS Result in Flash", {380, kTop, 248, kGroupH}});
  c.push_back({kLabelSave, ControlKind::kStatic, "Save Enable", {392, kTop + 24, 100, 20}});
  c.push_back({kLabelAddress, ControlKind::kStatic, "CS Address", {500, kTop + 24, 110, 20}});
  for (int n = 0; n < 4; ++n) {
    // The rows stand at 230, 262, 294 and 326, so the edits and ticks of one bank line up across
    // the three group boxes.
    const int y = kRowsTop + n * kRowH;
    const std::string name = "CS-" + std::to_string(n + 1);
    c.push_back({CRC_Dlg::kEnable[n], ControlKind::kCheckBox, name, {24, y, 76, 24}});
    c.push_back({CRC_Dlg::kStart[n], ControlKind::kEdit, "", {128, y, 110, 24}});
    c.push_back({CRC_Dlg::kStop[n], ControlKind::kEdit, "", {248, y, 110, 24}});
    c.push_back({CRC_Dlg::kSave[n], ControlKind::kCheckBox, name, {392, y, 90, 24}});
    c.push_back({CRC_Dlg::kResult[n], ControlKind::kEdit, "", {500, y, 110, 24}});
  }
  c.push_back({CRC_Dlg::kNote, ControlKind::kStatic, "", {12, kTop + kGroupH + 12, 616, 96}});
  c.push_back({CRC_Dlg::kOk, ControlKind::kButton, "OK", {424, 518, 96, 30}});
  c.push_back({ui::IDCANCEL, ControlKind::kButton, "Cancel", {532, 518, 96, 30}});
  return spec;
}

CRC_Dlg::CRC_Dlg(ui::Dialog* parent) : Dialog(Checksum_Dialog_Spec(), parent) {}

void CRC_Dlg::OnInit() {
  std::vector<std::string> kinds;
  // The names go in by table order, so a position in the drop list is also the index into
  // g_checksumAlgorithms.
  for (int k = 0; g_checksumAlgorithms[k].id >= 0; ++k)
    kinds.push_back(g_checksumAlgorithms[k].name);
  SetItems(kKind, kinds);
  SetItems(kInit, {"  0x00000000", "  0xFFFFFFFF", "  CS Start Address"});
  SetItems(kResultForm, {"  As Is", "  Inverted"});
  for (int n = 0; n < 4; ++n) {
    banks_[n] = {*kBankKeys[n].enable, *kBankKeys[n].start, *kBankKeys[n].end,
                 *kBankKeys[n].result};
  }
  kind_ = g_setup.CS_type_index;
  init_ = g_setup.CS_Init_index;
  resultForm_ = g_setup.CS_Result_index;
  overwrite_ = g_setup.CS_code_overwrite_en;
  poly_ = g_setup.CS_Polynominal;
  // Refresh uses kind_ as an array index without a check of its own, so a stored value out of
  // range has to be replaced before the first call.
  if (kind_ < 0 || kind_ >= KindCount()) kind_ = 0;
  if (init_ < 0 || init_ > 2) init_ = 0;
  SetText(kNote,
          "Note:\n\r"
          "* The checksum calculation can only be used for code data. Extra data like "
          "serialization should be specified outside of the CS banks. \n\r"
          "* 0xFF bytes are used instead of unspecified data for CS calculation.\n\r");
  // Mode 1 is needed here because the edits have not been filled yet; mode 0 would read them and
  // replace the loaded copies.
  Refresh(1);
}

void CRC_Dlg::Refresh(int mode) {
  if (mode == 1) {
    SetSelection(kKind, kind_);
    SetSelection(kInit, init_);
    SetSelection(kResultForm, resultForm_);
    SetCheck(kOverwrite, overwrite_ != 0);
    for (int n = 0; n < 4; ++n) {
      SetCheck(kEnable[n], (banks_[n].enable & 1) != 0);
      SetCheck(kSave[n], (banks_[n].enable & 2) != 0);
    }
  } else {
    // The polynomial has to be read before the SetText below, which would overwrite what the user
    // typed.
    poly_ = Edit_Number(Text(kPoly), kNumberChars);
  }
  const ChecksumAlgorithm& row = g_checksumAlgorithms[kind_];
  SetText(kPoly, Hex4_Text(poly_));
  // The polynomial can be edited only for kinds whose table row allows it. For other kinds the
  // edit is disabled but keeps its value, which OK still stores.
  Enable(kPoly, row.userPolynomial != 0);
  SetText(kWordSize, BitsText(row.wordBits));
  SetText(kResultSize, BitsText(row.resultBits));
  for (int n = 0; n < 4; ++n) {
    Bank& b = banks_[n];
    // Bit 0 opens the whole row and the result address needs bit 1 as well. With enable 3 all
    // fields are open, with 1 the result address is closed, and with 2 the save tick is set but
    // the row is closed.
    const bool on = (b.enable & 1) != 0;
    Enable(kStart[n], on);
    Enable(kStop[n], on);
    Enable(kSave[n], on);
    Enable(kResult[n], on && (b.enable & 2) != 0);
    // The addresses are read even from disabled edits, so switching a bank off does not lose them.
    // Writing them back right after also brings typed text into the form Hex4_Text gives.
    if (mode == 0) {
      b.start = Edit_Number(Text(kStart[n]), kNumberChars);
      b.end = Edit_Number(Text(kStop[n]), kNumberChars);
      b.result = Edit_Number(Text(kResult[n]), kNumberChars);
    }
    SetText(kStart[n], Hex4_Text(b.start));
    SetText(kStop[n], Hex4_Text(b.end));
    SetText(kResult[n], Hex4_Text(b.result));
  }
}

void CRC_Dlg::OnCommand(int id, ui::Notify code) {
  if (code == ui::Notify::kSelChange) {
    const int position = Selection(id);
    // A negative position means that no item is selected; the copy keeps its last value, so kind_
    // stays a valid index.
    if (position < 0) return;
    if (id == kKind) kind_ = position;
    if (id == kInit) init_ = position;
    if (id == kResultForm) resultForm_ = position;
    if (id == kKind || id == kInit || id == kResultForm) Refresh(0);
    return;
  }
  if (code != ui::Notify::kClicked) return;
  if (id == kOverwrite) {
    overwrite_ = IsChecked(kOverwrite) ? 1 : 0;
    Refresh(0);
    return;
  }
  for (int n = 0; n < 4; ++n) {
    if (id == kEnable[n] || id == kSave[n]) {
      const int32_t bit = id == kEnable[n] ? 1 : 2;
      // Only the bit of the clicked box changes. Clearing the enable box of a bank with value 3
      // gives 3 & ~1 = 2, so the save choice is still there when the bank is enabled again.
      banks_[n].enable = IsChecked(id) ? (banks_[n].enable | bit) : (banks_[n].enable & ~bit);
      Refresh(0);
      return;
    }
  }
  if (id == kOk) {
    // Takes over numbers typed since the last redraw; without this call the copies stored below
    // would be out of date.
    Refresh(0);
    for (int n = 0; n < 4; ++n) {
      *kBankKeys[n].enable = banks_[n].enable;
      *kBankKeys[n].start = banks_[n].start;
      *kBankKeys[n].end = banks_[n].end;
      *kBankKeys[n].result = banks_[n].result;
    }
    g_setup.CS_type_index = kind_;
    g_setup.CS_Init_index = init_;
    g_setup.CS_Result_index = resultForm_;
    g_setup.CS_code_overwrite_en = overwrite_;
    g_setup.CS_Polynominal = poly_;
    EndDialog(ui::IDOK);
  }
}

// Returns no result: after OK the new values are in g_setup, and on another way out this class has
// written nothing there.
void Checksum_Options_Dialog() {
  CRC_Dlg dialog(Main_Window());
  ui::ModalDoor::Run(dialog);
}

}  // namespace programmer
