// SerStatDlg: counts and browsing of the used list, deleting lines, and the
// filtered report "SN_list.txt".
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/setup/setup_keys.h"
#include "engine/util/files.h"
#include "engine/util/numbers.h"
#include "platform/os/whole_file.h"
#include "platform/ui/backend.h"
#include "platform/ui/modal_door.h"
#include "programmer/edition/app_state.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/edition/report.h"
#include "programmer/dialogs/serial_dialogs.h"
#include "programmer/serial/serial_number.h"
#include "programmer/edition/text_printf.h"

namespace programmer {

namespace {

namespace ids = serial_ids;
using platform::ui::ControlKind;
using platform::ui::ControlSpec;
using platform::ui::Notify;

// These ids belong to captions and frames. They start at 3301, clear of the ids in serial_ids,
// because Spec puts both sets into one dialog.
enum : int {
  kLabelFile = 3301,
  kFrameSn,
  kFrameIeee,
  kLabelTopIeee,
  kLabelTopSn,
  kLabelSelected,
  kFrameList,
};

// The line as the dialog shows it: three blanks, tabs as eight blanks.
std::string Shown(const std::string& line) {
  std::string text = "   ";
  for (char c : line) {
    if (c == '\r') break;
    if (c == '\t') {
      text += "        ";
    } else {
      text.push_back(c);
    }
  }
  return text;
}

// The lines of a text with their content only.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
  return lines;
}

// Bit of a status character in SNInfoMode and IEEEInfoMode.
int StatusBits(char c) {
  // The cast matters because tolower is undefined for negative values, which a plain char above
  // 127 can have.
  switch (std::tolower(static_cast<unsigned char>(c))) {
    case '.':
    case '(':
      return 1;
    case 'm':
      return 2;
    case 'u':
      return 4;
    case 'o':
      return 8;
    case 'n':
      return 2 | 8;
    default:
      return 0;
  }
}

// Each text is eleven characters wide so that the report's columns line up. New, missing and
// unknown statuses share the dotted text.
const char* StatusText(char c) {
  switch (std::tolower(static_cast<unsigned char>(c))) {
    case 'm':
      return "Manual     ";
    case 'u':
      return "Unmodified ";
    case 'o':
      return "Overwritten";
    case 'n':
      return "Man_OverWr ";
    default:
      return "....       ";
  }
}

// Binary mode keeps the line ends as they are, so the backup made from this text matches the file
// byte for byte. False means that the file could not be opened; an empty file gives true and an
// empty text.
bool ReadWhole(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

}  // namespace

// Works on lines as the file holds them: IEEE address first, a token starting with 'F', serial
// number, status, then the date in parentheses, the file name and the model text. Lines with fewer
// than four tokens, or without the 'F', are left out silently. The result has one tab-separated
// line for each entry that passes the filters, and is empty if none does.
std::string Sn_List_Report(const std::string& usedListText, int32_t snMode, int32_t ieeeMode) {
  std::string report;
  for (const std::string& line : Lines(usedListText)) {
    const std::vector<ListToken> tokens = List_Split(line);
    if (tokens.size() < 4 || tokens[1].text.empty() || tokens[1].text[0] != 'F') continue;
    const std::string ieee = Printf("%16.16llX", static_cast<unsigned long long>(
                                                     Hex_To_U64(tokens[0].text.c_str())));
    const std::string& status = tokens[3].text;
    // When the fourth token begins with '(', the date already starts there and the line has no
    // status. Both statuses then become '(', which the filters treat as new. If only the second
    // character is missing, the serial number's status falls back to '.', also new.
    const bool noStatus = tokens[3].pos < line.size() && line[tokens[3].pos] == '(';
    const char ieeeStatus = noStatus ? '(' : (status.size() > 0 ? status[0] : '.');
    const char snStatus = noStatus ? '(' : (status.size() > 1 ? status[1] : '.');
    // An entry is dropped only if both filters reject it. With snMode 2 and ieeeMode 0, status
    // ".m" stays because 'm' gives bit 2, while ".u" goes. With both modes 0 the report is empty.
    if ((StatusBits(snStatus) & snMode) == 0 && (StatusBits(ieeeStatus) & ieeeMode) == 0) continue;
    std::string date, file, model;
    const size_t open = line.find('(');
    // Skips the parenthesis and the character after it, then takes at most 23 characters. The
    // length test keeps substr from starting beyond the end of the line.
    if (open != std::string::npos && open + 2 < line.size()) date = line.substr(open + 2, 23);
    size_t close = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
      // The file name is the token after the closing parenthesis, which is found only where ")" is
      // a token of its own. Since close is at least 1 when found, 0 can mean that there is no
      // name; file and model then stay empty.
      if (tokens[i].text == ")" && i + 1 < tokens.size()) {
        close = i + 1;
        break;
      }
    }
    if (close != 0) {
      const ListToken& name = tokens[close];
      file = name.text.substr(0, 38);
      size_t end = name.pos + name.text.size();
      // A quoted name ends after its closing quote, so blanks inside it do not count as the start
      // of the model text. For "a b" with its opening quote at 50, the closing one is at 54 and
      // end becomes 55. If the closing quote is missing, npos + 1 wraps to 0, and the next test
      // leaves the model empty.
      if (line[name.pos] == '"') end = line.find('"', name.pos + 1) + 1;
      if (end != 0 && end < line.size()) {
        const size_t start = line.find_first_not_of(" \t", end);
        if (start != std::string::npos) model = line.substr(start, 128);
      }
    }
    report += Printf("%s\t %s\t %s\t %16s\t %s\t %s\t %s\r\n", ieee.c_str(), StatusText(ieeeStatus),
                     StatusText(snStatus), tokens[2].text.substr(0, 768).c_str(), model.c_str(),
                     date.c_str(), file.c_str());
  }
  return report;
}

