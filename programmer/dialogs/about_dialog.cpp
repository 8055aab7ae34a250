/*
 * Builds and runs two modal dialogs, the About box and the splash. For each, a spec function lays
 * out the controls, the constructor passes that spec to Dialog, and OnInit fills the controls in.
 * The About box takes its software texts from the caller and its adapter texts from
 * g_adapterIdentity, which it refreshes first when the link is open. It ends on the Exit button,
 * the splash on its timer.
 */
#include "programmer/dialogs/about_dialog.h"

#include <cstdio>
#include <cstring>

#include "engine/adapter/adapter.h"
#include "engine/link/link.h"
#include "platform/ui/modal_door.h"
#include "platform/ui/picture.h"
#include "programmer/edition/app_state.h"
#include "programmer/dialogs/dialog_common.h"
#include "programmer/edition/edition.h"

namespace programmer {

namespace ui = platform::ui;
using ui::ControlKind;

namespace {

constexpr int kGroupSoftware = 3301;
constexpr int kGroupAdapter = 3302;
constexpr int kLabelBase = 3310;  // the labels of the rows, in row order

constexpr int kSerialShownFrom = 20040000;  // lower numbers are no real serial
constexpr size_t kBootTextLength = 13;

// One line of the form: the id and text of the label, and the id of the read-only field beside it.
struct Row {
  int label;
  const char* text;
  int value;
};

}  // namespace

ui::DialogSpec About_Dialog_Spec() {
  ui::DialogSpec spec;
  spec.id = AboutPrg::kDialogId;
  spec.caption = "About Programmer";
  spec.width = 620;
  spec.height = 456;
  constexpr int kPicW = 150;
  // The layout is derived from the window width: the groups start at 174 and are 434 wide, labels
  // start at 188, and values start at 364 with a width of 230.
  constexpr int kGroupX = 12 + kPicW + 12;
  constexpr int kGroupW = 620 - kGroupX - 12;
  constexpr int kLabelX = kGroupX + 14;
  constexpr int kLabelW = 170;
  constexpr int kValueX = kLabelX + kLabelW + 6;
  constexpr int kValueW = kGroupX + kGroupW - 14 - kValueX;
  constexpr int kRow = 26;
  spec.controls.push_back({AboutPrg::kPicture, ControlKind::kPicture, "", {12, 16, kPicW, 190}});
  spec.controls.push_back(
      {kGroupSoftware, ControlKind::kGroupBox, "Software", {kGroupX, 8, kGroupW, 30 + 4 * kRow}});
  const Row software[] = {{kLabelBase + 0, "Software Name:", AboutPrg::kSoftwareName},
                          {kLabelBase + 1, "Software Part Number:", AboutPrg::kPartNumber},
                          {kLabelBase + 2, "Software Version:", AboutPrg::kVersion},
                          {kLabelBase + 3, "Software Release Date:", AboutPrg::kReleaseDate}};
  int y = 32;
  for (const Row& r : software) {
    spec.controls.push_back({r.label, ControlKind::kStatic, r.text, {kLabelX, y + 3, kLabelW, 20}});
    spec.controls.push_back(
        {r.value, ControlKind::kEdit, "", {kValueX, y, kValueW, 22}, ui::kReadOnly});
    y += kRow;
  }
  // Follows the software group, which ends at 8 + 30 + 104 = 142, with a gap of 10, so the adapter
  // group starts at 152. Its height of 238 ends it at 390, above the Exit button at 414. A further
  // row in either group moves these by 26.
  const int adapterTop = 8 + 30 + 4 * kRow + 10;
  spec.controls.push_back({kGroupAdapter,
                           ControlKind::kGroupBox,
                           "USB Flash Programming Adapter",
                           {kGroupX, adapterTop, kGroupW, 30 + 8 * kRow}});
  // The last three rows have label ids of their own and no text, because OnInit writes or blanks
  // those labels depending on the adapter's answer.
  const Row adapter[] = {{kLabelBase + 4, "Serial Number", AboutPrg::kSerial},
                         {kLabelBase + 5, "Adapter Type", AboutPrg::kAdapterType},
                         {kLabelBase + 6, "Hardware PN", AboutPrg::kHardwarePn},
                         {kLabelBase + 7, "Silicon SN", AboutPrg::kSiliconSn},
                         {kLabelBase + 8, "Boot Software PN", AboutPrg::kBootPn},
                         {AboutPrg::kCommonLabel, "", AboutPrg::kCommonText},
                         {AboutPrg::kMApiLabel, "", AboutPrg::kMApiText},
                         {AboutPrg::kSApiLabel, "", AboutPrg::kSApiText}};
  y = adapterTop + 24;
  for (const Row& r : adapter) {
    spec.controls.push_back({r.label, ControlKind::kStatic, r.text, {kLabelX, y + 3, kLabelW, 20}});
    spec.controls.push_back(
        {r.value, ControlKind::kEdit, "", {kValueX, y, kValueW, 22}, ui::kReadOnly});
    y += kRow;
  }
  spec.controls.push_back(
      {AboutPrg::kExit, ControlKind::kButton, "Exit", {620 - 12 - 100, 456 - 12 - 30, 100, 30}});
  return spec;
}

AboutPrg::AboutPrg(std::array<std::string, 4> software, ui::Dialog* parent)
    : Dialog(About_Dialog_Spec(), parent), software_(std::move(software)) {}

void AboutPrg::OnInit() {
  Register_Dialog_Pictures();
  // The control and its picture share one number here, unlike in the splash, and the picture must
  // be registered before it is set.
  SetPicture(kPicture, kPicture);
  int32_t hasFirmwareInfo = 0;
  // With the link closed the adapter is not asked; the fields then show what g_adapterIdentity
  // already holds, and the firmware rows stay blank.
  if (g_link.openFlag != 0) {
    Adapter_Identify();
    hasFirmwareInfo = Adapter_Read_Firmware_Info();
  }
  const AdapterIdentity& id = g_adapterIdentity;
  SetText(kSoftwareName, software_[0]);
  SetText(kPartNumber, software_[1]);
  SetText(kVersion, software_[2]);
  SetText(kReleaseDate, software_[3]);

  char text[64];
  // The bound itself is excluded: 20040000 shows question marks, 20040001 shows its digits.
  if (id.serial > kSerialShownFrom) {
    std::snprintf(text, sizeof text, "%8.8li", static_cast<long>(id.serial));
  } else {
    std::snprintf(text, sizeof text, "????????");
  }
  SetText(kSerial, text);
  SetText(kAdapterType, id.productText);
  SetText(kHardwarePn, id.versionText);
  const uint64_t unique = Adapter_Unique_Number();
  // Prints the low 48 bits as three groups of four hex digits, high group first, so 0x123456789ABC
  // gives "1234 5678 9ABC". The shift binds tighter than the mask, so no brackets are needed.
  std::snprintf(text, sizeof text, "%4.4lX %4.4lX %4.4lX",
                static_cast<unsigned long>(unique >> 32 & 0xFFFF),
                static_cast<unsigned long>(unique >> 16 & 0xFFFF),
                static_cast<unsigned long>(unique & 0xFFFF));
  SetText(kSiliconSn, text);
  // The texts of the boot loader, the flash image and the two RAM images.
  const bool info = hasFirmwareInfo == 1;
  // Only the first 13 characters are shown; a shorter text is kept whole. Without firmware info
  // the field is blanked.
  SetText(kBootPn, info ? std::string(id.firmwareTexts[0]).substr(0, kBootTextLength) : "");
  SetText(kCommonLabel, info ? "Common Firmware" : "");
  SetText(kMApiLabel, info ? "M-API Firmware" : "");
  SetText(kSApiLabel, info ? "S-API Firmware" : "");
  // The indexes are not consecutive: texts 1, 3 and 4 are shown and text 2 is left out, so keep
  // each index with its label.
  SetText(kCommonText, info ? id.firmwareTexts[1] : "");
  SetText(kMApiText, info ? id.firmwareTexts[3] : "");
  SetText(kSApiText, info ? id.firmwareTexts[4] : "");
}

void AboutPrg::OnCommand(int id, ui::Notify code) {
  if (id == kExit && code == ui::Notify::kClicked) EndDialog(ui::IDOK);
}

void Show_About_Dialog(const std::array<std::string, 4>& software) {
  AboutPrg dialog(software, Main_Window());
  ui::ModalDoor::Run(dialog);
}

void About_Dialog(const Edition& edition) {
  // Copies the edition's texts into strings in the order AboutPrg expects; OnInit picks them by
  // index, so a swap here would put a text in the wrong field.
  Show_About_Dialog({std::string(edition.programName), std::string(edition.partNumber),
                     std::string(edition.version), std::string(edition.releaseDate)});
}

// ---------------------------------------------------------------- splash

ui::DialogSpec Splash_Dialog_Spec() {
  ui::DialogSpec spec;
  spec.id = StartUp2View::kDialogId;
  spec.width = 480;
  spec.height = 270;
  spec.popup = true;
  // The picture covers the whole 480 by 270 window, so the two sizes must change together.
  spec.controls = {{StartUp2View::kPicture, ControlKind::kPicture, "", {0, 0, 480, 270}}};
  return spec;
}

StartUp2View::StartUp2View(ui::Dialog* parent) : Dialog(Splash_Dialog_Spec(), parent) {}

void StartUp2View::OnInit() {
  Register_Dialog_Pictures();
  SetPicture(kPicture, kBitmap);
  // The timer is the splash's own way to close; without it the modal run in Show_Splash would hold
  // up the start.
  SetTimer(kTimer, kShowMs);
}

void StartUp2View::OnTimer(int id) {
  if (id != kTimer) return;
  // Stopped before the dialog ends, so the repeating timer cannot call EndDialog a second time.
  KillTimer(kTimer);
  EndDialog(ui::IDOK);
}

void Show_Splash() {
  if (g_app.noDisplay) return;
  StartUp2View dialog(Main_Window());
  ui::ModalDoor::Run(dialog);
}

}  // namespace programmer
