// Dialog 107: setup on the left, the procedures and serialization next,
// the report with the banner, the lamp grid on the right, and the six
// target columns along the bottom.
#include "gang/app/gang_dialog_spec.h"

#include <string>
#include <string_view>
#include <vector>

#include "gang/app/gang_ids.h"
#include "gang/app/gang_menu.h"
#include "platform/ui/picture.h"
#include "programmer/window/lamp_pictures.h"

namespace gang {

namespace {

using platform::ui::ControlKind;
using platform::ui::ControlSpec;
using K = platform::ui::ControlKind;

// Labels and frames that no code addresses.
enum LabelId : int {
  // The plain labels count up from 3001 to 3018. The last four names are bases to which a row or
  // target index is added, so kLampColLabels + 5 is 3115. A new label must stay below 3100, and a
  // longer row must not run into the next base.
  kFrameDevice = 3001,
  kFrameCode,
  kFrameOptions,
  kFrameLock,
  kFrameSupply,
  kFrameProcedures,
  kFrameSerial,
  kFrameReport,
  kFrameLamps,
  kFrameTargets,
  kLabelDevice,
  kLabelVcc,
  kLabelIeee,
  kLabelTotal,
  kLabelBalance,
  kLabelModel,
  kLabelTarget,
  kLabelFreq,
  kLampRowLabels = 3100,   // five
  kLampColLabels = 3110,   // six
  kTargetHeaders = 3120,   // six
  kTargetRowLabels = 3130  // five
};

// Left edge and width of the four columns. A column starts 10 after the one before it ends: 10 +
// 330 + 10 = 350, 350 + 300 + 10 = 660, 660 + 376 + 10 = 1046. The edges are written out, not
// derived, so widening one column means moving those to its right.
constexpr int kColA = 10, kColAW = 330;
constexpr int kColB = 350, kColBW = 300;
constexpr int kColC = 660, kColCW = 376;  // a report line of 55 characters fits
constexpr int kColD = 1046, kColDW = 260;
constexpr int kPad = 12;
constexpr int kRow = 24;
// The lowest frame of each upper column ends at 650, for example 496 + 154 for the supply frame,
// which leaves a gap of 10 above the targets.
constexpr int kBottom = 660;  // top of the target columns

// Appends the left column from top to bottom. With the padding taken off both sides the controls
// run from x = 22 over a width of 306, so their right edge is 328.
void SetupColumn(std::vector<ControlSpec>& c) {
  const int x = kColA + kPad, w = kColAW - 2 * kPad;
  c.push_back({kFrameDevice, K::kGroupBox, "Device", {kColA, 6, kColAW, 130}});
  c.push_back({kLabelDevice, K::kStatic, "MCU:", {x, 30, 44, 20}});
  c.push_back({ids::kDeviceList, K::kDropList, "", {x + 48, 26, w - 48, kRow}});
  c.push_back({ids::kDeviceInfo, K::kStatic, "", {x, 58, w, 20}});
  c.push_back({ids::kInterfaceText, K::kStatic, "", {x, 80, w, 20}});
  c.push_back({ids::kMemoryOption, K::kStatic, "", {x, 102, w, 20}});

  c.push_back({kFrameCode, K::kGroupBox, "Code File", {kColA, 142, kColAW, 82}});
  c.push_back({ids::kOpenCodeFile, K::kButton, "Open Code File ->", {x, 164, 146, 28}});
  c.push_back({ids::kCodeFileName, K::kStatic, "", {x, 198, w, 20}});

  c.push_back({kFrameOptions, K::kGroupBox, "Options", {kColA, 230, kColAW, 118}});
  c.push_back({ids::kCodeFileReload, K::kCheckBox, "Reload Code File", {x, 250, w / 2, 22}});
  c.push_back({ids::kSnFileReload, K::kCheckBox, "Reload SN File", {x + w / 2, 250, w / 2, 22}});
  c.push_back({ids::kBlankCheckEnable, K::kCheckBox, "Enable Blank Check", {x, 276, w, 22}});
  c.push_back({ids::kBankedCode, K::kCheckBox, "32-kB Banked Placement Code", {x, 302, w, 22}});

  c.push_back({kFrameLock, K::kGroupBox, "Lock Protection Bits", {kColA, 354, kColAW, 136}});
  c.push_back({ids::kLockEnable, K::kCheckBox, "Enable", {x, 376, 90, 22}});
  // Placed from the right: x + w - 146 is 182, so the button ends at 328, flush with the inner
  // edge. The RESET button uses the same sum.
  c.push_back({ids::kWriteLockBits, K::kButton, "Write LOCK Bits", {x + w - 146, 372, 146, 28}});
  c.push_back({ids::kProtectPages, K::kStatic, "", {x, 408, w, 20}});
  c.push_back({ids::kProtectDebug, K::kStatic, "", {x, 430, w, 20}});
  c.push_back({ids::kProtectBoot, K::kStatic, "", {x, 452, w, 20}});

  c.push_back({kFrameSupply, K::kGroupBox, "Power Device from Adapter", {kColA, 496, kColAW, 154}});
  c.push_back({kLabelVcc, K::kStatic, "Vcc:", {x, 522, 36, 20}});
  c.push_back({ids::kVccList, K::kDropList, "", {x + 40, 518, 90, kRow}});
  c.push_back({ids::kPowerEnable, K::kCheckBox, "Enable", {x + 146, 520, w - 146, 22}});
  c.push_back({ids::kVccOnOff, K::kButton, "Vcc ON/OFF", {x, 552, 146, 28}});
  c.push_back({ids::kReset, K::kButton, "RESET", {x + w - 146, 552, 146, 28}});
  // Lamp numbers are shared by three columns: 0 is the banner over the report, 1 is this supply
  // lamp, and the grid takes 2 to 31. A new lamp needs a number outside these.
  c.push_back({ids::Lamp_Control(1), K::kPictureButton, "", {x, 594, 24, 24}});
  c.push_back({ids::kVoltage, K::kStatic, "", {x + 34, 596, 90, 20}});
  c.push_back({ids::kCurrent, K::kStatic, "", {x + 130, 596, 110, 20}});
}

void ProcedureColumn(std::vector<ControlSpec>& c) {
  const int x = kColB + kPad, w = kColBW - 2 * kPad;
  // Two buttons side by side with a gap of 8: the width of 276 gives halves of 134, at 362 to 496
  // and 504 to 638.
  const int half = (w - 8) / 2;
  c.push_back({kFrameProcedures, K::kGroupBox, "Procedures", {kColB, 6, kColBW, 268}});
  c.push_back({ids::kAutoProgram, K::kButton, "AUTO PROG.", {x, 28, w, 44}});
  // The ids and the captions below are two tables read with the same row and side. Swapping
  // entries in one without the other puts a caption on a button that runs a different procedure.
  const int pairs[3][2] = {{ids::kEraseFlash, ids::kBlankCheck},
                           {ids::kWriteFlash, ids::kVerifyFlash},
                           {ids::kReadCopy, ids::kVerifyLockBits}};
  const char* captions[3][2] = {{"ERASE FLASH", "BLANK CHECK"},
                                {"WRITE FLASH", "VERIFY FLASH"},
                                {"READ / COPY", "Verify LOCK Bits"}};
  for (int r = 0; r < 3; ++r) {
    // Rows start at 80, 116 and 152. The last ends at 182, just above the Script File button at
    // 188, so a fourth row would overlap it unless the buttons below and the frame are moved.
    const int y = 80 + r * 36;
    c.push_back({pairs[r][0], K::kButton, captions[r][0], {x, y, half, 30}});
    c.push_back({pairs[r][1], K::kButton, captions[r][1], {x + half + 8, y, half, 30}});
  }
  c.push_back({ids::kScriptFile, K::kButton, "Script File", {x, 188, w, 30}});
  c.push_back({ids::kNext, K::kButton, "NEXT  ( F5 )", {x, 226, w, 40}});

  c.push_back(
      {kFrameSerial, K::kGroupBox, "IEEE Address and Serialization", {kColB, 280, kColBW, 370}});
  const int bw = (w - 8) / 2;
  c.push_back({ids::kWriteSn, K::kButton, "Write SN", {x, 302, bw, kRow}});
  c.push_back({ids::kReadSn, K::kButton, "Read SN", {x + bw + 8, 302, bw, kRow}});
  c.push_back({kLabelModel, K::kStatic, "Model:", {x, 336, 50, 20}});
  c.push_back({ids::kModelText, K::kStatic, "", {x + 54, 336, w - 54, 20}});
  c.push_back({kLabelIeee, K::kStatic, "IEEE address:", {x, 364, w, 20}});
  c.push_back({ids::kIeeeOptionList, K::kDropList, "", {x, 386, w, kRow}});
  c.push_back({ids::kIeeeOptionText, K::kStatic, "", {x, 414, w, 20}});
  c.push_back({ids::kWriteIeee, K::kButton, "Write IEEE Addr.", {x, 440, bw, kRow}});
  c.push_back({ids::kReadIeee, K::kButton, "Read IEEE Addr.", {x + bw + 8, 440, bw, kRow}});
  c.push_back({ids::kListFileButton, K::kButton, "IEEE/SN File", {x, 476, 110, kRow}});
  // Read-only, like the balance field further down, so the operator can't type into it; the total
  // between them takes input.
  c.push_back(
      {ids::kListFileName, K::kEdit, "", {x + 118, 476, w - 118, kRow}, platform::ui::kReadOnly});
  c.push_back({ids::kListCaption, K::kStatic, "empty", {x, 508, 70, 20}});
  c.push_back({ids::kListCount, K::kStatic, "", {x + 74, 508, 80, 20}});
  c.push_back({kLabelTotal, K::kStatic, "Total:", {x, 544, 50, 20}});
  c.push_back({ids::kTotal, K::kEdit, "", {x + 54, 540, 80, kRow}});
  c.push_back({kLabelBalance, K::kStatic, "Balance:", {x, 576, 60, 20}});
  // Starts 10 further right than the total field because its label is wider, and is 10 narrower,
  // so both fields end at x + 134.
  c.push_back({ids::kBalance, K::kEdit, "", {x + 54 + 10, 572, 70, kRow}, platform::ui::kReadOnly});
}

void ReportColumn(std::vector<ControlSpec>& c) {
  const int x = kColC + 8, w = kColCW - 16;
  // Centres the banner, 170 wide, over the report: (376 - 170) / 2 = 103, which puts it at 763 to
  // 933.
  c.push_back(
      {ids::Lamp_Control(0), K::kPictureButton, "", {kColC + (kColCW - 170) / 2, 6, 170, 52}});
  c.push_back({kFrameReport, K::kGroupBox, "Report", {kColC, 64, kColCW, 586}});
  c.push_back({ids::kStepText, K::kStatic, "", {x, 84, w, 20}});
  c.push_back({ids::kReportBox,
               K::kEdit,
               "",
               {x, 106, w, 430},
               platform::ui::kMultiLine | platform::ui::kReadOnly | platform::ui::kVScroll |
                   platform::ui::kFixedFont | platform::ui::kSmallFont});
  // The captions take 104 and the values start 4 after them, which leaves 252. The target name and
  // the chip id share one line, 126 each.
  const int lw = 104, vx = x + lw + 4, vw = w - lw - 4;
  c.push_back({kLabelTarget, K::kStatic, "Target:", {x, 544, lw, 20}});
  c.push_back({ids::kTargetName, K::kStatic, "", {vx, 544, vw / 2, 20}});
  c.push_back({ids::kChipId, K::kStatic, "", {vx + vw / 2, 544, vw / 2, 20}});
  c.push_back({kLabelFreq, K::kStatic, "MCU Freq. [MHz]", {x, 568, lw, 20}});
  c.push_back({ids::kMcuFreq, K::kStatic, "", {vx, 568, vw, 20}});
  c.push_back({ids::kProgressBar, K::kProgress, "", {x, 616, w, 24}});
}

// Row captions in the order of the lamp numbers: row r owns lamps 2 + r * 6 to 7 + r * 6, so
// "Program / Verify" in row 3 labels lamps 20 to 25. Reordering these texts alone would put
// captions beside the wrong lamps.
constexpr const char* kLampRows[5] = {"Over All", "Connect", "Erase/Blank Check",
                                      "Program / Verify", "Lock Protection"};

void LampGrid(std::vector<ControlSpec>& c) {
  c.push_back({kFrameLamps, K::kGroupBox, "Status", {kColD, 6, kColDW, 644}});
  // A pitch of 22 holds a lamp of 20, the size the gang lamp pictures are drawn in, and a gap of
  // 2. The lamps start at 1172 and the sixth ends at 1302, only 4 inside the frame, so neither a
  // wider caption nor a wider pitch fits.
  const int labelW = 116, x0 = kColD + 10 + labelW, pitch = 22;
  for (int t = 0; t < 6; ++t) {
    // Targets count from 0 in ids and arrays but from 1 on the screen, here and in the headers of
    // the target columns.
    c.push_back({kLampColLabels + t,
                 K::kStatic,
                 std::to_string(t + 1),
                 {x0 + t * pitch, 30, 20, 20},
                 platform::ui::kCentered});
  }
  for (int row = 0; row < 5; ++row) {
    const int y = 56 + row * 40;
    c.push_back(
        {kLampRowLabels + row, K::kStatic, kLampRows[row], {kColD + 10, y + 2, labelW, 20}});
    for (int t = 0; t < 6; ++t) {
      // The two lamps before the grid shift its numbers by 2. Row 2, target 3 gives 2 + 12 + 3 =
      // 17, and the last lamp is 2 + 24 + 5 = 31.
      c.push_back(
          {ids::Lamp_Control(2 + row * 6 + t), K::kPictureButton, "", {x0 + t * pitch, y, 20, 20}});
    }
  }
}

// The order must match the vertical offsets of the controls in TargetColumns: enable at 0, serial
// number at 30, result at 60, address to write at 90, address read at 120.
constexpr const char* kTargetRows[5] = {"Target Enable", "Serial Number", "Result",
                                        "IEEE Addr. to write", "IEEE Addr. read"};

void TargetColumns(std::vector<ControlSpec>& c) {
  c.push_back(
      {kFrameTargets, K::kGroupBox, "Targets", {kColA, kBottom, kColD + kColDW - kColA, 176}});
  // Splits what lies right of the captions into six: (1306 - 12 - 162) / 6 gives 188, and the
  // remainder of 4 stays unused at the right. Fields are 8 narrower than their column, so
  // neighbours don't touch.
  const int labelW = 140, x0 = kColA + kPad + labelW, colW = (kColD + kColDW - kPad - x0) / 6;
  for (int row = 0; row < 5; ++row) {
    c.push_back({kTargetRowLabels + row,
                 K::kStatic,
                 kTargetRows[row],
                 {kColA + kPad, kBottom + 22 + row * 30 + 2, labelW, 20}});
  }
  for (int t = 0; t < 6; ++t) {
    const int x = x0 + t * colW, w = colW - 8;
    const int y = kBottom + 22;
    c.push_back(
        {kTargetHeaders + t, K::kStatic, "#" + std::to_string(t + 1), {x + 24, y + 2, 40, 20}});
    // The ids of the target fields come from tables indexed by target, not from a base plus t, so
    // this loop doesn't need them to be consecutive. The same index must mean the same target in
    // all five tables.
    c.push_back({ids::kEnableBox[t], K::kCheckBox, "", {x, y, 22, 22}});
    c.push_back({ids::kSerialField[t], K::kEdit, "", {x, y + 30, w, kRow}});
    c.push_back({ids::kResultField[t], K::kStatic, "", {x, y + 62, w, 20}});
    c.push_back({ids::kIeeeField[t], K::kEdit, "", {x, y + 90, w, kRow}});
    // Plain texts sit 2 lower than the edit fields of their neighbouring rows, hence 62 and 122
    // instead of 60 and 120. The row captions have the same offset, so they line up with these
    // texts.
    c.push_back({ids::kIeeeReadField[t], K::kStatic, "", {x, y + 122, w, 20}});
  }
}

}  // namespace

platform::ui::DialogSpec Gang_Dialog_Spec() {
  platform::ui::DialogSpec spec;
  spec.id = ids::kGangDialog;
  spec.caption = kGangCaption;
  // The size follows the right column and the target frame, with a margin of 10: 1046 + 260 + 10 =
  // 1316 wide, and 660 + 186 = 846 high for a frame that ends at 836.
  spec.width = kColD + kColDW + 10;
  spec.height = kBottom + 186;
  SetupColumn(spec.controls);
  ProcedureColumn(spec.controls);
  ReportColumn(spec.controls);
  LampGrid(spec.controls);
  TargetColumns(spec.controls);
  spec.menu = Gang_Menu_Spec();
  spec.icon = 110;
  spec.systemMenu = {{16, "&About VELDRAN..."}};
  return spec;
}

namespace {

constexpr uint32_t kFace = 0xFFEFEFEF;

// A lamp with a second, smaller dot of `mark` in its middle.
platform::ui::Picture Marked_Lamp(uint32_t fill, uint32_t mark) {
  platform::ui::Picture p = platform::ui::LampPicture(20, fill, kFace);
  // Marks pixels 7 to 12 both ways, a square of 6 with 7 free on either side of the 20. Pixels are
  // stored row by row. The bounds are fixed, so another lamp size needs new ones.
  for (int y = 7; y < 13; ++y) {
    for (int x = 7; x < 13; ++x) p.pixels[static_cast<size_t>(y * p.width + x)] = mark;
  }
  return p;
}

// A banner of the gang: the programmer's banner face with `word`; with a
// second fill, the right half of the panel takes it.
platform::ui::Picture Gang_Banner(uint32_t fill, std::string_view word, int scale = 4,
                                  uint32_t rightFill = 0) {
  platform::ui::Picture p = programmer::Banner_Picture(fill, 0xFFFFFFFF, word, scale);
  // Zero means no second fill, so it can't be used as a colour for the right half.
  if (rightFill == 0) return p;
  for (int y = 0; y < p.height; ++y) {
    for (int x = p.width / 2; x < p.width; ++x) {
      uint32_t& px = p.pixels[static_cast<size_t>(y * p.width + x)];
      // Only pixels that equal `fill` exactly change, so the white word and anything drawn in
      // another shade keep their colour. A word in the fill colour would be repainted too.
      if (px == fill) px = rightFill;
    }
  }
  return p;
}

}  // namespace

// Gang_Register_Pictures draws its banners from these words, so a change here also changes the
// pictures. A longer word may need a smaller scale there.
std::string_view Gang_Banner_Word(int picture) {
  switch (picture) {
    case ids::kBannerActive:
      return "ACTIVE";
    case ids::kBannerIdle:
      return "IDLE";
    case ids::kBannerFail:
      return "FAIL";
    case ids::kBannerPass:
      return "PASS";
    case ids::kBannerPassFail:
      return "PASS / FAIL";
    default:
      return "";
  }
}

void Gang_Register_Pictures() {
  programmer::Register_Lamp_Pictures();
  using platform::ui::LampPicture;
  using platform::ui::RegisterPicture;
  RegisterPicture(ids::kPicPassed, LampPicture(20, 0xFF20C020, kFace));
  RegisterPicture(ids::kPicFailed, LampPicture(20, 0xFFE02020, kFace));
  RegisterPicture(ids::kPicOff, LampPicture(20, 0xFF909090, kFace));
  // Marked lamps set apart states that share a fill: this one is the grey of kPicOff with a green
  // middle, kPicLocked and kPicPartly are the red of kPicFailed with a white or green one, and
  // kPicWritten is the green of kPicPassed with a grey one.
  RegisterPicture(ids::kPicRunning, Marked_Lamp(0xFF909090, 0xFF20C020));
  RegisterPicture(ids::kPicLocked, Marked_Lamp(0xFFE02020, 0xFFFFFFFF));
  RegisterPicture(ids::kPicPending, LampPicture(20, 0xFFFFD000, kFace));
  RegisterPicture(ids::kPicPartly, Marked_Lamp(0xFFE02020, 0xFF20C020));
  RegisterPicture(ids::kPicWritten, Marked_Lamp(0xFF20C020, 0xFF606060));
  // This banner and the idle one call Banner_Picture directly because they have dark words on
  // light fills, while Gang_Banner fixes the word to white.
  RegisterPicture(
      ids::kBannerActive,
      programmer::Banner_Picture(0xFFFFD000, 0xFF202020, Gang_Banner_Word(ids::kBannerActive)));
  RegisterPicture(ids::kBannerIdle, programmer::Banner_Picture(0xFFD8D8D8, 0xFF404040,
                                                               Gang_Banner_Word(ids::kBannerIdle)));
  RegisterPicture(ids::kBannerFail, Gang_Banner(0xFFE02020, Gang_Banner_Word(ids::kBannerFail)));
  RegisterPicture(ids::kBannerPass, Gang_Banner(0xFF20C020, Gang_Banner_Word(ids::kBannerPass)));
  // Green on the left half and red on the right. The word has 11 characters against 4 in PASS, so
  // it is drawn at scale 2 instead of 4.
  RegisterPicture(ids::kBannerPassFail,
                  Gang_Banner(0xFF20C020, Gang_Banner_Word(ids::kBannerPassFail), 2, 0xFFE02020));
}

}  // namespace gang