// The number must count entries from 1 and skip lines without tokens, as LoadReport does, or
// another entry would be removed. A number outside the list removes no entry, yet the file is
// still rewritten with CR LF ends and without its blank lines; Delete checks the range beforehand.
// Each call overwrites the backup, so it holds only the state before the latest call.
int32_t Used_List_Delete_Line(const std::string& file, int32_t number, std::string* why) {
  std::string text;
  if (!ReadWhole(file, text)) {
    if (why) *why = "The record file could not be read.";
    return 0;
  }
  // Without a backup nothing is deleted.
  if (!platform::os::ReplaceFileWhole(file + "~", text)) {
    if (why) *why = "The backup copy of the record file could not be written.";
    return 0;
  }
  std::string kept;
  int32_t count = 0;
  for (const std::string& line : Lines(text)) {
    if (List_Split(line).empty()) continue;
    // The count rises for every line with tokens, also for the one left out, so exactly one line
    // can match.
    if (++count == number) continue;
    kept += line + "\r\n";
  }
  if (!platform::os::ReplaceFileWhole(file, kept)) {
    if (why) *why = "The record file could not be replaced.";
    return 0;
  }
  return 1;
}

platform::ui::DialogSpec SerStatDlg::Spec() {
  using K = ControlKind;
  namespace ui = platform::ui;
  std::vector<ControlSpec> c;
  auto add = [&](int id, K kind, const char* caption, int x, int y, int w, int h,
                 uint32_t style = 0) { c.push_back({id, kind, caption, {x, y, w, h}, style}); };
  add(kLabelFile, K::kStatic, "IEEE/SN record file:", 10, 14, 150, 20);
  add(ids::kReportFile, K::kEdit, "", 160, 10, 730, 24, ui::kReadOnly);
  add(kFrameSn, K::kGroupBox, "Serial numbers", 10, 42, 436, 132);
  add(kFrameIeee, K::kGroupBox, "IEEE addresses", 454, 42, 436, 132);
  // The id and name arrays run in parallel: new, unmodified, manual, overwritten. Index i must
  // mean the same in all of them, or a count would stand beside the wrong box.
  const int snBoxes[4] = {ids::kSnNew, ids::kSnKept, ids::kSnManual, ids::kSnOverwritten};
  const int snCounts[4] = {ids::kCountSnNew, ids::kCountSnKept, ids::kCountSnManual,
                           ids::kCountSnOverwritten};
  const char* snNames[4] = {"New SN", "Unmodified SN", "Manually entered SN", "Overwritten SN"};
  const int ieeeBoxes[4] = {ids::kIeeeNew, ids::kIeeeKept, ids::kIeeeManual,
                            ids::kIeeeOverwritten};
  const int ieeeCounts[4] = {ids::kCountIeeeNew, ids::kCountIeeeKept, ids::kCountIeeeManual,
                             ids::kCountIeeeOverwritten};
  const char* ieeeNames[4] = {"New IEEE Addr", "Unmodified IEEE", "Manualy entered IEEE",
                              "Overwritten IEEE"};
  // Rows are 26 apart: the last box starts at 64 + 3 * 26 = 142 and ends at 164, inside the frames
  // that end at 174.
  for (int i = 0; i < 4; ++i) {
    add(snBoxes[i], K::kCheckBox, snNames[i], 24, 64 + i * 26, 220, 22);
    add(snCounts[i], K::kStatic, "", 330, 66 + i * 26, 100, 20, ui::kRightText);
    add(ieeeBoxes[i], K::kCheckBox, ieeeNames[i], 468, 64 + i * 26, 220, 22);
    add(ieeeCounts[i], K::kStatic, "", 774, 66 + i * 26, 100, 20, ui::kRightText);
  }
  add(kLabelTopIeee, K::kStatic, "Highest IEEE address:", 10, 188, 170, 20);
  add(ids::kTopIeeeNumber, K::kStatic, "", 180, 188, 110, 20);
  add(ids::kTopIeeeLine, K::kStatic, "", 10, 210, 780, 20);
  add(ids::kDeleteTopIeee, K::kButton, "Delete", 800, 200, 90, 30);
  add(kLabelTopSn, K::kStatic, "Highest serial number:", 10, 242, 170, 20);
  add(ids::kTopSnNumber, K::kStatic, "", 180, 242, 110, 20);
  add(ids::kTopSnLine, K::kStatic, "", 10, 264, 780, 20);
  add(ids::kDeleteTopSn, K::kButton, "Delete", 800, 254, 90, 30);
  add(ids::kReportText, K::kEdit, "", 10, 296, 780, 250,
      ui::kMultiLine | ui::kReadOnly | ui::kVScroll);
  add(ids::kUp, K::kButton, "^", 800, 296, 90, 36);
  add(ids::kAtView, K::kButton, "----", 800, 404, 90, 36);
  add(ids::kDown, K::kButton, "v", 800, 510, 90, 36);
  add(kLabelSelected, K::kStatic, "Selected line:", 10, 560, 110, 20);
  add(ids::kSelectedNumber, K::kStatic, "", 120, 560, 60, 20);
  add(ids::kSelectedLine, K::kStatic, "", 10, 582, 780, 20);
  add(ids::kDeleteSelected, K::kButton, "Delete", 800, 572, 90, 30);
  add(ids::kNotePad, K::kDefaultButton, "NotePad", 600, 618, 140, 34);
  add(ids::kExit, K::kButton, "Exit", 750, 618, 140, 34);
  return {216, "IEEE Addresses and Serialization Report", 900, 664, c};
}

