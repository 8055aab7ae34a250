/*
 * Builds the main code image from several files and keeps a list of what was read. AddCodeFile and
 * AddFileContents take the same path: limit check, file choice, a read into the image, the
 * warnings of CheckRead, then the count and a list line. fileCount_ steers this path, since
 * ImageArgument uses it to tell the reader whether to replace the image or add to it.
 * g_codeOutsideWarning and g_codeOverwriteWarning are read after each file, for the messages and
 * for the OK or ERROR mark. The image changes with each read, and Exit only closes the dialog.
 */
#include "programmer/dialogs/combine_dialog.h"

#include <cstdio>
#include <optional>

#include "engine/code/code_file.h"
#include "engine/code/code_image.h"
#include "engine/util/files.h"
#include "platform/ui/backend.h"
#include "platform/ui/modal_door.h"
#include "programmer/edition/app_state.h"
#include "programmer/dialogs/dialog_common.h"
#include "programmer/edition/edition.h"
#include "programmer/edition/message_box.h"

namespace programmer {

namespace ui = platform::ui;
using ui::ControlKind;

namespace {

constexpr int kGroupStart = 3701;
constexpr int kLabelStart = 3702;
constexpr int kGroupList = 3703;
constexpr size_t kStartChars = 10;

// Only '/' separates directories here. A path without one is returned whole, and a path ending in
// one gives an empty name.
std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Looks for the dot in the file name alone, so a dot in a directory does not count: "v1.2/code"
// gives an empty string and "v1.2/a.b.hex" gives "hex".
std::string Extension(const std::string& path) {
  const std::string name = FileName(path);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

}  // namespace

std::string Combine_Name_Text(const std::string& path) {
  if (path.size() < 36) return path;
  // A path of 60 characters whose file name has 12 becomes 35 + 5 + 12 = 52 characters.
  return path.substr(0, 35) + "..../" + FileName(path);
}

ui::DialogSpec Combine_Files_Dialog_Spec() {
  using D = CombineFiles;
  ui::DialogSpec spec;
  spec.id = D::kDialogId;
  spec.caption = "Combine Files";
  spec.width = 620;
  spec.height = 400;
  spec.controls = {
      {D::kAddCode, ControlKind::kButton, "Add Code File", {12, 14, 180, 32}},
      {kGroupStart, ControlKind::kGroupBox, "", {12, 56, 180, 140}},
      {D::kAddContents, ControlKind::kButton, "Add File Contents", {24, 72, 156, 32}},
      {kLabelStart, ControlKind::kStatic, "Start Address in Flash", {24, 116, 156, 20}},
      {D::kStartAddress, ControlKind::kEdit, "", {24, 140, 120, 24}},
      {D::kClearAll, ControlKind::kButton, "Clear All", {12, 304, 180, 32}},
      {D::kExit, ControlKind::kButton, "Exit", {12, 352, 180, 32}},
      {kGroupList, ControlKind::kGroupBox, "Combined files", {204, 8, 404, 380}},
      {D::kList,
       ControlKind::kEdit,
       "",
       {216, 32, 380, 344},
       ui::kMultiLine | ui::kReadOnly | ui::kVScroll | ui::kFixedFont},
  };
  return spec;
}

CombineFiles::CombineFiles(ui::Dialog* parent) : Dialog(Combine_Files_Dialog_Spec(), parent) {}

// Resets the dialog's own state but leaves the image alone. With the count at 0, the first file
// read is what replaces the image.
void CombineFiles::OnInit() {
  fileCount_ = 0;
  list_.clear();
  startAddress_ = 0;
  SetText(kStartAddress, Hex4_Text(startAddress_));
}

void CombineFiles::OnCommand(int id, ui::Notify code) {
  if (id == kStartAddress && code == ui::Notify::kChanged) {
    // Not checked: bytes a start places below 0 or past the top are never
    // stored (the reader drops them and the file's line says ERROR).
    startAddress_ = Edit_Number(Text(kStartAddress), kStartChars);
    return;
  }
  if (code != ui::Notify::kClicked) return;
  switch (id) {
    case kAddCode:
      AddCodeFile();
      return;
    case kAddContents:
      AddFileContents();
      return;
    case kClearAll:
      ClearAll();
      return;
    case kExit:
      EndDialog(ui::IDOK);
      return;
    default:
      return;
  }
}

// A file that fails to read is not counted, so after a failed first file the next one is again
// read as kImageMain and not added.
int32_t CombineFiles::ImageArgument() const {
  return fileCount_ == 0 ? kImageMain : kImageMainAdd;
}

bool CombineFiles::LimitReached() {
  // The callers test this before they read, so the 40th file is still accepted at a count of 39
  // and the next one is refused.
  if (fileCount_ < kMaxFiles) return false;
  Message_Box_Auto("Numbers of combined files reach the limit.", "Error",
                   ui::MB_OK | ui::MB_ICONERROR);
  return true;
}

void CombineFiles::AddLine(const std::string& line) {
  list_ += line + "\r\n";
  // Keeps the newest 2000 characters and cuts from the front, possibly in the middle of a line: at
  // 2022 characters the first 22 go. fileCount_ is not affected, so the numbering goes on.
  if (list_.size() > kListKeep) list_.erase(0, list_.size() - kListKeep);
  SetText(kList, list_);
  ScrollToLine(kList, LineCount(kList) > 0 ? LineCount(kList) - 1 : 0);
  UpdateWindow();
}

void CombineFiles::AddCodeFile() {
  if (LimitReached()) return;
  ui::FileDialogRequest request;
  request.title = "Add Code File";
  request.filter = Code_File_Filter(0);
  // Only the first file starts from the application's current code file name; later requests leave
  // the start unset.
  if (fileCount_ == 0) request.start = g_app.codeFileName;
  const std::optional<std::string> path = ui::ModalDoor::FileDialog(request, this);
  if (!path) return;
  // ReadCodeFile has already told the user about a failure, so this returns without a message and
  // leaves count and list as they were.
  if (ReadCodeFile(*path) != 1) return;
  ++fileCount_;
  char head[40];
  // The mark depends on the warning flags only. A file with excess or overwritten data is still
  // counted and listed, but as ERROR.
  std::snprintf(head, sizeof head,
                g_codeOutsideWarning || g_codeOverwriteWarning ? "File %1.1i - ERROR: "
                                                               : "File %1.1i - OK   : ",
                fileCount_);
  AddLine(head + FileName(*path));
}

int32_t CombineFiles::ReadCodeFile(const std::string& path) {
  // Opened only to find out whether the file can be read, and closed at once; the reader gets the
  // path and not this handle.
  std::FILE* file = File_Open_Read(path.c_str());
  if (file == nullptr) {
    Message_Box_Auto("Open File or Read File Error\r\n\r\n" + path, "Error",
                     ui::MB_OK | ui::MB_ICONWARNING);
    return 0;
  }
  std::fclose(file);
  const std::string name = Combine_Name_Text(path);
  // The extension alone selects the format, so a file with an unknown one is refused before the
  // image is touched.
  const int32_t type = Code_File_Type(Extension(path).c_str());
  if (type == kCodeFileUnknown) {
    Message_Box_Auto(name + " \r\n\r\nThis in not a valid Code File", "Warning",
                     ui::MB_OK | ui::MB_ICONWARNING);
    return 0;
  }
  const int32_t result =
      Code_Read_File(ImageArgument(), type, path.c_str(), FileName(path).c_str());
  if (result != 1) {
    Message_Box_Auto("The Code File \r\n\r\n" + name + " \r\n\r\nis invalid. Reading terminated !!",
                     "Error", ui::MB_OK | ui::MB_ICONERROR);
  }
  // Also runs when the read failed, so warnings can follow the error message. The result goes back
  // unchanged, and the caller counts the file only when it is 1.
  CheckRead(path, false);
  return result;
}

// Relies on global flags and on the image as the read left them, so it has to run straight after
// the read. The three checks are independent, and one file can bring up several messages.
void CombineFiles::CheckRead(const std::string& path, bool binary) {
  const std::string name = Combine_Name_Text(path);
  if (g_codeOutsideWarning) {
    Message_Box_Auto("The Code File \r\n" + name +
                         "\r\ncontains data outside of the CCxxxx\r\n"
                         "Device Flash Memory space!!\r\n\r\n"
                         "Detected: \r\n"
                         "  - data outside of the FLASH space\r\n"
                         "\r\nPlease Check the Code file, source code or compiler setup.\r\n\r\n"
                         "Excess data will be ignored.\r\n\r\n",
                     "Warning", ui::MB_OK | ui::MB_ICONWARNING);
  }
  if (g_codeOverwriteWarning) {
    Message_Box_Auto(
        "The Code File \r\n\r\n" + name + " \r\n\r\nCode data has been overwritten !!\r\n\r\n",
        "Warning", ui::MB_OK | ui::MB_ICONWARNING);
  }
  // Tests the image against the selected flash, not just the flags of the last file; the wording
  // comes from the edition and differs for raw files.
  if (Code_Check_In_Selected_Flash(nullptr) != 1) {
    const Edition& edition = CurrentEdition();
    Message_Box_Auto(
        std::string(binary ? edition.combineBinaryOversizeText : edition.combineOversizeText),
        "Warning", ui::MB_OK | ui::MB_ICONWARNING);
  }
}

void CombineFiles::AddFileContents() {
  if (LimitReached()) return;
  ui::FileDialogRequest request;
  request.title = "Add File Contents";
  request.filter = "APPEND: ASCII/Binary File    (*.*)|*.*||";
  const std::optional<std::string> path = ui::ModalDoor::FileDialog(request, this);
  if (!path) return;
  // Puts the number in use back into the edit, so the user sees how the typed text was understood.
  // startAddress_ is already current, because OnCommand updates it on each change of the edit.
  SetText(kStartAddress, Hex4_Text(startAddress_));
  const int32_t start = startAddress_;
  const int32_t bytes = Code_Read_Raw_File(ImageArgument(), start, path->c_str());
  if (bytes < 0) {
    Message_Box_Auto("Open File or Read File Error\r\n\r\n" + *path, "Error",
                     ui::MB_OK | ui::MB_ICONWARNING);
    return;
  }
  CheckRead(*path, true);
  // Only 0 is left here, as negative results returned above: an empty file gets its warnings but
  // is neither counted nor listed.
  if (bytes <= 0) return;
  ++fileCount_;
  char line[64];
  std::snprintf(line, sizeof line,
                g_codeOutsideWarning || g_codeOverwriteWarning ? "File %1.1i - ERROR: "
                                                               : "File %1.1i - OK   : ",
                fileCount_);
  AddLine(line + FileName(*path));
  // "%4.4X" pads to four digits and grows for larger addresses. Even with eight digits in both
  // places the line has 39 characters and fits the buffer.
  std::snprintf(line, sizeof line, "  -,,- Address: 0x%4.4X - 0x%4.4X",
                static_cast<unsigned>(start), static_cast<unsigned>(start + bytes));
  AddLine(line);
}

void CombineFiles::ClearAll() {
  // An answer other than Yes leaves everything as it was.
  if (Message_Box_Auto("Are you sure?", "Warning", ui::MB_YESNO | ui::MB_ICONWARNING) !=
      ui::IDYES) {
    return;
  }
  // Count, list and image are cleared together. If the count stayed above 0, the next file would
  // be read as an addition; the start address is kept.
  fileCount_ = 0;
  list_.clear();
  SetText(kList, list_);
  Code_Clear_Main_Image();
}

int32_t Combine_Code_Files_Dialog() {
  CombineFiles dialog(Main_Window());
  ui::ModalDoor::Run(dialog);
  // The result is 1 however the dialog was closed, so it does not tell whether files were added.
  return 1;
}

}  // namespace programmer
