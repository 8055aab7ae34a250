/*
 * Lays out the plug-in's three dialogs and moves values between their controls and
 * UvDriverSettings. Each spec function builds the control table that a constructor hands to
 * Dialog; in the setup dialogs OnInit then fills the controls from the settings and OnCommand
 * writes changes straight back into the caller's object. Neither dialog undoes anything on Cancel,
 * so the code that runs them must keep a copy and restore it. The cache boxes and the download
 * boxes share one flags word, which is why bits are changed singly. The modeless dialog holds no
 * settings and only passes activation and closing on to its hooks.
 */
#include "uvdriver/dialogs.h"

#include <cstdio>
#include <limits>

#include "platform/ui/modal_door.h"

namespace uvdrv {

namespace ui = platform::ui;
using ui::ControlKind;

namespace {

// Frames and labels only: OnCommand has no case for them, but their ids must stay clear of those
// it does handle.
constexpr int kGroupAdapter = 5020;
constexpr int kGroupCache = 5021;
constexpr int kLabelVcc = 5022;
constexpr int kLabelSpeed = 5023;
constexpr int kGroupDownload = 5024;

constexpr size_t kSerialChars = 15;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// A check box that stands for one bit of the settings' flags.
void Set_Flag(int32_t* flags, int32_t bit, bool checked) {
  if (checked) {
    *flags |= bit;
  } else {
    *flags &= ~bit;
  }
}

}  // namespace

// Skips blanks, gathers digits, skips blanks again, and then the text must be used up. " 20000001
// " gives 20000001; "12 34" stops at the 3 and gives nothing, as does "-5", whose minus is not a
// digit.
std::optional<int32_t> SerialFromText(const std::string& full) {
  // The cut comes first, so whatever stands after the fifteenth character is ignored rather than
  // refused.
  const std::string text = full.substr(0, kSerialChars);
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  const size_t first = i;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');  // 15 digits stay far inside 64 bits
  }
  if (i == first) return std::nullopt;
  while (i < text.size() && IsBlank(text[i])) ++i;
  // The limit is checked before the cast narrows the value: 2147483647 passes, 2147483648 does
  // not.
  if (i != text.size() || value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

// ---- 5000: YQD and Target Setup -----------------------------------------

ui::DialogSpec SetupDialogSpec() {
  ui::DialogSpec spec;
  spec.id = SetupDlg::kDialogId;
  spec.caption = "YQD and Target Setup";
  spec.width = 420;
  spec.height = 232;
  spec.controls = {
      {kGroupAdapter, ControlKind::kGroupBox, "YQD Settings", {12, 10, 236, 170}},
      {kLabelVcc, ControlKind::kStatic, "Vcc:", {26, 40, 60, 20}},
      {SetupDlg::kVcc, ControlKind::kDropList, "", {92, 36, 140, 26}},
      {kLabelSpeed, ControlKind::kStatic, "Speed:", {26, 74, 60, 20}},
      {SetupDlg::kSpeed, ControlKind::kDropList, "", {92, 70, 140, 26}},
      {SetupDlg::kAnyAdapter, ControlKind::kRadio, "Any YQD", {26, 108, 200, 24}, ui::kGroup},
      {SetupDlg::kSerialAdapter, ControlKind::kRadio, "YQD SN:", {26, 140, 90, 24}},
      {SetupDlg::kSerial, ControlKind::kEdit, "", {120, 140, 112, 24}},
      {kGroupCache, ControlKind::kGroupBox, "Cache Options", {260, 10, 148, 170}},
      {SetupDlg::kCacheDataCheck, ControlKind::kCheckBox, "Cache &Data", {274, 40, 124, 24}},
      {SetupDlg::kCacheXdataCheck, ControlKind::kCheckBox, "Cache &Xdata", {274, 74, 124, 24}},
      {SetupDlg::kCacheCodeCheck, ControlKind::kCheckBox, "Cache &Code", {274, 108, 124, 24}},
      {ui::IDOK, ControlKind::kDefaultButton, "OK", {212, 192, 92, 28}},
      {ui::IDCANCEL, ControlKind::kButton, "Cancel", {316, 192, 92, 28}},
  };
  return spec;
}

SetupDlg::SetupDlg(UvDriverSettings& settings, ui::Dialog* parent)
    : Dialog(SetupDialogSpec(), parent), settings_(settings) {}

void SetupDlg::OnInit() {
  // The row number is what OnCommand stores as vccIndex, so reordering these rows changes what a
  // stored index selects.
  SetItems(kVcc, {" External", "  2.2 V", "  2.4 V", "  2.6 V", "  2.8 V", "  3.0 V", "  3.2 V",
                  "  3.4 V", "  3.6 V"});
  SetSelection(kVcc, ClampedVccIndex(settings_.vccIndex));
  SetItems(kSpeed, {"  fast", "  slow"});
  SetSelection(kSpeed, SpeedWord(settings_));
  SetCheck(kCacheDataCheck, settings_.flags & kCacheIdata);
  SetCheck(kCacheXdataCheck, settings_.flags & kCacheXdata);
  SetCheck(kCacheCodeCheck, settings_.flags & kCacheCode);
  char serial[24];
  // Pads to eight digits behind one blank, so 123 shows as " 00000123"; SerialFromText skips the
  // blank and reads the zeros as plain decimal.
  std::snprintf(serial, sizeof serial, " %8.8li", static_cast<long>(settings_.serial));
  SetText(kSerial, serial);
  ShowAdapterChoice();
}

// Sets both radio buttons and the number field from the one stored flag, so they cannot disagree.
// Runs at the start and again after a click on either button.
void SetupDlg::ShowAdapterChoice() {
  const bool any = settings_.anyAdapter != 0;
  SetCheck(kAnyAdapter, any);
  SetCheck(kSerialAdapter, !any);
  Enable(kSerial, !any);
}

void SetupDlg::OnCommand(int id, ui::Notify code) {
  auto setFlag = [&](int32_t bit) { Set_Flag(&settings_.flags, bit, IsChecked(id)); };
  switch (id) {
    case kVcc:
      // The test for a negative selection keeps "nothing selected" from being stored as an index.
      if (code == ui::Notify::kSelChange && Selection(kVcc) >= 0)
        settings_.vccIndex = Selection(kVcc);
      return;
    case kSpeed:
      if (code == ui::Notify::kSelChange && Selection(kSpeed) >= 0) {
        settings_.speedIndex = Selection(kSpeed);
      }
      return;
    case kCacheDataCheck:
      if (code == ui::Notify::kClicked) setFlag(kCacheIdata);
      return;
    case kCacheXdataCheck:
      if (code == ui::Notify::kClicked) setFlag(kCacheXdata);
      return;
    case kCacheCodeCheck:
      if (code == ui::Notify::kClicked) setFlag(kCacheCode);
      return;
    case kAnyAdapter:
    case kSerialAdapter:
      if (code != ui::Notify::kClicked) return;
      settings_.anyAdapter = id == kAnyAdapter ? 1 : 0;
      ShowAdapterChoice();
      // Comes after ShowAdapterChoice because that call is what enables the field.
      if (id == kSerialAdapter) SetFocus(kSerial);
      return;
    default:
      return;
  }
}

void SetupDlg::OnOk() {
  const std::optional<int32_t> serial = SerialFromText(Text(kSerial));
  if (settings_.anyAdapter == 0) {
    // A typo would otherwise mean any adapter, and the connect erases
    // whatever chip that adapter reaches.
    if (!serial || *serial < kFirstAdapterSerial || *serial > kLastAdapterSerial) {
      ui::ModalDoor::MessageBox(kSerialRangeText, Spec().caption, ui::MB_OK | ui::MB_ICONWARNING,
                                this);
      // EndDialog is not reached on this path, so the dialog stays open and the stored serial
      // keeps its old value.
      SetFocus(kSerial);
      return;
    }
  }
  // Also reached with "Any YQD" chosen: the range is not applied then, and a text without a
  // readable number leaves the stored serial as it was.
  if (serial) settings_.serial = *serial;
  EndDialog(ui::IDOK);
}

// ---- 5002: Flash Download Setup -----------------------------------------

ui::DialogSpec FlashDownloadDialogSpec() {
  ui::DialogSpec spec;
  spec.id = FlashDownloadDlg::kDialogId;
  spec.caption = "Flash Download Setup";
  spec.width = 300;
  spec.height = 178;
  spec.controls = {
      {kGroupDownload, ControlKind::kGroupBox, "Download Function", {12, 10, 276, 116}},
      {FlashDownloadDlg::kErase, ControlKind::kCheckBox, "Erase Flash", {28, 36, 240, 24}},
      {FlashDownloadDlg::kProgram, ControlKind::kCheckBox, "Program Flash", {28, 64, 240, 24}},
      {FlashDownloadDlg::kVerify, ControlKind::kCheckBox, "Verify Flash", {28, 92, 240, 24}},
      {ui::IDOK, ControlKind::kDefaultButton, "OK", {92, 138, 92, 28}},
      {ui::IDCANCEL, ControlKind::kButton, "Cancel", {196, 138, 92, 28}},
  };
  return spec;
}

FlashDownloadDlg::FlashDownloadDlg(UvDriverSettings& settings, ui::Dialog* parent)
    : Dialog(FlashDownloadDialogSpec(), parent), settings_(settings) {}

namespace {
// Ties each check box to its bit for both OnInit and OnCommand, so a new box needs a case here. 0
// means the id is none of the boxes.
int32_t DownloadBitOf(int id) {
  switch (id) {
    case FlashDownloadDlg::kErase:
      return kDownloadErase;
    case FlashDownloadDlg::kProgram:
      return kDownloadProgram;
    case FlashDownloadDlg::kVerify:
      return kDownloadVerify;
    default:
      return 0;
  }
}
}  // namespace

void FlashDownloadDlg::OnInit() {
  for (int id : {kErase, kProgram, kVerify}) SetCheck(id, settings_.flags & DownloadBitOf(id));
}

void FlashDownloadDlg::OnCommand(int id, ui::Notify code) {
  const int32_t bit = DownloadBitOf(id);
  if (bit == 0 || code != ui::Notify::kClicked) return;
  Set_Flag(&settings_.flags, bit, IsChecked(id));
}

// ---- 5001: Modeless Dialog ----------------------------------------------

ui::DialogSpec ModelessDialogSpec() {
  ui::DialogSpec spec;
  spec.id = ModelessDlg::kDialogId;
  spec.caption = "Modeless Dialog";
  spec.width = 340;
  spec.height = 72;
  spec.controls = {
      {ModelessDlg::kText,
       ControlKind::kStatic,
       "A dummy modeless dialog with no functions !",
       {16, 26, 308, 22},
       ui::kCentered},
  };
  return spec;
}

ModelessDlg::ModelessDlg() : Dialog(ModelessDialogSpec()) {}

// The hooks are empty until SetHooks has run, and calling an empty std::function throws, hence the
// test.
void ModelessDlg::OnActivate(bool active) {
  if (onActive_) onActive_(active);
}

// The hook runs after EndDialog has returned. ModelessClosed in dialogs_table.cpp then still asks
// this object for its WindowPlace, so the object must outlive the hook.
void ModelessDlg::OnCancel() {
  EndDialog(ui::IDCANCEL);
  if (onClosed_) onClosed_();
}

}  // namespace uvdrv