SerStatDlg::SerStatDlg(platform::ui::Dialog* parent) : Dialog(Spec(), parent) {}

void SerStatDlg::OnInit() {
  // Select clamps this oversized number to the line count once LoadReport has read the list.
  selected_ = 1 << 30;  // the last line
  SetText(ids::kReportFile, g_ieeeSnFileName);
  SetCheck(ids::kSnNew, g_setup.SNInfoMode & 1);
  SetCheck(ids::kSnManual, g_setup.SNInfoMode & 2);
  SetCheck(ids::kSnKept, g_setup.SNInfoMode & 4);
  SetCheck(ids::kSnOverwritten, g_setup.SNInfoMode & 8);
  SetCheck(ids::kIeeeNew, g_setup.IEEEInfoMode & 1);
  SetCheck(ids::kIeeeManual, g_setup.IEEEInfoMode & 2);
  SetCheck(ids::kIeeeKept, g_setup.IEEEInfoMode & 4);
  SetCheck(ids::kIeeeOverwritten, g_setup.IEEEInfoMode & 8);
  LoadReport();
}

// Rebuilds everything shown from the record file, so it runs at the start and after each confirmed
// deletion. The lines here have one token more in front than those in the file: the address is
// token 1, the serial number token 3 and the status token 4, against 0, 2 and 3 in Sn_List_Report.
void SerStatDlg::LoadReport() {
  // Emptied before loading, so that no text of an earlier load is read back below.
  Report_Set_Used_Entries("");
  Used_List_Load(1);
  lines_.clear();
  std::string text = Report_Used_Entries();
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);  // every line starts alike
  for (std::string& line : Lines(text)) {
    // Skipping lines without tokens keeps the numbering the same as in Used_List_Delete_Line,
    // which receives these line numbers.
    if (!List_Split(line).empty()) lines_.push_back(std::move(line));
  }
  lineCount_ = static_cast<int32_t>(lines_.size());
  uint64_t topIeee = 0;
  unsigned long long topSn = 0;
  topIeeeLine_ = 0;
  topSnLine_ = 0;
  int counts[2][4] = {};  // [sn, ieee][new, kept, manual, overwritten]
  for (int32_t i = 0; i < lineCount_; ++i) {
    const std::vector<std::string> tokens = List_Tokens(lines_[static_cast<size_t>(i)]);
    if (tokens.size() > 1) {
      const uint64_t ieee = Hex_To_U64(tokens[1].c_str());
      if (topIeeeLine_ == 0 || ieee >= topIeee) {
        topIeee = ieee;
        topIeeeLine_ = i + 1;
      }
    }
    if (tokens.size() > 3) {
      const unsigned long long sn = std::strtoull(tokens[3].c_str(), nullptr, 10);
      if (topSnLine_ == 0 || sn >= topSn) {
        topSn = sn;
        topSnLine_ = i + 1;
      }
    }
    // A line written without status characters counts in none.
    if (tokens.size() > 4 && tokens[4][0] != '(') {
      const std::string& status = tokens[4];
      for (int k = 0; k < 2 && k < static_cast<int>(status.size()); ++k) {
        const int which = k == 1 ? 0 : 1;  // the second character is the SN's
        const int bits = StatusBits(status[static_cast<size_t>(k)]);
        // The columns are not in bit order: bit 4 goes to column 1 and bit 2 to column 2. Status
        // ".u" adds one new address and one unmodified serial number. An 'n' adds to both manual
        // and overwritten, so the four counts can add up to more than the number of lines.
        if (bits & 1) ++counts[which][0];
        if (bits & 4) ++counts[which][1];
        if (bits & 2) ++counts[which][2];
        if (bits & 8) ++counts[which][3];
      }
    }
  }
  const int snIds[4] = {ids::kCountSnNew, ids::kCountSnKept, ids::kCountSnManual,
                        ids::kCountSnOverwritten};
  const int ieeeIds[4] = {ids::kCountIeeeNew, ids::kCountIeeeKept, ids::kCountIeeeManual,
                          ids::kCountIeeeOverwritten};
  for (int k = 0; k < 4; ++k) {
    SetText(snIds[k], Printf("%6.1i", counts[0][k]));
    SetText(ieeeIds[k], Printf("%6.1i", counts[1][k]));
  }
  auto show = [&](int32_t line, int lineId, int numberId) {
    if (line < 1) {
      SetText(lineId, "");
      SetText(numberId, "");
      return;
    }
    SetText(lineId, Shown(lines_[static_cast<size_t>(line - 1)]));
    SetText(numberId, Printf("Line # %5.1i", line));
  };
  show(topIeeeLine_, ids::kTopIeeeLine, ids::kTopIeeeNumber);
  show(topSnLine_, ids::kTopSnLine, ids::kTopSnNumber);
  Select(selected_);
}

