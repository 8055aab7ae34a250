// The resource table of dialog 23 and menu 117. Four columns: setup on
// the left, the procedure buttons and serialization next, the report with
// its progress bar and the status line, and the lamp column on the right.
#include <string>

#include "programmer/edition/edition.h"
#include "programmer/single/main_dialog.h"
#include "programmer/single/main_dialog_ids.h"
#include "programmer/window/menu_table.h"

namespace programmer {

namespace {

using platform::ui::ControlKind;
using platform::ui::ControlSpec;
using platform::ui::MenuSpec;
using platform::ui::Rect;

// Labels and frames that no code addresses.
enum LabelId : int {
  // The values count up from here, so kFrameCode is 3002 and kLabelSumFlash 3021. They lie above
  // the highest id in main_dialog_ids.h, 1510, which keeps a label from sharing its id with a
  // control that code does address.
  kFrameDevice = 3001,
  kFrameCode,
  kFrameOptions,
  kFrameProtection,
  kFrameSupply,
  kFrameProcedures,
  kFrameSerial,
  kFrameReport,
  kLabelDevice,
  kLabelVcc,
  kLabelMeasured,
  kLabelIeee,
  kLabelTotal,
  kLabelBalance,
  kLabelList,
  kLabelStatus,
  kLabelTarget,
  kLabelClock,
  kLabelIeeeRead,
  kLabelSumCode,
  kLabelSumFlash,
  // The label of lamp row r gets the id 3100 + r, up to 3118 for row 18. Labels added above count
  // towards 3100 and must stop short of it.
  kLampLabels = 3100,  // one per lamp row
};

// Matched to ids::kLampIds by index alone: entry 14, "Connect (slave)", belongs to id 1504. A name
// inserted or moved here without the same change there would caption the wrong lamp.
constexpr const char* kLampNames[19] = {"Target supply",
                                        "AUTO PROGRAM",
                                        "Connect",
                                        "Erase",
                                        "Blank check",
                                        "Write",
                                        "Verify",
                                        "Read",
                                        "SN and model",
                                        "IEEE address",
                                        "Check sum",
                                        "Lock bits",
                                        "Flash clock",
                                        "AUTO PROG. (slave)",
                                        "Connect (slave)",
                                        "Erase (slave)",
                                        "Blank check (slave)",
                                        "Write (slave)",
                                        "Verify (slave)"};

// Column geometry.
constexpr int kColA = 10, kColAW = 370;
// Each column starts 10 after the end of the one before: the first ends at 10 + 370 = 380, this
// one at 690, the next at 1076. The starts are written out, so widening a column means moving all
// those to its right.
constexpr int kColB = 390, kColBW = 300;
constexpr int kColC = 700, kColCW = 376;  // a report line of 55 characters fits
constexpr int kColD = 1086, kColDW = 170;
// Taken off on both sides of the first two columns; the report column uses an inset of 8 instead.
constexpr int kPad = 12;
constexpr int kRow = 24;

}  // namespace

std::vector<MenuSpec> Main_Menu_Spec() {
  // The window contributes only its ids; the menu itself is put together by Programmer_Menu_Spec.
  return Programmer_Menu_Spec(Single_Window_Ids());
}

namespace {

// Fills the first column with five framed groups. Positions count from the dialog and not from the
// frame, so moving a frame up or down leaves its contents behind unless their y values change as
// well. The frames stand 6 apart: Device ends at 6 + 150 = 156 and Code File starts at 162.
void SetupColumn(std::vector<ControlSpec>& c) {
  using K = ControlKind;
  // Gives x = 22 and w = 346, so the contents end at 368. Controls placed from x + w end on that
  // same edge.
  const int x = kColA + kPad, w = kColAW - 2 * kPad;
  c.push_back({kFrameDevice, K::kGroupBox, "Device", {kColA, 6, kColAW, 150}});
  c.push_back({kLabelDevice, K::kStatic, "MCU:", {x, 30, 44, 20}});
  c.push_back({ids::kDeviceList, K::kDropList, "", {x + 48, 26, w - 48, kRow}});
  c.push_back({ids::kDeviceInfoTitle, K::kStatic, "Selected Device Information", {x, 58, w, 20}});
  // Empty captions in this table belong to controls with an id from main_dialog_ids.h, through
  // which other code can reach them; the private labels all have fixed texts.
  c.push_back({ids::kDeviceInfo, K::kStatic, "", {x, 78, w, 20}});
  c.push_back({ids::kInterfaceSpeed, K::kStatic, "", {x, 100, w, 20}});
  c.push_back({ids::kMemoryOption, K::kStatic, "", {x, 122, w / 2, 20}});
  c.push_back({ids::kChecksumCaption,
               K::kStatic,
               "Check Sum (Code)",
               {x + w / 2, 122, w / 2, 20},
               platform::ui::kRightText});

  c.push_back({kFrameCode, K::kGroupBox, "Code File", {kColA, 162, kColAW, 126}});
  c.push_back({ids::kOpenCodeFile, K::kButton, "Open Code File ->", {x, 184, 146, 28}});
  c.push_back({ids::kSlaveCodeFile, K::kButton, "Slave MCU Code ->", {x + w - 146, 184, 146, 28}});
  c.push_back({ids::kCodeFileName, K::kStatic, "", {x, 218, w, 20}});
  c.push_back({ids::kCodeFolder, K::kStatic, "", {x, 240, w, 20}});
  c.push_back({ids::kSlaveCodeName, K::kStatic, "", {x, 262, w, 20}});

  c.push_back({kFrameOptions, K::kGroupBox, "Options", {kColA, 294, kColAW, 142}});
  c.push_back({ids::kCodeFileReload, K::kCheckBox, "Reload Code File", {x, 314, w, 22}});
  c.push_back({ids::kBlankCheckEnable, K::kCheckBox, "Enable Blank Check", {x, 338, w, 22}});
  c.push_back({ids::kBankedCode, K::kCheckBox, "32-kB Banked Placement Code", {x, 362, w, 22}});
  c.push_back({ids::kTwoMcu,
               K::kCheckBox,
               "Programming and Pairing Master and Slave MCU's",
               {x, 386, w, 22}});
  c.push_back({ids::kLockBitsEnable, K::kCheckBox, "Write Lock Bits Enable", {x, 410, w, 22}});

  c.push_back({kFrameProtection, K::kGroupBox, "Write Protection", {kColA, 442, kColAW, 86}});
  c.push_back({ids::kProtectPages, K::kStatic, "", {x, 464, w, 20}});
  c.push_back({ids::kProtectDebug, K::kStatic, "", {x, 484, w, 20}});
  c.push_back({ids::kProtectBoot, K::kStatic, "", {x, 504, w, 20}});

  // Ends at 534 + 132 = 666, the bottom line it shares with the serialization and report frames.
  c.push_back({kFrameSupply, K::kGroupBox, "Target Supply", {kColA, 534, kColAW, 132}});
  c.push_back({kLabelVcc, K::kStatic, "Vcc:", {x, 560, 36, 20}});
  c.push_back({ids::kVccList, K::kDropList, "", {x + 40, 556, 90, kRow}});
  c.push_back({ids::kPowerEnable, K::kCheckBox, "Enable", {x + 146, 558, w - 146, 22}});
  c.push_back({ids::kPowerOnOff, K::kButton, "POWER ON/OFF", {x, 590, 146, 28}});
  c.push_back({ids::kReset, K::kButton, "RESET", {x + w - 146, 590, 146, 28}});
  c.push_back({kLabelMeasured, K::kStatic, "Measured:", {x, 630, 70, 20}});
  c.push_back({ids::kVoltage, K::kStatic, "", {x + 76, 630, 90, 20}});
  c.push_back({ids::kCurrent, K::kStatic, "", {x + 170, 630, 110, 20}});
}

void ProcedureColumn(std::vector<ControlSpec>& c) {
  using K = ControlKind;
  const int x = kColB + kPad, w = kColBW - 2 * kPad;
  // Two buttons and a gap of 8 fill the width: (276 - 8) / 2 = 134, so the right one runs from 544
  // to 678.
  const int half = (w - 8) / 2;
  c.push_back({kFrameProcedures, K::kGroupBox, "Procedures", {kColB, 6, kColBW, 302}});
  c.push_back({ids::kAutoProgram, K::kButton, "AUTO PROGRAM", {x, 28, w, 44}});
  // A cell here and the same cell of captions make one button. Swapping ids without their captions
  // would leave a button that starts something other than what it says.
  const int pairs[4][2] = {{ids::kEraseFlash, ids::kBlankCheck},
                           {ids::kWriteFlash, ids::kVerifyFlash},
                           {ids::kReadCopy, ids::kWriteLockBits},
                           {ids::kVerifyLockBits, ids::kScriptFile}};
  const char* captions[4][2] = {{"ERASE FLASH", "BLANK CHECK"},
                                {"WRITE FLASH", "VERIFY FLASH"},
                                {"READ / COPY", "Write LOCK Bits"},
                                {"Verify LOCK Bits", "Script File"}};
  for (int r = 0; r < 4; ++r) {
    // The rows start at 80, 116, 152 and 188, the last ending at 218. A fifth would start at 224
    // and run into the repeat button, which stands at a fixed 228.
    const int y = 80 + r * 36;
    c.push_back({pairs[r][0], K::kButton, captions[r][0], {x, y, half, 30}});
    c.push_back({pairs[r][1], K::kButton, captions[r][1], {x + half + 8, y, half, 30}});
  }
  c.push_back({ids::kRepeatAction, K::kButton, "Device Repeat Action", {x, 228, w, 30}});
  c.push_back({ids::kNext, K::kButton, "NEXT  ( F5 )", {x, 264, w, 36}});

  c.push_back(
      {kFrameSerial, K::kGroupBox, "IEEE Address and Serialization", {kColB, 314, kColBW, 352}});
  // The fields get 276 - 96 - 8 = 172 and the buttons start at 582. Where a label stands before a
  // field, its 44 come off the field's width, so the field still ends at 574, 8 short of the
  // button.
  const int bw = 96, fx = x, fw = w - bw - 8, bx = x + w - bw;
  c.push_back({ids::kSnCaption, K::kStatic, "Serial Number", {x, 336, w, 20}});
  c.push_back({ids::kSerialGroup, K::kStatic, "SN:", {fx, 360, 40, 20}});
  c.push_back({ids::kSnField, K::kEdit, "", {fx + 44, 356, fw - 44, kRow}});
  c.push_back({ids::kWriteSn, K::kButton, "Write SN", {bx, 356, bw, kRow}});
  c.push_back({ids::kModelLabel, K::kStatic, "Model:", {fx, 388, 40, 20}});
  c.push_back({ids::kModelText, K::kEdit, "", {fx + 44, 384, fw - 44, kRow}});
  c.push_back({ids::kReadSn, K::kButton, "Read SN", {bx, 384, bw, kRow}});
  c.push_back(
      {ids::kModelGroup, K::kStatic, "Model text is written with the SN", {fx, 412, w - 60, 20}});
  // Takes the last 56 of the line. The text before it is cut to w - 60, which leaves 4 between the
  // two.
  c.push_back(
      {ids::kModelHint, K::kStatic, "", {x + w - 56, 412, 56, 20}, platform::ui::kRightText});

  c.push_back({kLabelIeee, K::kStatic, "IEEE address:", {x, 448, w, 20}});
  c.push_back({ids::kIeeeOptionList, K::kDropList, "", {x, 468, w, kRow}});
  c.push_back({ids::kIeeeField, K::kEdit, "", {fx, 498, fw, kRow}});
  c.push_back({ids::kWriteIeee, K::kButton, "Write IEEE", {bx, 498, bw, kRow}});
  c.push_back({ids::kReadIeee, K::kButton, "Read IEEE", {bx, 526, bw, kRow}});

  c.push_back({ids::kListFileButton, K::kButton, "IEEE/SN File", {bx, 568, bw, kRow}});
  // The only edit box in this frame that cannot be typed into.
  c.push_back({ids::kListFileName, K::kEdit, "", {fx, 568, fw, kRow}, platform::ui::kReadOnly});
  c.push_back({kLabelList, K::kStatic, "Pending:", {fx, 600, 60, 20}});
  c.push_back({ids::kListKind, K::kStatic, "", {fx + 64, 600, 70, 20}});
  c.push_back({ids::kPendingCount, K::kStatic, "", {fx + 138, 600, 50, 20}});
  c.push_back({kLabelTotal, K::kStatic, "Total:", {fx, 632, 44, 20}});
  c.push_back({ids::kTotal, K::kEdit, "", {fx + 44, 628, 80, kRow}});
  c.push_back({kLabelBalance, K::kStatic, "Balance:", {fx + 136, 632, 60, 20}});
  c.push_back({ids::kBalance, K::kStatic, "", {fx + 196, 632, 60, 20}});
}

// The status line stands above the frame here, so the frame starts at 34 instead of 6 but still
// ends at 666.
void ReportColumn(std::vector<ControlSpec>& c) {
  using K = ControlKind;
  c.push_back({kLabelStatus, K::kStatic, "Status:", {kColC, 10, 52, 20}});
  c.push_back({ids::kAdapterLabel, K::kStatic, "", {kColC + 56, 10, kColCW - 56, 20}});
  c.push_back({kFrameReport, K::kGroupBox, "Report", {kColC, 34, kColCW, 632}});
  const int x = kColC + 8, w = kColCW - 16;
  c.push_back({ids::kStepText, K::kStatic, "", {x, 54, w, 20}});
  // Reaches from 76 to 510. The five result lines below follow every 22 from 518, then the
  // progress bar at 632; a taller box means moving all of them.
  c.push_back({ids::kReportBox,
               K::kEdit,
               "",
               {x, 76, w, 434},
               platform::ui::kMultiLine | platform::ui::kReadOnly | platform::ui::kVScroll |
                   platform::ui::kFixedFont | platform::ui::kSmallFont});
  // What the run learnt of the target.
  const int lw = 96, vx = x + lw + 4, vw = w - lw - 4;
  c.push_back({kLabelTarget, K::kStatic, "Target:", {x, 518, lw, 20}});
  // Name and chip id share the value part of the line, 260 / 2 = 130 each.
  c.push_back({ids::kTargetName, K::kStatic, "", {vx, 518, vw / 2, 20}});
  c.push_back({ids::kTargetId, K::kStatic, "", {vx + vw / 2, 518, vw / 2, 20}});
  c.push_back({kLabelClock, K::kStatic, "MCU MHz:", {x, 540, lw, 20}});
  c.push_back({ids::kMcuClock, K::kStatic, "", {vx, 540, vw, 20}});
  c.push_back({kLabelIeeeRead, K::kStatic, "IEEE read:", {x, 562, lw, 20}});
  c.push_back({ids::kReadIeee2, K::kStatic, "", {vx, 562, vw, 20}});
  c.push_back({kLabelSumCode, K::kStatic, "Sum (code):", {x, 584, lw, 20}});
  c.push_back({ids::kCodeSum, K::kStatic, "", {vx, 584, vw, 20}});
  c.push_back({kLabelSumFlash, K::kStatic, "Sum (flash):", {x, 606, lw, 20}});
  c.push_back({ids::kFlashSum, K::kStatic, "", {vx, 606, vw, 20}});
  c.push_back({ids::kProgressBar, K::kProgress, "", {x, 632, w, 24}});
}

void LampColumn(std::vector<ControlSpec>& c) {
  using K = ControlKind;
  c.push_back({ids::kLampBanner, K::kPictureButton, "", {kColD, 10, kColDW, 52}});
  c.push_back({ids::kAdapterSerialText, K::kStatic, "", {kColD, 68, kColDW, 20}});
  // Stops at 19 although kLampIds has 20 entries: the last is the banner, already placed above,
  // and kLampNames has no entry for it.
  for (int row = 0; row < 19; ++row) {
    // Row 0 lies at 94 and row 18 at 634, its picture ending at 658. Another row would end at 688,
    // below the dialog's height of 674.
    const int y = 94 + row * 30;
    c.push_back({ids::kLampIds[row], K::kPictureButton, "", {kColD, y, 24, 24}});
    c.push_back(
        {kLampLabels + row, K::kStatic, kLampNames[row], {kColD + 30, y + 2, kColDW - 30, 20}});
  }
}

}  // namespace

// Only describes the window and creates nothing: the four column functions append to one list of
// controls, and the menu and the edition's details are added to it.
platform::ui::DialogSpec Main_Dialog_Spec() {
  platform::ui::DialogSpec spec;
  spec.id = ids::kMainDialog;
  spec.caption = "Quelvane-CC";
  // Follows the last column: 1086 + 170 + 10 = 1266, with the margin that the first column has on
  // its left.
  spec.width = kColD + kColDW + 10;
  // Written out, unlike the width: 8 more than the 666 where the frames end. Taller columns need
  // it raised by hand.
  spec.height = 674;
  SetupColumn(spec.controls);
  ProcedureColumn(spec.controls);
  ReportColumn(spec.controls);
  LampColumn(spec.controls);
  spec.menu = Main_Menu_Spec();
  const Edition& edition = CurrentEdition();
  spec.caption = std::string(edition.programName);
  spec.icon = edition.iconId;
  // The list is replaced as a whole, so the edition's About entry is the only one in it.
  spec.systemMenu = {{edition.aboutSysCommand, std::string(edition.aboutMenuText)}};
  return spec;
}

}  // namespace programmer
