/*
 * Builds the text listings of code images and flash data, shows them in modal dialogs and saves
 * them to files. The listings read the shared g_code, g_setup and flash range as they stand, 16
 * bytes a line, and all byte lines go through Mem_View_Format_Line so that their columns agree. A
 * MemViewDialog builds its listing when it opens and again when another target is picked, and
 * keeps the text for pasting. The copy path runs from Read_Copy_Open_Saved through Flash_View to
 * TargetMemViewDlg::Copy, which hands the chosen path back in g_copyFilePath. Images must be
 * loaded or read before a view is opened.
 */
#include "programmer/window/views.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/code/code_file.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/target_state.h"
#include "engine/util/files.h"
#include "platform/ui/backend.h"
#include "platform/ui/modal_door.h"
#include "programmer/dialogs/dialog_common.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/edition.h"
#include "programmer/files/code_file_read.h"
#include "programmer/show/run_text.h"

namespace programmer {

namespace ui = platform::ui;
using ui::ControlKind;

// Result of the flash view's Copy button. TargetMemViewDlg::OnInit empties it, so an empty path
// after Flash_View means that nothing was copied.
std::string g_copyFilePath;
std::string g_copyFileTitle;

namespace {

constexpr int kLineBytes = 16;
// 60 columns of address, hex bytes and bar, then 16 characters: 60 + 16 = 76.
constexpr int kLineWidth = 76;  // up to the line end
// Banks are 32 KB, so an address with these bits all 0 starts a bank.
constexpr int32_t kBankMask = 0x7FFF;

// Passed as the mask where a line's 16 bytes are all to be shown, whatever the image's own mask
// says.
const uint8_t kAllDefined[kLineBytes] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Always hands over three values; snprintf ignores those the format does not use. Text beyond 159
// characters is cut.
std::string Format(const char* format, int32_t a, int32_t b = 0, int32_t c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

// `a` must be the bank's first address. 0x8000 gives bank 1 and the range 0x08000 - 0x0FFFF.
void BankHeader(std::string& out, int32_t a) {
  out +=
      Format("\r\n============== Code Memory - Bank %1.1i (0x%5.5X - 0x%5.5X)===========\r\n\r\n",
             (a >> 15) & 0xF, a, a + kBankMask);
}

bool AnyDefined(const uint8_t* defined) {
  return std::any_of(defined, defined + kLineBytes, [](uint8_t d) { return d != 0; });
}

std::string BlankText(int32_t a) {
  return Format("0x%4.4X:       ------- b l a n k ----(all 0xFF)------- \r\n\r\n", a);
}

const char* const kNoDifferences = "      : ====  No differencies found.  ====\r\n\r\n";

}  // namespace

// ---------------------------------------------------------------- lines

void Mem_View_Format_Line(std::string& line, const uint8_t defined[16], const uint8_t data[16]) {
  // Padding with blanks comes first, because the plain resize below would fill a short line with
  // NUL characters. That second resize then only cuts a line that is too long.
  if (line.size() < static_cast<size_t>(kLineWidth)) line.resize(kLineWidth, ' ');
  line.resize(kLineWidth);
  for (int k = 0; k < kLineBytes; ++k) {
    // Bytes 0 to 7 start at columns 8 to 29 and bytes 8 to 15 at columns 34 to 55, so the two
    // halves stand apart. Byte 8, for example, is at 10 + 24 = 34.
    const int column = (k < 8 ? 8 : 10) + 3 * k;
    // An undefined byte stays as "..", which keeps its two columns and cannot be taken for a
    // value.
    char field[4] = "..";
    if (defined[k]) std::snprintf(field, sizeof field, "%2.2X", data[k]);
    line[column] = field[0];
    line[column + 1] = field[1];
    line[column + 2] = ' ';
  }
  // Columns 32 and 33 belong to no byte, so they are blanked here in case the caller's line
  // already held text there.
  line[31] = line[32] = line[33] = ' ';
  line[58] = '|';
  line[59] = ' ';
  // Bytes 32 to 127 stand as themselves (127 too); the others as '.'.
  for (int k = 0; k < kLineBytes; ++k) {
    const bool shown = defined[k] && data[k] >= 32 && data[k] <= 127;
    line[60 + k] = shown ? static_cast<char>(data[k]) : '.';
  }
  line += "\r\n";
}

std::string Mem_View_Line(int32_t address, const uint8_t defined[16], const uint8_t data[16]) {
  // A four-digit address makes a prefix of 8 characters, just up to the first byte's column. From
  // 0x10000 on the prefix has 9, and the first byte overwrites its last blank, so the columns
  // still line up.
  std::string line = Format("0x%4.4X: ", address);
  Mem_View_Format_Line(line, defined, data);
  return line;
}

// ---------------------------------------------------------------- listings

std::string Code_View_Listing(int slave) {
  // A nonzero `slave` lists the second image, in the same form.
  const CodeImage& image = slave ? g_code.slaveImage : g_code.image;
  std::string out;
  out.reserve(1 << 16);
  // A run of undefined lines inside the flash gives one gap text, at the run's first address;
  // gapOpen is set while such a run lasts.
  bool gapOpen = false;
  // Set once and never cleared, so the warning stands only before the first line outside the
  // flash.
  bool outsideShown = false;
  // Each step reads 16 bytes of data and mask, which relies on kImageSize being a multiple of 16.
  for (int32_t a = 0; a < kImageSize; a += kLineBytes) {
    if ((a & kBankMask) == 0) {
      BankHeader(out, a);
      // A gap that crosses a bank boundary is announced again under the new bank's header.
      gapOpen = false;
    }
    const bool any = AnyDefined(image.defined + a);
    if (Devtable_Range_In_Flash(0, a, 1)) {
      if (any) {
        out += Mem_View_Line(a, image.defined + a, image.data + a);
        gapOpen = false;
      } else if (!gapOpen) {
        out += Format("0x%4.4X:       -------------- g a p ---------------- \r\n\r\n", a);
        gapOpen = true;
      }
    } else if (any) {
      if (!outsideShown) {
        out += "\r\n!!!!! Data out of the Flash Memory Space - Ignored !!!!!\r\n\r\n";
        outsideShown = true;
      }
      out += Mem_View_Line(a, image.defined + a, image.data + a);
    }
  }
  return out;
}

std::string Flash_View_Listing() {
  std::string out;
  out.reserve(1 << 16);
  // The information page is listed only if the device has one and the setup has its reading
  // enabled.
  if (g_infoSize > 0 && g_setup.InfoMemoryReadEn) {
    // The device's size is held to the buffer's, so that neither the range in the header nor the
    // loop goes past g_infoMemory.
    const int32_t size = std::min<int32_t>(g_infoSize, sizeof g_infoMemory);
    out +=
        Format("\r\n===== Information Page Memory (as XRAM) - (0x%4.4X - 0x%4.4X) ======\r\n\r\n",
               g_infoAddr, g_infoAddr + size - 1);
    bool blankOpen = false;
    // Only full lines are listed, so no read passes `size`: with a size of 40 the offsets are 0
    // and 16.
    for (int32_t offset = 0; offset + kLineBytes <= size; offset += kLineBytes) {
      const uint8_t* bytes = g_infoMemory + offset;
      if (std::any_of(bytes, bytes + kLineBytes, [](uint8_t b) { return b != 0xFF; })) {
        out += Mem_View_Line(g_infoAddr + offset, kAllDefined, bytes);
        blankOpen = false;
      } else if (!blankOpen) {
        out += BlankText(g_infoAddr + offset);
        blankOpen = true;
      }
    }
  }
  // A negative end means there is no flash range to list.
  if (g_flashEnd >= 0) {
    bool blankOpen = false;
    // Starting one line before address 0 makes a listing that begins at 0 count as continuous, so
    // no empty line precedes it.
    int32_t previous = -kLineBytes;  // the last line listed or counted as blank
    for (int32_t a = 0; a <= g_flashEnd && a < kImageSize; a += kLineBytes) {
      if ((a & kBankMask) == 0) {
        BankHeader(out, a);
        blankOpen = false;
      }
      // The two skips leave blankOpen and `previous` alone. Blank lines on both sides of a skipped
      // stretch therefore share one text, while a data line after it is set off by an empty line.
      if (!Devtable_Range_In_Flash(1, a, 1)) continue;
      if (!AnyDefined(g_code.readMask + a)) continue;
      const uint8_t* bytes = g_code.readBack + a;
      if (std::any_of(bytes, bytes + kLineBytes, [](uint8_t b) { return b != 0xFF; })) {
        // After a line at 0x0100 the next at 0x0110 follows directly, while one at 0x0140 gets an
        // empty line first.
        if (previous != a - kLineBytes) out += "\r\n";
        out += Mem_View_Line(a, kAllDefined, bytes);
        blankOpen = false;
      } else if (!blankOpen) {
        out += BlankText(a);
        blankOpen = true;
      }
      // Blank lines count too, so data right after a blank run is not taken for a jump in the
      // addresses.
      previous = a;
    }
  }
  return out;
}

std::string Compare_Flash_Listing() {
  std::string out =
      "      :   ============  Data Result Comparation.  =============\r\n"
      "      :   == Only data from the code file that does not match==\r\n"
      "      :   ==    with the Flash Memory data is displayed.     ==\r\n"
      "      :   ==   Extra data from the Flash Memory is ignored.  ==\r\n\r\n"
      "      : First Line  - Data from the Code File.\r\n"
      "      : Second Line - Data from the Flash Memory.\r\n\r\n";
  // outsideRun is set while consecutive listed lines lie outside the flash range, so that their
  // heading is written once per run.
  bool outsideRun = false;
  // Only mismatches inside the flash range set this. Code data outside the range is listed but not
  // counted, so the no-differences text can still follow it.
  bool anyMarked = false;
  for (int32_t a = 0; a < kImageSize; a += kLineBytes) {
    const uint8_t* defined = g_code.image.defined + a;
    const uint8_t* data = g_code.image.data + a;
    // The line's first address decides for all its 16 bytes.
    if (a < g_flashStart || a > g_flashEnd) {
      if (!AnyDefined(defined)) continue;
      if (!outsideRun) {
        out += "      :== Data from the Code File Only. ==\r\n";
        out += "      :== Data out of the Flash Memory Space of the selected CCxxxx == \r\n\r\n";
        outsideRun = true;
      }
      out += Mem_View_Line(a, kAllDefined, data);
      continue;
    }
    // Back inside the range, the legend for the line pairs is repeated, since the heading of the
    // outside run no longer applies. This happens even if no mismatch follows.
    if (outsideRun) {
      out += "\r\n\r\n      :== Data from the Code File and from Flash Memory. == \r\n\r\n";
      out += "      : First Line  - Data from the Code File.\r\n";
      out += "      : Second Line - Data from Flash Memory.\r\n\r\n";
      outsideRun = false;
    }
    uint8_t marked[kLineBytes];
    bool any = false;
    for (int k = 0; k < kLineBytes; ++k) {
      // Only bytes that the code file defines are compared; extra flash data never marks a byte. A
      // file byte 0x12 against 0x34 read back is marked, while equal bytes show as ".." in both
      // lines.
      marked[k] = defined[k] && data[k] != g_code.readBack[a + k] ? 1 : 0;
      any = any || marked[k];
    }
    if (!any) continue;
    anyMarked = true;
    // Both lines use the same mask, so each mismatch stands in the same column of the pair.
    out += Mem_View_Line(a, marked, data);
    out += Mem_View_Line(a, marked, g_code.readBack + a);
    out += "\r\n";
  }
  if (!anyMarked) out += kNoDifferences;
  return out;
}

// Compares g_code.image, the current file, with g_code.writeImage, which must hold the second file
// by now. Unlike the comparison with the flash, it works both ways: a byte that only one file
// defines is a difference too.
std::string Compare_Codes_Listing() {
  std::string out =
      "      :   ========== Code Files Data Result Comparation.  ===========\r\n"
      "      : Code located in the space 0x00000 to 0x1FFFF where \r\n"
      "      : the Flash memory in the CCxxxx can be found is compared.\r\n"
      "      : Only data from code files that does not match is displayed.\r\n"
      "      : First Line  - Data from the Current Code File.\r\n"
      "      : Second Line - Data from the Second Code File.\r\n\r\n";
  bool anyDifferent = false;
  for (int32_t a = 0; a < kImageSize; a += kLineBytes) {
    uint8_t first[kLineBytes];
    uint8_t second[kLineBytes];
    bool any = false;
    for (int k = 0; k < kLineBytes; ++k) {
      const bool d1 = g_code.image.defined[a + k] != 0;
      const bool d2 = g_code.writeImage.defined[a + k] != 0;
      // Data is compared only where both files define the byte. If just the first defines it,
      // `first` shows its value and `second` shows "..".
      const bool differs =
          (d1 || d2) && (d1 != d2 || g_code.image.data[a + k] != g_code.writeImage.data[a + k]);
      first[k] = differs && d1 ? 1 : 0;
      second[k] = differs && d2 ? 1 : 0;
      any = any || differs;
    }
    if (!any) continue;
    anyDifferent = true;
    out += Mem_View_Line(a, first, g_code.image.data + a);
    out += Mem_View_Line(a, second, g_code.writeImage.data + a);
    out += "\r\n";
  }
  if (!anyDifferent) out += kNoDifferences;
  return out;
}

// ---------------------------------------------------------------- dialogs

namespace {

constexpr int kViewWidth = 740;
constexpr int kViewHeight = 600;
// The button row is 32 high and ends 12 above the lower edge: 600 - 12 - 32 = 556.
constexpr int kButtonY = kViewHeight - 12 - 32;

struct ButtonRow {
  int id;
  const char* text;
};

// Lays out a view from top to bottom: optional target buttons, the column header, the read-only
// text and the row of push buttons. `buttons` must not be empty, because the button width is
// divided by their number.
ui::DialogSpec ViewSpec(int id, const char* caption, int textId,
                        std::initializer_list<ButtonRow> buttons, bool targetButtons = false) {
  ui::DialogSpec spec;
  spec.id = id;
  spec.caption = caption;
  spec.width = kViewWidth;
  spec.height = kViewHeight;
  // The edition's target buttons stand in a row above the header.
  int top = 10;
  // Null for an edition without target selection; the view then has no target row even if asked
  // for one.
  const ViewTargetSelector* targets = CurrentEdition().viewTargets;
  if (targetButtons && targets != nullptr) {
    int x = 12;
    for (size_t t = 0; t < targets->buttonIds.size(); ++t) {
      // The group style on the first radio button alone makes the whole row one group.
      spec.controls.push_back({targets->buttonIds[t],
                               ControlKind::kRadio,
                               "#" + std::to_string(t + 1),
                               {x, 8, 56, 24},
                               t == 0 ? ui::kGroup : 0});
      x += 64;
    }
    // The row pushes the header and the text down, from 10 to 40.
    top += 30;
  }
  // The header's "00" stands over the first byte column of the lines.
  spec.controls.push_back({MemViewDialog::kHeader,
                           ControlKind::kStatic,
                           kMemViewHeader,
                           {12 + 4 + 2 * 8, top, kViewWidth - 40, 20},
                           ui::kFixedFont});
  // `top` cancels out in the lower edge, top + 24 + 556 - 34 - top = 546, so the text ends 10
  // above the buttons with or without the target row.
  spec.controls.push_back({textId,
                           ControlKind::kEdit,
                           "",
                           {12, top + 24, kViewWidth - 24, kButtonY - 34 - top},
                           ui::kMultiLine | ui::kReadOnly | ui::kVScroll | ui::kFixedFont});
  const int n = static_cast<int>(buttons.size());
  constexpr int kGap = 12;
  // Five buttons get (740 - 24 - 48) / 5 = 133 each; two would get 352 and are held to 150.
  const int kButtonW = std::min(150, (kViewWidth - 24 - (n - 1) * kGap) / n);
  // The row is aligned to the right edge: two buttons of 150 start at 740 - 12 - 300 - 12 = 416.
  int x = kViewWidth - 12 - n * kButtonW - (n - 1) * kGap;
  for (const ButtonRow& b : buttons) {
    spec.controls.push_back({b.id, ControlKind::kButton, b.text, {x, kButtonY, kButtonW, 32}});
    x += kButtonW + kGap;
  }
  return spec;
}

}  // namespace

// `textId` must be the id of the edit control in `spec`, since the listing is written there.
MemViewDialog::MemViewDialog(ui::DialogSpec spec, int textId, std::string notepadName,
                             ui::Dialog* parent)
    : Dialog(std::move(spec), parent), textId_(textId), notepadName_(std::move(notepadName)) {}

void MemViewDialog::OnInit() {
  // This comes before the listing is built, because it may select another target.
  ShowTargetButtons();
  listing_ = BuildListing();
  SetText(textId_, listing_);
  UpdateWindow();
}

// Brings the target row in line with the data at hand. If the selected target has no data, the
// first one that has takes its place; if none has, the selection stays and all the buttons are
// disabled.
void MemViewDialog::ShowTargetButtons() {
  const ViewTargetSelector* targets = CurrentEdition().viewTargets;
  // A view laid out without the target row lacks the first button's control, so that one test
  // stands for the whole row.
  if (targets == nullptr || targets->buttonIds.empty() || !HasControl(targets->buttonIds[0])) {
    return;
  }
  const int count = static_cast<int>(targets->buttonIds.size());
  if (!targets->hasData(targets->selected())) {
    for (int t = 0; t < count; ++t) {
      if (targets->hasData(t)) {
        targets->select(t);
        break;
      }
    }
  }
  for (int t = 0; t < count; ++t) {
    const int id = targets->buttonIds[static_cast<size_t>(t)];
    Enable(id, targets->hasData(t));
    SetCheck(id, t == targets->selected());
  }
}

// Returns true if `id` is a target button, and the caller then handles the event no further. The
// listing is rebuilt for the new target; `keepLine` returns the text to the line that was at the
// top.
bool MemViewDialog::HandleTargetButton(int id, bool keepLine) {
  const ViewTargetSelector* targets = CurrentEdition().viewTargets;
  if (targets == nullptr) return false;
  for (size_t t = 0; t < targets->buttonIds.size(); ++t) {
    if (targets->buttonIds[t] != id) continue;
    // Read before SetText replaces the text that the line number refers to.
    const int firstLine = FirstVisibleLine(textId_);
    targets->select(static_cast<int>(t));
    ShowTargetButtons();
    listing_ = BuildListing();
    SetText(textId_, listing_);
    if (keepLine) ScrollToLine(textId_, firstLine);
    return true;
  }
  return false;
}

// Passes on the stored listing_ rather than the control's text, so listing_ must be kept equal to
// what is shown.
void MemViewDialog::PasteToNotepad() {
  Write_Public_Text_And_Open(listing_, notepadName_);
}

void MemViewDialog::ClearListing() {
  listing_.clear();
  SetText(textId_, "");
}

MemoryViewDlg::MemoryViewDlg(int slave, ui::Dialog* parent)
    : MemViewDialog(ViewSpec(kDialogId, "File Code Data", kText,
                             {{kConvert, "Convert to TI format"},
                              {kNotepad, "Paste to Notepad"},
                              {kExit, "Exit"}}),
                    kText, "MemView.txt", parent),
      slave_(slave) {}

void MemoryViewDlg::OnCommand(int id, ui::Notify code) {
  if (code != ui::Notify::kClicked) return;
  if (id == kConvert) {
    // The same choice as in Code_View_Listing, so the exported image is the one on view.
    const CodeImage& image = slave_ ? g_code.slaveImage : g_code.image;
    Code_Export_Text_File(1, slave_ ? "code_MCU2.txt" : "code_mem.txt", image.data, image.defined);
  } else if (id == kNotepad) {
    PasteToNotepad();
  } else if (id == kExit) {
    EndDialog(ui::IDOK);
  }
}

TargetMemViewDlg::TargetMemViewDlg(bool copy, ui::Dialog* parent)
    : MemViewDialog(ViewSpec(kDialogId, "Flash Memory Data", kText,
                             {{kTiHex, "TI hex (*.txt)"},
                              {kIntel, "INTEL (*.hex)"},
                              {kCopy, "Copy"},
                              {kNotepad, "Paste to Notepad"},
                              {kExit, "Exit"}},
                             true),
                    kText, "MemView.txt", parent),
      copy_(copy) {}

void TargetMemViewDlg::OnInit() {
  // Cleared on every opening, so a path from an earlier copy cannot be taken for the result of
  // this one.
  g_copyFilePath.clear();
  g_copyFileTitle.clear();
  // Copy closes the view for a caller that goes on with the saved file, so the button works only
  // when Flash_View was asked for it.
  Enable(kCopy, copy_);
  MemViewDialog::OnInit();
}

void TargetMemViewDlg::OnCommand(int id, ui::Notify code) {
  if (code != ui::Notify::kClicked) return;
  // Target buttons come first, and the line is kept so that the same place can be seen for one
  // target after another.
  if (HandleTargetButton(id, true)) return;
  switch (id) {
    case kTiHex:
      Code_Export_Text_File(1, "Target_m.txt", g_code.readBack, g_code.readMask);
      return;
    case kIntel:
      Code_Export_Text_File(1 | kCodeFileExtended, "Target_m.hex", g_code.readBack,
                            g_code.readMask);
      return;
    case kCopy:
      Copy();
      return;
    case kNotepad:
      PasteToNotepad();
      return;
    case kExit:
      EndDialog(ui::IDOK);
      return;
    default:
      return;
  }
}

void TargetMemViewDlg::Copy() {
  ui::FileDialogRequest request;
  request.save = true;
  request.title = "Copy";
  request.filter = "Texas Instruments format (*.txt)|*.txt||";
  request.start = g_app.codeFileName;
  request.defaultExtension = "txt";
  const std::optional<std::string> path = ui::ModalDoor::FileDialog(request, this);
  // A cancelled file dialog leaves the view open and g_copyFilePath empty.
  if (!path) return;
  g_copyFilePath = *path;
  // The title is the part after the last slash: "/tmp/a.txt" gives "a.txt", and a path without a
  // slash is its own title.
  const size_t slash = path->find_last_of('/');
  g_copyFileTitle = slash == std::string::npos ? *path : path->substr(slash + 1);
  // Exactly where the user chose: the public folder is only for the
  // files the views write under fixed names.
  Code_Write_Image_File(kCodeFileTiTxt, path->c_str(), g_code.readBack, g_code.readMask);
  EndDialog(ui::IDOK);
}

CompareMemViewDlg::CompareMemViewDlg(ui::Dialog* parent)
    : MemViewDialog(ViewSpec(kDialogId, "Comparation Code and Flash Memory Data", kText,
                             {{kNotepad, "Paste to Notepad"}, {kExit, "Exit"}}, true),
                    kText, "MemView.txt", parent) {}

void CompareMemViewDlg::OnCommand(int id, ui::Notify code) {
  if (code != ui::Notify::kClicked) return;
  // The top line is not kept here: the listing holds only differences, so the same line number
  // means another address for another target.
  if (HandleTargetButton(id, false)) return;
  if (id == kNotepad) {
    PasteToNotepad();
  } else if (id == kExit) {
    ClearListing();
    EndDialog(ui::IDOK);
  }
}

CompareCodesViewDlg::CompareCodesViewDlg(ui::Dialog* parent)
    : MemViewDialog(ViewSpec(kDialogId, "Two Code Data Files Comparation Result", kText,
                             {{kNotepad, "Paste to Notepad"}, {kExit, "Exit"}}),
                    kText, "CodesView.txt", parent) {}

void CompareCodesViewDlg::OnCommand(int id, ui::Notify code) {
  if (code != ui::Notify::kClicked) return;
  if (id == kNotepad) {
    PasteToNotepad();
  } else if (id == kExit) {
    // The Exit button drops the second file's image, which served this comparison, together with
    // the listing made from it.
    Code_Clear_Write_Image();
    ClearListing();
    EndDialog(ui::IDOK);
  }
}

void Code_View(int slave) {
  MemoryViewDlg dialog(slave, Main_Window());
  ui::ModalDoor::Run(dialog);
}

// Returns once the view is closed. With `copy` set the caller then finds the chosen path in
// g_copyFilePath.
void Flash_View(bool copy) {
  TargetMemViewDlg dialog(copy, Main_Window());
  ui::ModalDoor::Run(dialog);
}

void Compare_Memory_View() {
  CompareMemViewDlg dialog(Main_Window());
  ui::ModalDoor::Run(dialog);
}

void Compare_Two_Code_Files_View() {
  CompareCodesViewDlg dialog(Main_Window());
  ui::ModalDoor::Run(dialog);
}

// ---------------------------------------------------------------- save as

namespace {

// Asks for a code-file name (starting at the one chosen last) and writes
// with `write` in the format of its extension; the path, or empty.
template <typename Write>
std::string SaveCodeFileAs(const char* title, std::string& last, Write write) {
  ui::FileDialogRequest request;
  request.save = true;
  request.title = title;
  request.filter = Code_File_Filter(1);
  request.start = last;
  static const char* const kExtensions[] = {"txt", "txt", "s19", "hex"};
  // The file type in use picks the extension offered: 2 gives "s19" and 3 gives "hex". Values
  // outside 1 to 3 take entry 0, which keeps the index inside the table.
  request.defaultExtension =
      kExtensions[g_codeFileType >= 1 && g_codeFileType <= 3 ? g_codeFileType : 0];
  const std::optional<std::string> path = ui::ModalDoor::FileDialog(request, Main_Window());
  if (!path) return {};
  // Remembered before the write, so the next dialog starts at this name even if the write fails.
  last = *path;
  const size_t slash = path->find_last_of('/');
  const size_t dot = path->find_last_of('.');
  // A dot counts only in the file name itself: in "/a.b/code" the last dot comes before the last
  // slash, so there is no extension.
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  int32_t type = Code_File_Type(hasExtension ? path->c_str() + dot + 1 : "");
  // A type that is not recognised is written in the kCodeFileTiTxt format instead of being
  // refused.
  if (type == kCodeFileUnknown) type = kCodeFileTiTxt;
  // Only a result of 1 from `write` counts as success; otherwise the caller gets an empty path,
  // the same as after a cancel.
  return write(type, path->c_str()) == 1 ? *path : std::string();
}

}  // namespace

std::string Code_Save_As_Dialog() {
  // Each of the two save dialogs has its own `last`, so saving the memory does not change where
  // the code dialog starts.
  static std::string last;
  return SaveCodeFileAs("Save Code as", last, [](int32_t type, const char* path) {
    return Code_Write_Main_File(type, path);
  });
}

void Memory_Save_As_Dialog() {
  static std::string last;
  SaveCodeFileAs("Save Memory as", last, [](int32_t type, const char* path) {
    return Code_Write_Memory_File(type, path, g_code.readBack);
  });
}

namespace {

// Keeps the end of a long path, where the file name is. With a count of 100, a path of 120
// characters becomes "..." and its last 100.
std::string Last_Chars(const std::string& text, size_t count) {
  return text.size() > count ? "..." + text.substr(text.size() - count) : text;
}

}  // namespace

// Saves the flash contents through the view's Copy button, opens that file as the code file and
// adjusts the setup for programming a new device. Returns 1 when the file was opened, and 0 when
// nothing was copied or the read failed. `codeBoxes` are the window's boxes to be unchecked along
// with the settings cleared here.
int32_t Read_Copy_Open_Saved(std::span<const BoxRole> codeBoxes) {
  Flash_View(true);
  if (g_copyFilePath.empty()) return 0;
  g_setup.BankedPlacementCode = 0;
  g_setup.TwoMCUEnable = 0;
  for (BoxRole box : codeBoxes) Set_Box(box, false);
  if (ReadCodeFile(CodeRead::kMain, g_copyFilePath) != 1) return 0;
  g_setup.FlashEraseModeIndex = 1;
  // The old states are noted before they are cleared, so that the message names only the features
  // that were really switched off.
  const bool serial = g_setup.SerializationEnable != 0;
  const bool model = g_setup.ModelTextEnable != 0;
  g_setup.SerializationEnable = 0;
  g_setup.ModelTextEnable = 0;
  // The panel is redrawn after the features are cleared, so that it shows the new state; without a
  // run window, or while a run is stopping, this is skipped.
  if (RunWindow* w = Run_Window(); w != nullptr && !Run_Stopping()) w->RefreshStatusPanel();
  std::string text = "Contents of the Flash Memory has been saved in the file\r\n   ";
  text += Last_Chars(g_copyFilePath, 100);
  text +=
      "\r\nand opened as a current Code File.\r\n\r\n"
      "Note:\r\n"
      " * The [All Memory] option in [Write/Erase/Verify Address Range] has been selected.\r\n";
  if (serial) text += " * Serialization feature has been disabled.\r\n";
  if (model) text += " * Model/Group/Revision feature has been disabled.\r\n";
  text +=
      "\r\nPlease replace the original device with the new device.\r\n\r\n"
      "Please press 'OK' if it is done and then use the standard\r\n"
      "buttons like 'AUTOPROGRAM' to program the new device.\r\n";
  Ask(text, "Copy Flash", ui::MB_OK);
  return 1;
}

}  // namespace programmer