// Accepts any number and brings it into the list; with an empty list selected_ is 1 although no
// line exists, which is why the empty case returns before lines_ is indexed.
void SerStatDlg::Select(int32_t line) {
  selected_ = std::clamp(line, 1, std::max(lineCount_, 1));
  std::string text;
  for (int32_t i = 0; i < lineCount_; ++i) {
    std::string& l = lines_[static_cast<size_t>(i)];
    // The first character of each line is the marker column and is overwritten here, so nothing in
    // it survives a selection. LoadReport reads its tokens before any marker is set.
    if (!l.empty()) l[0] = i + 1 == selected_ ? '>' : ' ';
    text += l + "\r\n";
  }
  SetText(ids::kReportText, text);
  if (lineCount_ == 0) {
    SetText(ids::kSelectedLine, "");
    SetText(ids::kSelectedNumber, "");
    return;
  }
  SetText(ids::kSelectedLine, Shown(lines_[static_cast<size_t>(selected_ - 1)]));
  SetText(ids::kSelectedNumber, Printf("%5.1i", selected_));
  ScrollToLine(ids::kReportText, std::max(0, selected_ - 11));
}

void SerStatDlg::Delete(int32_t line) {
  // Also catches the top lines' 0 when the list has no such value, so their buttons then do
  // nothing.
  if (line < 1 || line > lineCount_) return;
  const int answer = platform::ui::ModalDoor::MessageBox(
      "Are you sure? \r\n\r\nDelete procedure is not reversible.  ", "Warning",
      platform::ui::MB_OKCANCEL | platform::ui::MB_ICONWARNING, this);
  if (answer != platform::ui::IDOK) return;
  std::string why;
  if (Used_List_Delete_Line(g_ieeeSnFileName, line, &why) == 0) {
    platform::ui::ModalDoor::MessageBox(why + "\r\n\r\nNothing has been deleted.", "Error",
                                        platform::ui::MB_OK | platform::ui::MB_ICONERROR, this);
  }
  LoadReport();
}

