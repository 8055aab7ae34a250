/*
 * Builds the memory options dialog and edits the flash settings through copies held in the dialog
 * object. LoadSettings copies g_setup into the members, clamps the ranges and fills the controls.
 * After that OnCommand passes typed addresses to OnEdited and clicks to OnClicked; these change
 * the members, and the Show methods redraw the controls from them. OK runs CheckRanges first and
 * StoreSettings only if it passes, so g_setup stays unchanged until then. The sixteen lock byte
 * fields are the exception: their text is read only when storing.
 */
#include "programmer/dialogs/options_dialog.h"

#include <cstdio>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/device/families.h"
#include "engine/setup/setup_keys.h"
#include "platform/ui/modal_door.h"
#include "programmer/dialogs/dialog_common.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/edition.h"
#include "programmer/edition/message_box.h"

namespace programmer {

namespace ui = platform::ui;
using ui::ControlKind;
using D = OptionsDlg;

namespace {

// Ids of the captions and frames, running from 3801 to 3821. They only need to differ from the ids
// in OptionsDlg, because no handler here looks them up.
enum LabelId : int {
  kGroupErase = 3801,
  kEraseNote,
  kLabelEraseStart,
  kLabelEraseStop,
  kGroupVerify,
  kGroupRead,
  kLabelReadStart,
  kLabelReadStop,
  kGroupRetain,
  kLabelRetainStart,
  kLabelRetainStop,
  kRetainMax,
  kRetainNote,
  kGroupUnblock,
  kGroupDevice,
  kLabelDeviceName,
  kLabelCodeStart,
  kLabelCodeEnd,
  kLabelSegment,
  kGroupLock,
  kLabelWriteProtect,
};

// Highest address a range may hold, itself included. It is odd, so it can be a stop address but
// not a start address.
constexpr int32_t kTop = 0x3FFFF;
constexpr size_t kAddressChars = 12;
constexpr size_t kLockChars = 8;
// Size limit in bytes for the retained range, both ends included: 0x0000 to 0x07FF is exactly
// 0x800 bytes.
constexpr int32_t kRetainMaxSize = 0x800;

// Entry k belongs to the eight pages from 8k to 8k+7, so entry 2 covers pages 16 to 23.
// kPageLabels, kLockEdits and lockBytes_ use the same index, and the order of all four must stay
// in step.
int32_t* const kLockSettings[16] = {
    &g_setup.LockBitsPage7_0,     &g_setup.LockBitsPage15_8,    &g_setup.LockBitsPage23_16,
    &g_setup.LockBitsPage31_24,   &g_setup.LockBitsPage39_32,   &g_setup.LockBitsPage47_40,
    &g_setup.LockBitsPage55_48,   &g_setup.LockBitsPage63_56,   &g_setup.LockBitsPage71_64,
    &g_setup.LockBitsPage79_72,   &g_setup.LockBitsPage87_80,   &g_setup.LockBitsPage95_88,
    &g_setup.LockBitsPage103_96,  &g_setup.LockBitsPage111_104, &g_setup.LockBitsPage119_112,
    &g_setup.LockBitsPage127_120,
};

// Points at the three setup values of one user range, so that LoadSettings and StoreSettings can
// loop over the numbered settings instead of naming each one.
struct RangeKeys {
  int32_t* start;
  int32_t* stop;
  int32_t* enable;
};
const RangeKeys kEraseKeys[4] = {
    {&g_setup.EraseFlashStart1, &g_setup.EraseFlashStop1, &g_setup.EraseDefMainMemEn1},
    {&g_setup.EraseFlashStart2, &g_setup.EraseFlashStop2, &g_setup.EraseDefMainMemEn2},
    {&g_setup.EraseFlashStart3, &g_setup.EraseFlashStop3, &g_setup.EraseDefMainMemEn3},
    {&g_setup.EraseFlashStart4, &g_setup.EraseFlashStop4, &g_setup.EraseDefMainMemEn4}};
const RangeKeys kReadKeys[4] = {
    {&g_setup.ReadStartAddr1, &g_setup.ReadStopAddr1, &g_setup.ReadDefMainMemEn1},
    {&g_setup.ReadStartAddr2, &g_setup.ReadStopAddr2, &g_setup.ReadDefMainMemEn2},
    {&g_setup.ReadStartAddr3, &g_setup.ReadStopAddr3, &g_setup.ReadDefMainMemEn3},
    {&g_setup.ReadStartAddr4, &g_setup.ReadStopAddr4, &g_setup.ReadDefMainMemEn4}};

// Clamps start and stop into the address space, the stop not below the start.
void ClampPair(int32_t& start, int32_t& stop) {
  // Both ends are limited before they are compared, so raising the stop to the start cannot push
  // it past kTop. For example, 0x200 to 0x100 becomes 0x200 to 0x200, and 0x50000 to 0x60000
  // becomes 0x3FFFF to 0x3FFFF.
  start = Clamp_Int(start, 0, kTop);
  stop = Clamp_Int(stop, 0, kTop);
  if (stop < start) stop = start;
}

constexpr const char* kPageLabels[16] = {
    "Pages 7-0",    "Pages 15-8",    "Pages 23-16",   "Pages 31-24",  "Pages 39-32", "Pages 47-40",
    "Pages 55-48",  "Pages 63-56",   "Pages 71-64",   "Pages 79-72",  "Pages 87-80", "Pages 95-88",
    "Pages 103-96", "Pages 111-104", "Pages 119-112", "Pages 127-120"};

}  // namespace

// The row number is half the protection code: row 3 stands for code 0x6 and row 7 for 0xE.
// Reordering the rows would change what a selection stores. The trailing spaces bring the shorter
// texts to 25 characters, which lines them up in the fixed font of the drop list.
std::array<std::string, 8> Default_Protection_Texts() {
  return {"128kB (All pages)        ", "Upper 64 kB (pages 32-63)", "Upper 32 kB (pages 48-63)",
          "Upper 16 kB (pages 56-63)", "Upper  8 kB (pages 60-63)", "Upper  4 kB (pages 62-63)",
          "Upper  2 kB (pages 62-63)", "No protection            "};
}

// Lays out the controls with positions given as x, y, width and height. Fields that depend on the
// setup or the device start empty and are filled by OnInit and LoadSettings.
ui::DialogSpec Options_Dialog_Spec() {
  ui::DialogSpec spec;
  spec.id = D::kDialogId;
  spec.caption = "Memory Options";
  spec.width = 1062;
  spec.height = 664;
  auto& c = spec.controls;
  // Adds the four rows "B1" to "B4" of a user range block, 30 units apart. With top at 164 the
  // rows stand at 164, 194, 224 and 254. The erase and read blocks both use it with their own id
  // arrays.
  auto range_rows = [&c](int top, const std::array<int, 4>& en, const std::array<int, 4>& start,
                         const std::array<int, 4>& stop) {
    for (int n = 0; n < 4; ++n) {
      const int y = top + 30 * n;
      c.push_back({en[n], ControlKind::kCheckBox, "B" + std::to_string(n + 1), {26, y, 56, 24}});
      c.push_back({start[n], ControlKind::kEdit, "", {90, y, 110, 24}});
      c.push_back({stop[n], ControlKind::kEdit, "", {212, y, 110, 24}});
    }
  };
  // Left column: erase, verify and read.
  c.push_back({kGroupErase,
               ControlKind::kGroupBox,
               "Memory Erase/Write/Verify Address Range",
               {12, 8, 330, 282}});
  // The kGroup flag stands on the first radio button of each set: here, on the fast verification
  // and on the first read choice. A button added in front of one of these has to take the flag
  // over.
  c.push_back({D::kEraseAppend, ControlKind::kRadio, "Append Only", {26, 32, 150, 24}, ui::kGroup});
  c.push_back({D::kEraseAll, ControlKind::kRadio, "All Memory", {26, 58, 150, 24}});
  c.push_back({D::kEraseUsed, ControlKind::kRadio, "Used by Code File", {26, 84, 150, 24}});
  c.push_back({D::kEraseUser, ControlKind::kRadio, "User Defined", {26, 110, 150, 24}});
  c.push_back({kEraseNote,
               ControlKind::kStatic,
               "Whole memory will\nbe erased !!!\nNo retain data etc.",
               {186, 36, 146, 60}});
  c.push_back({kLabelEraseStart, ControlKind::kStatic, "Start Address:", {90, 142, 110, 20}});
  c.push_back({kLabelEraseStop, ControlKind::kStatic, "Stop Address:", {212, 142, 110, 20}});
  range_rows(164, D::kEraseEnable, D::kEraseStart, D::kEraseStop);
  c.push_back({kGroupVerify, ControlKind::kGroupBox, "Write Verification", {12, 298, 330, 112}});
  c.push_back({D::kVerifyFast,
               ControlKind::kRadio,
               "Fast          (Write, Verify CS)  [ Recommended ]",
               {26, 322, 310, 24},
               ui::kGroup});
  c.push_back({D::kVerifyStandard,
               ControlKind::kRadio,
               "Standard  (Write, Read and Verify Byte by Byte)",
               {26, 350, 310, 24}});
  c.push_back({D::kVerifyNone, ControlKind::kRadio, "None", {26, 378, 310, 24}});
  c.push_back({kGroupRead, ControlKind::kGroupBox, "Read Address Range", {12, 418, 330, 238}});
  c.push_back({D::kReadAll, ControlKind::kRadio, "All Memory", {26, 442, 150, 24}, ui::kGroup});
  c.push_back({D::kReadUser, ControlKind::kRadio, "User Defined", {186, 442, 150, 24}});
  c.push_back({D::kInfoRead,
               ControlKind::kCheckBox,
               "Including INFO Memory if present",
               {26, 470, 306, 24}});
  c.push_back({kLabelReadStart, ControlKind::kStatic, "Start Address:", {90, 500, 110, 20}});
  c.push_back({kLabelReadStop, ControlKind::kStatic, "Stop Address:", {212, 500, 110, 20}});
  range_rows(522, D::kReadEnable, D::kReadStart, D::kReadStop);

  // Middle column: retained range, unblocking, the device, OK and Cancel.
  constexpr int kMx = 354, kMw = 320;
  c.push_back({kGroupRetain,
               ControlKind::kGroupBox,
               "Retain Flash Data ( Erase and Autoprogram)",
               {kMx, 8, kMw, 218}});
  c.push_back({D::kRetainEnable, ControlKind::kCheckBox, "Enable", {kMx + 14, 32, 120, 24}});
  c.push_back({kLabelRetainStart, ControlKind::kStatic, "Start Address:", {kMx + 14, 67, 120, 20}});
  c.push_back({D::kRetainStart, ControlKind::kEdit, "", {kMx + 140, 64, 110, 24}});
  c.push_back({kLabelRetainStop, ControlKind::kStatic, "Stop Address:", {kMx + 14, 99, 120, 20}});
  c.push_back({D::kRetainStop, ControlKind::kEdit, "", {kMx + 140, 96, 110, 24}});
  c.push_back(
      {kRetainMax, ControlKind::kStatic, "Max size - 2048 bytes", {kMx + 14, 130, 290, 20}});
  c.push_back({kRetainNote,
               ControlKind::kStatic,
               "Specified data are read before flash erase and downloaded to flash on the end. "
               "No effect if debug commands are blocked.",
               {kMx + 14, 156, 292, 62}});
  c.push_back({kGroupUnblock, ControlKind::kGroupBox, "Unblock debug", {kMx, 234, kMw, 60}});
  c.push_back({D::kUnblock, ControlKind::kCheckBox, "Enable if blocked", {kMx + 14, 260, 290, 24}});
  c.push_back({kGroupDevice, ControlKind::kGroupBox, "About Device", {kMx, 302, kMw, 150}});
  // Pairs each caption with the id of the value beside it. The value starts blank and LoadSettings
  // writes it from g_selectedDevice.
  const struct {
    int label;
    const char* text;
    int value;
  } device[] = {{kLabelDeviceName, "Selected Device:", D::kDeviceName},
                {kLabelCodeStart, "Code Memory Start Addr:", D::kCodeStart},
                {kLabelCodeEnd, "Code Memory End Addr:", D::kCodeEnd},
                {kLabelSegment, "Flash Segment Size:", D::kSegmentSize}};
  for (int k = 0; k < 4; ++k) {
    const int y = 330 + 28 * k;
    c.push_back({device[k].label, ControlKind::kStatic, device[k].text, {kMx + 14, y, 180, 20}});
    c.push_back({device[k].value, ControlKind::kStatic, "", {kMx + 198, y, 110, 20}});
  }
  c.push_back({D::kOk, ControlKind::kButton, "OK", {kMx + 14, 614, 136, 34}});
  c.push_back({D::kCancel, ControlKind::kButton, "Cancel", {kMx + 170, 614, 136, 34}});

  // Right column: the lock bits.
  constexpr int kRx = 686, kRw = 364;
  c.push_back(
      {kGroupLock, ControlKind::kGroupBox, "Flash lock after \"Autoprogram\"", {kRx, 8, kRw, 648}});
  c.push_back(
      {kLabelWriteProtect, ControlKind::kStatic, "Write protect:", {kRx + 14, 34, 280, 20}});
  c.push_back(
      {D::kWriteProtect, ControlKind::kDropList, "", {kRx + 14, 56, 300, 26}, ui::kFixedFont});
  c.push_back({D::kBootProtect,
               ControlKind::kCheckBox,
               "Write Protect BOOT block",
               {kRx + 14, 92, 284, 24}});
  // The caption is left empty because its wording depends on the target family, which OnInit looks
  // at.
  c.push_back({D::kBlockDebug, ControlKind::kCheckBox, "", {kRx + 14, 122, 340, 56}});
  c.push_back({D::kLockFromCode,
               ControlKind::kCheckBox,
               "Lock Bits from Code only",
               {kRx + 14, 190, 284, 24}});
  c.push_back({D::kReadLockBits,
               ControlKind::kButton,
               "Read Lock Bits form code",
               {kRx + 14, 222, 300, 30}});
  // Two columns of eight rows. For k = 9 the column is 1 and the row is 1, so x is 686 + 14 + 172
  // = 872 and y is 270 + 34 = 304.
  for (int k = 0; k < 16; ++k) {
    const int x = kRx + 14 + (k / 8) * 172;
    const int y = 270 + (k % 8) * 34;
    c.push_back({D::kLockLabels[k], ControlKind::kStatic, kPageLabels[k], {x, y + 3, 104, 20}});
    c.push_back({D::kLockEdits[k], ControlKind::kEdit, "", {x + 106, y, 56, 24}});
  }
  return spec;
}

OptionsDlg::OptionsDlg(std::array<std::string, 8> protectionTexts, ui::Dialog* parent)
    : Dialog(Options_Dialog_Spec(), parent), protectionTexts_(std::move(protectionTexts)) {}

// The drop list needs its rows before LoadSettings runs, because that call ends in ShowProtection,
// which selects one of them.
void OptionsDlg::OnInit() {
  SetText(kBlockDebug, g_targetFamily == kFamilyDebug
                           ? "Block debug commands (incl. read access).\r\nNote: Cannot 'Retain, "
                             "Append or Verify' when set!."
                           : "SPIRE bit (read access).\r\nNote: Cannot 'Retain, Append or Verify' "
                             "when set!.");
  SetItems(kWriteProtect, {protectionTexts_.begin(), protectionTexts_.end()});
  LoadSettings();
}

// Fills the members first, then clamps them, then shows them. The order matters: the Show methods
// read the members, and some of them also replace a mode that has no matching choice.
void OptionsDlg::LoadSettings() {
  for (int k = 0; k < 16; ++k) lockBytes_[k] = *kLockSettings[k];
  lockFromCode_ = g_setup.LockBitsFromCodeEnable;
  SetText(kDeviceName, g_selectedDevice.name);
  SetText(kCodeStart, Hex4_Text(g_selectedDevice.start));
  SetText(kCodeEnd, Hex4_Text(g_selectedDevice.end));
  SetText(kSegmentSize, Hex4_Text(g_selectedDevice.pageSize));

  for (int n = 0; n < 4; ++n) {
    erase_[n] = {*kEraseKeys[n].start, *kEraseKeys[n].stop, *kEraseKeys[n].enable};
    read_[n] = {*kReadKeys[n].start, *kReadKeys[n].stop, *kReadKeys[n].enable};
  }
  retainStart_ = g_setup.RetainStartAddr;
  retainStop_ = g_setup.RetainStopAddr;
  // The choice whose setup value the setup holds (the editions number the
  // four choices differently); another value shows as All Memory.
  eraseMode_ = -1;
  // Turns the edition's stored number back into the choice 0 to 3 used in this dialog;
  // StoreSettings does the reverse. If nothing matches, -1 remains and ShowEraseMode turns it into
  // 1.
  for (int choice = 0; choice < 4; ++choice) {
    if (CurrentEdition().eraseModeValues[static_cast<size_t>(choice)] ==
        g_setup.FlashEraseModeIndex) {
      eraseMode_ = choice;
    }
  }
  verifyMode_ = g_setup.VerifyModeIndex;
  readMode_ = g_setup.FlashReadModeIndex;
  protectionBits_ = g_setup.FlashLockProtectionBits;
  retainEnable_ = g_setup.RetainFlashDataEn;
  unblock_ = g_setup.UnblockDebugEn;
  infoRead_ = g_setup.InfoMemoryReadEn;

  ClampRanges();
  // The range check boxes are set only here. Later redraws enable or disable them but leave their
  // ticks alone, since a click has already put the new state into the member.
  for (int n = 0; n < 4; ++n) {
    SetCheck(kEraseEnable[n], (erase_[n].enable & 1) != 0);
    SetCheck(kReadEnable[n], (read_[n].enable & 1) != 0);
  }
  // With lock bits taken from the code, the bytes just copied from the setup are replaced by those
  // in the code image. ReadLockBitsFromCode ends with ShowLockBits itself, so both branches fill
  // the fields.
  if (lockFromCode_ != 0) {
    ReadLockBitsFromCode();
  } else {
    ShowLockBits();
  }
  ShowAddresses();
  UpdateControls();
}

// Limits all nine ranges, enabled or not. OnEdited leaves typed values unclamped and OK checks
// them before StoreSettings calls this; clamping earlier would quietly alter a bad address instead
// of reporting it.
void OptionsDlg::ClampRanges() {
  for (int n = 0; n < 4; ++n) {
    ClampPair(erase_[n].start, erase_[n].stop);
    ClampPair(read_[n].start, read_[n].stop);
  }
  ClampPair(retainStart_, retainStop_);
}

// Clamping first makes the text in the fields agree with the members.
void OptionsDlg::ShowAddresses() {
  ClampRanges();
  for (int n = 0; n < 4; ++n) {
    SetText(kEraseStart[n], Hex4_Text(erase_[n].start));
    SetText(kEraseStop[n], Hex4_Text(erase_[n].stop));
    SetText(kReadStart[n], Hex4_Text(read_[n].start));
    SetText(kReadStop[n], Hex4_Text(read_[n].stop));
  }
  SetText(kRetainStart, Hex4_Text(retainStart_));
  SetText(kRetainStop, Hex4_Text(retainStop_));
}

// Redraws ticks, enabled states and the selected row from the members. It writes no field text, so
// addresses and lock bytes being typed survive a click elsewhere in the dialog.
void OptionsDlg::UpdateControls() {
  ShowEraseMode();
  ShowReadMode();
  ShowVerifyMode();
  ShowProtection();
}

// Clears the radio buttons and disables the range rows first, then turns on only what the current
// choice needs. This way nothing is left over from the previous choice.
void OptionsDlg::ShowEraseMode() {
  for (int id : {kEraseAppend, kEraseAll, kEraseUsed, kEraseUser}) SetCheck(id, false);
  SetCheck(kUnblock, unblock_ != 0);
  SetCheck(kRetainEnable, retainEnable_ != 0);
  Enable(kRetainStart, retainEnable_ != 0);
  Enable(kRetainStop, retainEnable_ != 0);
  // The "Used by Code File" and "User Defined" choices can be clicked only when the target is of
  // the debug family.
  const bool debugFamily = g_targetFamily == kFamilyDebug;
  Enable(kEraseUsed, debugFamily);
  Enable(kEraseUser, debugFamily);
  for (int n = 0; n < 4; ++n) {
    Enable(kEraseEnable[n], false);
    Enable(kEraseStart[n], false);
    Enable(kEraseStop[n], false);
  }
  switch (eraseMode_) {
    case 0:
      SetCheck(kEraseAppend, true);
      break;
    case 1:
      SetCheck(kEraseAll, true);
      break;
    case 2:
      SetCheck(kEraseUsed, true);
      break;
    case 3:
      SetCheck(kEraseUser, true);
      // In user mode all four check boxes can be used, but the address fields of a row open only
      // when its box is ticked.
      for (int n = 0; n < 4; ++n) {
        Enable(kEraseEnable[n], true);
        Enable(kEraseStart[n], (erase_[n].enable & 1) != 0);
        Enable(kEraseStop[n], (erase_[n].enable & 1) != 0);
      }
      break;
    default:
      // Takes in the -1 left by LoadSettings. The member has to be corrected too, not just the
      // button, because StoreSettings uses it as an index into eraseModeValues.
      eraseMode_ = 1;
      SetCheck(kEraseAll, true);
      break;
  }
}

// Shows the read choice in the same way as ShowEraseMode: the rows are disabled first and opened
// only for user mode, which is 3 here. The INFO box can be used only when the device has a nonzero
// INFO size.
void OptionsDlg::ShowReadMode() {
  SetCheck(kInfoRead, infoRead_ != 0);
  Enable(kInfoRead, g_infoSize > 0);
  SetCheck(kReadAll, false);
  SetCheck(kReadUser, false);
  for (int n = 0; n < 4; ++n) {
    Enable(kReadEnable[n], false);
    Enable(kReadStart[n], false);
    Enable(kReadStop[n], false);
  }
  if (readMode_ == 3) {
    SetCheck(kReadUser, true);
    for (int n = 0; n < 4; ++n) {
      Enable(kReadEnable[n], true);
      Enable(kReadStart[n], (read_[n].enable & 1) != 0);
      Enable(kReadStop[n], (read_[n].enable & 1) != 0);
    }
  } else {
    // Both 0 and 1 show as All Memory. A click stores 0, and a loaded 0 is kept; other values
    // except 3 become 1, so a loaded 2 turns into 1.
    if (readMode_ != 0) readMode_ = 1;
    SetCheck(kReadAll, true);
  }
}

void OptionsDlg::ShowVerifyMode() {
  // An unknown stored value falls back to 2, the fast check marked as recommended.
  if (verifyMode_ < 0 || verifyMode_ > 2) verifyMode_ = 2;
  SetCheck(kVerifyNone, verifyMode_ == 0);
  SetCheck(kVerifyStandard, verifyMode_ == 1);
  SetCheck(kVerifyFast, verifyMode_ == 2);
}

// Splits protectionBits_ into three controls: bits 1 to 3 pick the row, bit 4 is the boot block
// and bit 0 is the debug block. The last two are inverted, so a clear bit shows a tick. For 0x16
// the row code is 6, giving row 3; bit 4 is set, so the boot box is empty; bit 0 is clear, so the
// debug box is ticked.
void OptionsDlg::ShowProtection() {
  int position = 7;
  for (int p = 0; p < 8; ++p) {
    if (2 * p == (protectionBits_ & 0xE)) {
      position = p;
      break;
    }
  }
  SetSelection(kWriteProtect, position);
  SetCheck(kBootProtect, (protectionBits_ & 0x10) == 0);
  SetCheck(kBlockDebug, (protectionBits_ & 0x01) == 0);
}

// Writes lockBytes_ into the fields and decides which style of protection can be edited. Text in
// the lock fields is replaced, so lockBytes_ must hold the wanted values before the call.
void OptionsDlg::ShowLockBits() {
  for (int k = 0; k < 16; ++k) SetText(kLockEdits[k], Hex2_Text(lockBytes_[k]));
  SetCheck(kLockFromCode, lockFromCode_ != 0);
  // Here protection is set by the drop list and the two boxes, so the sixteen bytes and the
  // controls that take them from the code are disabled. The other branch swaps the two sets.
  if (g_newGeneration == 0) {
    Enable(kBlockDebug, true);
    Enable(kBootProtect, true);
    Enable(kWriteProtect, true);
    Enable(kReadLockBits, false);
    Enable(kLockFromCode, false);
    for (int k = 0; k < 16; ++k) {
      Enable(kLockEdits[k], false);
      Enable(kLockLabels[k], false);
    }
  } else {
    Enable(kBootProtect, false);
    Enable(kWriteProtect, false);
    Enable(kReadLockBits, true);
    Enable(kLockFromCode, true);
    // The debug box and the lock byte fields are closed while the lock bits come from the code.
    Enable(kBlockDebug, lockFromCode_ == 0);
    for (int k = 0; k < 16; ++k) {
      // Only the groups the device has are opened. With g_lockGroups at 8, the first eight fields,
      // pages 0 to 63, can be used.
      Enable(kLockLabels[k], k < g_lockGroups);
      Enable(kLockEdits[k], k < g_lockGroups && lockFromCode_ == 0);
    }
  }
  ShowProtection();
}

// Copies the lock bytes out of the loaded code image, one per group from g_lockLocation on. Rows
// beyond the device's groups, and addresses outside the image, become 0xFF. It then refreshes the
// fields through ShowLockBits.
void OptionsDlg::ReadLockBitsFromCode() {
  // The limit of 16 keeps count - 1 below inside lockBytes_, and a negative group count becomes
  // zero.
  const int count = Clamp_Int(g_lockGroups, 0, 16);
  for (int k = 0; k < 16; ++k) {
    const int32_t addr = g_lockLocation + k;
    lockBytes_[k] = k < count && addr >= 0 && addr < kImageSize ? g_code.image.data[addr] : 0xFF;
  }
  if (g_newGeneration != 0 && count > 0) {
    // The top bit of the last group's byte also drives the debug box. With 8 groups and
    // lockBytes_[7] at 0x7F, that bit is clear, so bit 0 of protectionBits_ is cleared and the box
    // shows a tick.
    if ((lockBytes_[count - 1] & 0x80) != 0) {
      protectionBits_ |= 1;
    } else {
      protectionBits_ &= ~1;
    }
  }
  ShowLockBits();
}

// Tests the start before the stop and returns the text of the first failure. The start must be
// even and the stop odd, so the range has an even number of bytes: 0x1000 to 0x11FF passes, while
// 0x1000 to 0x1200 fails on its even stop.
std::string OptionsDlg::RangeError(const Range& r) {
  const int32_t s = r.start, e = r.stop;
  if ((s & 1) != 0) return "'Main Memory Start Address' must be even.\r\n\r\n";
  if (s < 0) return "'Main Memory Start Address' must be higher then 0x1000.\r\n\r\n";
  if (s >= kTop) return "'Main Memory Start Address' must be lower then 0xFFFF.\r\n\r\n";
  if ((e & 1) == 0) return "'Main Memory Stop Address' cannot be even.\r\n\r\n";
  if (e < 1) return "'Main Memory Stop Address' must be higher then 0x1001.\r\n\r\n";
  if (e > kTop) return "'Main Memory Stop Address' cannot be higher then 0xFFFF.\r\n\r\n";
  if (e <= s) return "'Main Memory Stop Address' must be higher then Memory Start Address.\r\n\r\n";
  return {};
}

// Checks only what will be used: the erase and read ranges when their mode is 3 and the row is
// ticked, and the retained range when it is enabled. The first error shows one message and ends
// the check with 0, leaving the dialog open.
int32_t OptionsDlg::CheckRanges() {
  struct Group {
    int32_t mode;
    const std::array<Range, 4>* ranges;
    const char* heading;
  } groups[] = {{eraseMode_, &erase_, "'Memory Erase / Write Address Range' error!!\r\n\r\n"},
                {readMode_, &read_, "'Read Address Range' error!!\r\n\r\n"}};
  for (const Group& g : groups) {
    // In the other modes the addresses are not in use, so a bad one there does not keep the dialog
    // from closing.
    if (g.mode != 3) continue;
    for (const Range& r : *g.ranges) {
      if ((r.enable & 1) == 0) continue;
      const std::string detail = RangeError(r);
      if (detail.empty()) continue;
      Message_Box_Auto(g.heading + detail + "Please correct the address.", "Warning",
                       ui::MB_OK | ui::MB_ICONWARNING);
      return 0;
    }
  }
  if (retainEnable_ != 0) {
    // The limits are tested before the subtraction, so it works on values from 0 to kTop and
    // cannot overflow. The stop is included in the size: 0x1000 to 0x17FF differs by 0x7FF and
    // passes, 0x1000 to 0x1800 differs by 0x800 and fails.
    const bool valid = retainStart_ >= 0 && retainStart_ <= kTop && retainStop_ >= 0 &&
                       retainStop_ <= kTop && retainStop_ >= retainStart_ &&
                       retainStop_ - retainStart_ < kRetainMaxSize;
    if (!valid) {
      Message_Box_Auto(
          "'Retain Flash Address Range' error!!\r\n\r\n"
          "'Note: max size = 0x0800 (2048)  bytes\r\n\r\n"
          "Please correct an addressess.",
          "Warning", ui::MB_OK | ui::MB_ICONWARNING);
      // Stored, a range that cannot be kept would fail every erase: the
      // dialog stays open on the field to correct.
      const bool startValid = retainStart_ >= 0 && retainStart_ <= kTop;
      // A start within the limits sends the focus to the stop field, which also covers a range
      // that is reversed or too long.
      SetFocus(startValid ? kRetainStop : kRetainStart);
      return 0;
    }
  }
  return 1;
}

// Writes the copies back to g_setup. CheckRanges has to come first, because the clamping here
// would change a bad address without telling the user.
void OptionsDlg::StoreSettings() {
  // Rows that are not ticked were skipped by CheckRanges, so this is where their addresses are
  // brought within limits.
  ClampRanges();
  for (int n = 0; n < 4; ++n) {
    *kEraseKeys[n].start = erase_[n].start;
    *kEraseKeys[n].stop = erase_[n].stop;
    *kEraseKeys[n].enable = erase_[n].enable;
    *kReadKeys[n].start = read_[n].start;
    *kReadKeys[n].stop = read_[n].stop;
    *kReadKeys[n].enable = read_[n].enable;
  }
  g_setup.RetainStartAddr = retainStart_;
  g_setup.RetainStopAddr = retainStop_;
  // The index must be 0 to 3, which holds once ShowEraseMode has run.
  g_setup.FlashEraseModeIndex = CurrentEdition().eraseModeValues[static_cast<size_t>(eraseMode_)];
  g_setup.VerifyModeIndex = verifyMode_;
  g_setup.FlashReadModeIndex = readMode_;
  g_setup.FlashLockProtectionBits = protectionBits_;
  g_setup.RetainFlashDataEn = retainEnable_;
  g_setup.UnblockDebugEn = unblock_;
  g_setup.LockBitsFromCodeEnable = lockFromCode_;
  g_setup.InfoMemoryReadEn = infoRead_;
  for (int k = 0; k < 16; ++k) {
    // OnEdited does not follow the lock fields, so their text is read here. Only the low 8 bits
    // are kept: "0x1FF" is stored as 0xFF.
    lockBytes_[k] = Edit_Number(Text(kLockEdits[k]), kLockChars) & 0xFF;
    *kLockSettings[k] = lockBytes_[k];
  }
}

// Sorts notifications by kind. Typing only updates a member and redraws nothing, while a new drop
// list row or a handled click brings the controls up to date.
void OptionsDlg::OnCommand(int id, ui::Notify code) {
  if (code == ui::Notify::kChanged) {
    OnEdited(id);
    return;
  }
  if (code == ui::Notify::kSelChange && id == kWriteProtect) {
    const int position = Selection(kWriteProtect);
    // Replaces bits 1 to 3 and keeps the debug and boot bits. With 0x1F and row 2, 0x11 remains
    // and 4 is added, giving 0x15. A negative position means no row is selected and leaves the
    // bits as they were.
    if (position >= 0) protectionBits_ = (protectionBits_ & ~0xE) | (2 * position);
    UpdateControls();
    return;
  }
  if (code == ui::Notify::kClicked && OnClicked(id)) UpdateControls();
}

// Stores the number as typed, without clamping, so that CheckRanges can report it. The lambda
// parses the text only for the field whose id matches; other ids change nothing.
void OptionsDlg::OnEdited(int id) {
  const auto value = [&] { return Edit_Number(Text(id), kAddressChars); };
  for (int n = 0; n < 4; ++n) {
    if (id == kEraseStart[n]) erase_[n].start = value();
    if (id == kEraseStop[n]) erase_[n].stop = value();
    if (id == kReadStart[n]) read_[n].start = value();
    if (id == kReadStop[n]) read_[n].stop = value();
  }
  if (id == kRetainStart) retainStart_ = value();
  if (id == kRetainStop) retainStop_ = value();
}

// Applies a click to the members through two tables and then a switch. The result tells OnCommand
// whether UpdateControls is still needed: it is false where the case has already redrawn the
// controls or handles OK or Cancel.
bool OptionsDlg::OnClicked(int id) {
  // The radio buttons: the choice each sets.
  struct Choice {
    int id;
    // A pointer to the member that the button sets, so one loop serves the erase, verify and read
    // choices. The values must match the cases in the Show methods.
    int32_t OptionsDlg::*setting;
    int32_t value;
  };
  static constexpr Choice kChoices[] = {
      {kEraseAppend, &OptionsDlg::eraseMode_, 0}, {kEraseAll, &OptionsDlg::eraseMode_, 1},
      {kEraseUsed, &OptionsDlg::eraseMode_, 2},   {kEraseUser, &OptionsDlg::eraseMode_, 3},
      {kVerifyNone, &OptionsDlg::verifyMode_, 0}, {kVerifyStandard, &OptionsDlg::verifyMode_, 1},
      {kVerifyFast, &OptionsDlg::verifyMode_, 2}, {kReadAll, &OptionsDlg::readMode_, 0},
      {kReadUser, &OptionsDlg::readMode_, 3},
  };
  // The check boxes that are settings of their own.
  struct Box {
    int id;
    int32_t OptionsDlg::*setting;
  };
  static constexpr Box kBoxes[] = {
      {kInfoRead, &OptionsDlg::infoRead_},
      {kRetainEnable, &OptionsDlg::retainEnable_},
      {kUnblock, &OptionsDlg::unblock_},
  };
  // Taken as the state after the click, so the members follow the box instead of toggling by
  // themselves.
  const bool checked = IsChecked(id);
  for (int n = 0; n < 4; ++n) {
    if (id == kEraseEnable[n]) erase_[n].enable = checked ? 1 : 0;
    if (id == kReadEnable[n]) read_[n].enable = checked ? 1 : 0;
  }
  for (const Choice& choice : kChoices) {
    if (id == choice.id) this->*choice.setting = choice.value;
  }
  for (const Box& box : kBoxes) {
    if (id == box.id) this->*box.setting = checked ? 1 : 0;
  }
  switch (id) {
    case kBootProtect:
      // The bit is inverted: a ticked box clears it, as ShowProtection expects.
      protectionBits_ = checked ? (protectionBits_ & ~0x10) : (protectionBits_ | 0x10);
      return true;
    case kBlockDebug:
      protectionBits_ = checked ? (protectionBits_ & ~0x01) : (protectionBits_ | 0x01);
      return true;
    case kLockFromCode:
      lockFromCode_ = checked ? 1 : 0;
      // Opens or closes the lock fields to suit the new state. It also calls ShowProtection, so no
      // further redraw is asked for.
      ShowLockBits();
      return false;
    case kReadLockBits:
      ReadLockBitsFromCode();
      return false;
    case kOk:
      // Check, store, close, in this order: a failed check must leave both the setup and the
      // dialog as they are.
      if (CheckRanges() != 1) return false;
      StoreSettings();
      EndDialog(ui::IDOK);
      return false;
    case kCancel:
      EndDialog(ui::IDCANCEL);
      return false;
    default:
      // Radio buttons and plain boxes were handled by the loops above. The redraw then opens or
      // closes the fields that depend on them.
      return true;
  }
}

// Merges the texts row by row, so a device may replace some rows and keep the start text of the
// others. The dialog is a local object that lasts for the modal run.
void Memory_Options_Dialog(const std::array<std::string, 8>& lockTexts) {
  std::array<std::string, 8> texts = Default_Protection_Texts();
  for (size_t row = 0; row < texts.size(); ++row) {
    if (!lockTexts[row].empty()) texts[row] = lockTexts[row];
  }
  OptionsDlg dialog(texts, Main_Window());
  ui::ModalDoor::Run(dialog);
}

}  // namespace programmer
