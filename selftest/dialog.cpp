/*
 * Builds and runs the self-test window: the dialog class supplies the controls, while the SelfTest
 * it also derives from does the scanning and testing. User choices flow from OnCommand into the
 * state SelfTest reads, partly as plain fields and partly through ChooseDevice and ChooseAdapter.
 * Text flows back through the ReportChanged and ShowInterface overrides, which SelfTest calls
 * while it works. OnInit has to scan before it fills the device list, because the scan collects
 * the devices. The report can be written to a file and handed to the desktop's viewer.
 */
#include "selftest/dialog.h"

#include <algorithm>
#include <filesystem>

#include "platform/os/process.h"
#include "platform/os/whole_file.h"
#include "platform/ui/backend.h"
#include "platform/ui/modal_door.h"
#include "platform/ui/picture.h"

namespace selftest {

namespace ui = platform::ui;
using ui::ControlKind;

namespace {

// Static texts and frames without a control id of their own.
constexpr int kReportLabel = 1100;
constexpr int kDeviceLabel = 1101;
constexpr int kVccLabel = 1102;
constexpr int kResetLabel = 1103;
constexpr int kInterfaceLabel = 1104;
constexpr int kAdapterLabel = 1105;
constexpr int kHint = 1106;
// Same number as kVccLabel; the two sit in different dialogs, and an id has to be unique only
// within its own.
constexpr int kAboutText = 1102;

// The position in the list is supplyChoice: 0 leaves the target on its own supply, and position c
// stands for 2000 + 200 * c mV, so 1 is 2.2 V and 8 is 3.6 V. ApplyTestSetup and SupplyCheck
// compute with that position, so reordering or inserting items changes the voltage set and the
// limits checked.
const std::vector<std::string> kVccItems = {"External", "2.2V", "2.4V", "2.6V", "2.8V",
                                            "3.0V",     "3.2V", "3.4V", "3.6V"};
// The chosen position goes to the library unchanged as its reset time setting, so the order is
// part of the setup.
const std::vector<std::string> kResetItems = {"10 ms", "100 ms", "200 ms", "500 ms"};

// The program's icon: a small adapter with a check mark.
ui::Picture IconPicture() {
  constexpr int kSize = 32;
  ui::Picture p = ui::SolidPicture(kSize, kSize, 0xFF2E3A46);
  // No clipping: a rectangle must lie inside the 32 x 32 picture, or the write lands outside
  // pixels or in the next row.
  const auto fill = [&p](int x, int y, int w, int h, uint32_t argb) {
    for (int j = y; j < y + h; ++j) {
      for (int i = x; i < x + w; ++i) p.pixels[static_cast<size_t>(j) * kSize + i] = argb;
    }
  };
  fill(2, 2, 28, 28, 0xFF3E5064);
  fill(5, 5, 6, 6, 0xFF30D030);
  fill(13, 5, 6, 6, 0xFFE0C020);
  // The short stroke falls from (8, 18) to (14, 21), where the long one starts and climbs to (25,
  // 10).
  for (int k = 0; k < 7; ++k) fill(8 + k, 18 + k / 2, 3, 3, 0xFFF0F0F0);
  for (int k = 0; k < 12; ++k) fill(14 + k, 21 - k, 3, 3, 0xFFF0F0F0);
  return p;
}

}  // namespace

void Register_SelfTest_Pictures() {
  if (!ui::FindPicture(SelfTestDialog::kIcon)) {
    ui::RegisterPicture(SelfTestDialog::kIcon, IconPicture());
  }
}

ui::DialogSpec SelfTest_Dialog_Spec() {
  using D = SelfTestDialog;
  ui::DialogSpec spec;
  spec.id = D::kDialogId;
  spec.caption = "Self Test - Quelvane-CC  (Carvondelix Inc.)";
  spec.width = 980;
  spec.height = 620;
  spec.icon = D::kIcon;
  // The report ends at 12 + 692 = 704, which leaves 16 to this column; the column ends at 720 +
  // 248 = 968, 12 short of the window's width.
  constexpr int kRight = 720;  // the column of choices
  constexpr int kColumn = 248;
  auto& c = spec.controls;
  c.push_back({kReportLabel, ControlKind::kStatic, "Report", {12, 10, 200, 20}});
  c.push_back({D::kReport, ControlKind::kEdit, "", {12, 32, 692, 576},
               ui::kMultiLine | ui::kReadOnly | ui::kVScroll | ui::kFixedFont});
  c.push_back({kHint, ControlKind::kStatic,
               "Connect target device to YQD, select desired options and press the 'TEST' button.",
               {kRight, 10, kColumn, 58}});
  c.push_back({kDeviceLabel, ControlKind::kStatic, "Target Device", {kRight, 74, kColumn, 20}});
  c.push_back({D::kDevice, ControlKind::kDropList, "", {kRight, 96, kColumn, 26}});
  c.push_back({kVccLabel, ControlKind::kStatic, "Target's Vcc", {kRight, 130, 120, 20}});
  c.push_back({D::kVcc, ControlKind::kDropList, "", {kRight, 152, 120, 26}});
  c.push_back({kResetLabel, ControlKind::kStatic, "Reset Pulse width", {kRight + 128, 130, 120, 20}});
  c.push_back({D::kResetPulse, ControlKind::kDropList, "", {kRight + 128, 152, 120, 26}});
  c.push_back({kAdapterLabel, ControlKind::kStatic, "YQD SN:", {kRight, 190, 120, 20}});
  c.push_back({D::kAdapter, ControlKind::kDropList, "", {kRight, 212, 120, 26}});
  c.push_back({D::kScan, ControlKind::kButton, "Scan YQDs", {kRight + 128, 210, 120, 30}});
  c.push_back({kInterfaceLabel, ControlKind::kStatic, "Interface:\n\r    Select one or more.",
               {kRight, 252, kColumn, 40}});
  c.push_back({D::kFast, ControlKind::kCheckBox, "3 Mb/s", {kRight + 20, 296, 100, 22}});
  c.push_back({D::kSlow, ControlKind::kCheckBox, "1 Mb/s", {kRight + 128, 296, 100, 22}});
  c.push_back({D::kInterface, ControlKind::kStatic, "", {kRight, 328, kColumn, 22}, ui::kCentered});
  c.push_back({D::kTest, ControlKind::kDefaultButton, "TEST", {kRight, 372, kColumn, 44}});
  c.push_back({D::kPaste, ControlKind::kDefaultButton, "Paste to Notepad", {kRight, 428, kColumn, 34}});
  c.push_back({D::kExit, ControlKind::kButton, "EXIT", {kRight, 574, kColumn, 34}});
  spec.systemMenu = {{0, ""}, {D::kAboutCommand, "&About Autotest-QVMX..."}};
  return spec;
}

ui::DialogSpec About_Dialog_Spec() {
  ui::DialogSpec spec;
  spec.id = SelfTestAbout::kDialogId;
  spec.caption = "About Quelvane-CC Self Test";
  spec.width = 360;
  spec.height = 120;
  spec.icon = SelfTestDialog::kIcon;
  spec.controls = {
      {SelfTestAbout::kPicture, ControlKind::kPicture, "", {20, 20, 32, 32}},
      {kAboutText, ControlKind::kStatic, "Quelvane-CC Self Test Version 1.0", {70, 26, 270, 22}},
      {ui::IDOK, ControlKind::kDefaultButton, "OK", {250, 74, 90, 30}},
  };
  return spec;
}

SelfTestAbout::SelfTestAbout(ui::Dialog* parent) : ui::Dialog(About_Dialog_Spec(), parent) {
  Register_SelfTest_Pictures();
}

void SelfTestAbout::OnInit() {
  SetPicture(kPicture, SelfTestDialog::kIcon);
}

SelfTestDialog::SelfTestDialog(const YqdSelCalls& calls)
    : ui::Dialog(SelfTest_Dialog_Spec()), SelfTest(calls) {
  Register_SelfTest_Pictures();
}

void SelfTestDialog::OnInit() {
  SetItems(kVcc, kVccItems);
  SetItems(kResetPulse, kResetItems);
  interfaceFlags[0] = true;
  interfaceFlags[1] = false;
  SetCheck(kFast, true);
  SetCheck(kSlow, false);
  ClearReport();
  SetText(kInterface, "");
  Scan();
  supplyChoice = kSupplyDefault;
  SetSelection(kVcc, kSupplyDefault);
  interfaceUnderTest = 0;
  resetChoice = 0;
  SetSelection(kResetPulse, 0);
  FillDeviceList();
}

// A scan that ends early leaves the adapter list as it was, and the report shows how far it came.
// After a full scan position 0 matches selectedSerial: the first serial number when several were
// found, else 0 for any.
void SelfTestDialog::Scan() {
  if (ScanAdapters() != ScanEnd::kDone) return;
  SetItems(kAdapter, AdapterChoices());
  SetSelection(kAdapter, 0);
}

void SelfTestDialog::FillDeviceList() {
  SetItems(kDevice, DeviceNames());
  SetSelection(kDevice, ChooseDefaultDevice());
}

void SelfTestDialog::OnCommand(int id, ui::Notify code) {
  switch (id) {
    case kDevice:
      if (code == ui::Notify::kSelChange) ChooseDevice(Selection(kDevice));
      break;
    case kVcc:
      if (code == ui::Notify::kSelChange) {
        // A negative position becomes 0 (External), so the Vcc setting and the limits in
        // SupplyCheck are computed from a position in the list's range.
        supplyChoice = std::clamp(Selection(kVcc), 0, kSupplyChoices - 1);
      }
      break;
    case kResetPulse:
      if (code == ui::Notify::kSelChange) resetChoice = std::max(0, Selection(kResetPulse));
      break;
    case kAdapter:
      if (code == ui::Notify::kSelChange) ChooseAdapter(Selection(kAdapter));
      break;
    case kFast:
      interfaceFlags[0] = IsChecked(kFast);
      break;
    case kSlow:
      interfaceFlags[1] = IsChecked(kSlow);
      break;
    case kScan:
      Scan();
      break;
    case kPaste:
      PasteReportToNotepad();
      break;
    case kTest:
      // Runs the whole test inside this handler and returns only at its end; meanwhile the window
      // is refreshed by ReportChanged.
      RunSelfTest();
      break;
    default:
      break;
  }
}

void SelfTestDialog::OnOk() {
  // No OK button: Enter presses the default button, and nothing closes
  // the window but EXIT and its close box.
}

void SelfTestDialog::OnCancel() {
  EndDialog(ui::IDCANCEL);
}

void SelfTestDialog::OnSysCommand(int id) {
  // Ids 16 to 31 count as About: the low four bits of a system command are ignored.
  if (id >= kAboutCommand && id <= kAboutCommand + 15) {
    SelfTestAbout about(this);
    ui::ModalDoor::Run(about);
  }
}

// Replaces the control's whole text on every change and scrolls to the end. UpdateWindow is needed
// because the test occupies the button's handler, so a repaint left for later would show nothing
// until the test is over.
void SelfTestDialog::ReportChanged() {
  SetText(kReport, Report());
  ScrollToLine(kReport, std::max(0, LineCount(kReport) - 1));
  UpdateWindow();
}

void SelfTestDialog::ShowInterface(const std::string& name) {
  SetText(kInterface, name);
}

void SelfTestDialog::PasteReportToNotepad() {
  const std::filesystem::path path = std::filesystem::absolute(kReportFile);
  if (!platform::os::ReplaceFileWhole(path.string(), Report())) {
    ui::ModalDoor::MessageBox("The report could not be written to\n" + path.string(),
                              "Paste to Notepad", ui::MB_OK | ui::MB_ICONERROR, this);
    // Ends before the viewer starts, so an older report.txt is not shown as the current one.
    return;
  }
  std::string error;
  if (!platform::os::OpenWithViewer(path.string(), "", &error)) {
    ui::ModalDoor::MessageBox(
        "The report was written to\n" + path.string() + "\nbut no viewer started: " + error,
        "Paste to Notepad", ui::MB_OK | ui::MB_ICONWARNING, this);
  }
}

}  // namespace selftest