void SerStatDlg::NotePad() {
  std::string text;
  // The report is made from the file itself, because lines_ has the marker column and a different
  // token order. An unreadable file gives an empty report.
  if (!ReadWhole(g_ieeeSnFileName, text)) text.clear();
  Write_Public_Text_And_Open(Sn_List_Report(text, g_setup.SNInfoMode, g_setup.IEEEInfoMode),
                             "SN_list.txt");
}

void SerStatDlg::OnOk() {
  NotePad();
}

void SerStatDlg::OnCommand(int id, Notify code) {
  if (code != Notify::kClicked) return;
  // Changes only the clicked box's bit, directly in the setup: unchecking value 4 turns mode 5
  // into 1. The list is not reloaded; the next NotePad report uses the new modes.
  auto bit = [&](int32_t& mode, int32_t value) {
    mode = IsChecked(id) ? (mode | value) : (mode & ~value);
  };
  switch (id) {
    case ids::kDeleteSelected:
      Delete(selected_);
      break;
    case ids::kDeleteTopIeee:
      Delete(topIeeeLine_);
      break;
    case ids::kDeleteTopSn:
      Delete(topSnLine_);
      break;
    case ids::kUp:
      Select(std::max(1, selected_ - 1));
      break;
    case ids::kDown:
      Select(std::min(lineCount_, selected_ + 1));
      break;
    case ids::kAtView:
      Select(FirstVisibleLine(ids::kReportText) + 11);
      break;
    case ids::kSnNew:
      bit(g_setup.SNInfoMode, 1);
      break;
    case ids::kSnManual:
      bit(g_setup.SNInfoMode, 2);
      break;
    case ids::kSnKept:
      bit(g_setup.SNInfoMode, 4);
      break;
    case ids::kSnOverwritten:
      bit(g_setup.SNInfoMode, 8);
      break;
    case ids::kIeeeNew:
      bit(g_setup.IEEEInfoMode, 1);
      break;
    case ids::kIeeeManual:
      bit(g_setup.IEEEInfoMode, 2);
      break;
    case ids::kIeeeKept:
      bit(g_setup.IEEEInfoMode, 4);
      break;
    case ids::kIeeeOverwritten:
      bit(g_setup.IEEEInfoMode, 8);
      break;
    default:
      break;
  }
}

// The main window is the parent if there is one. Run returns once the dialog has closed, and only
// then is the used-entries text that LoadReport relied on emptied.
void Serialization_Report_Dialog() {
  SerStatDlg dialog(g_app.mainDialog != nullptr ? &g_app.mainDialog->Window() : nullptr);
  platform::ui::ModalDoor::Run(dialog);
  Report_Set_Used_Entries("");
}

}  // namespace programmer
