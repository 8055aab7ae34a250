#include "programmer/files/code_file_read.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "engine/checksum/checksum_banks.h"
#include "engine/code/code_file.h"
#include "engine/code/code_image.h"
#include "engine/setup/setup_keys.h"
#include "engine/util/files.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal_door.h"
#include "platform/ui/types.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/edition.h"
#include "programmer/edition/load_failure.h"
#include "programmer/files/file_view.h"
#include "programmer/show/run_text.h"
#include "programmer/show/run_window.h"

namespace programmer {

std::string g_slaveCodeFileName;
std::string g_slaveCodeFileTitle;
std::string g_codeFolder;
std::string g_mainImagePath;
std::string g_slaveImagePath;

namespace {

namespace ui = platform::ui;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Extension(const std::string& path) {
  const std::string name = FileName(path);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string FullPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? path : full.lexically_normal().string();
}

}  // namespace

void Code_Questions_Pending() {
  g_codeQuestions |= 1;
}

namespace {

// The image a read replaces, kept until the read has proved good: a file
// that cannot be read whole, or holds no code, leaves the image as it was.
class KeptImage {
 public:
  explicit KeptImage(bool slave)
      : slave_(slave),
        loaded_(slave ? g_code.slaveLoaded : g_code.loaded),
        path_(slave ? g_slaveImagePath : g_mainImagePath) {
    Code_Image_Copy(Kept(), slave ? g_code.slaveImage : g_code.image);
    for (int32_t k = 0; k < g_code.pageCount; ++k) {
      present_.push_back(slave ? g_code.pages[k].slavePresent : g_code.pages[k].mainPresent);
    }
  }

  void Restore() const {
    Code_Image_Copy(slave_ ? g_code.slaveImage : g_code.image, Kept());
    (slave_ ? g_code.slaveLoaded : g_code.loaded) = loaded_;
    (slave_ ? g_slaveImagePath : g_mainImagePath) = path_;
    for (int32_t k = 0; k < g_code.pageCount && static_cast<size_t>(k) < present_.size(); ++k) {
      (slave_ ? g_code.pages[k].slavePresent : g_code.pages[k].mainPresent) =
          present_[static_cast<size_t>(k)];
    }
  }

 private:
  // One room for the kept image, reused by every read (reads do not nest).
  static CodeImage& Kept() {
    static const std::unique_ptr<CodeImage> kept = Code_Image_New();
    return *kept;
  }

  bool slave_;
  int32_t loaded_;
  std::string path_;
  std::vector<uint8_t> present_;
};

}  // namespace

namespace {

// What a mode's read fills and what follows a good one.
struct ReadPurpose {
  bool slave;    // the slave image, else the main or the write image
  bool compare;  // the write image, the second file of a compare
  bool opened;   // opened by the user: the names and their fields follow
  bool reload;   // reloaded by AUTO PROGRAM: no warnings, no questions
};

ReadPurpose PurposeOf(CodeRead mode) {
  switch (mode) {
    case CodeRead::kMain:
      return {false, false, true, false};
    case CodeRead::kCompare:
      return {false, true, false, false};
    case CodeRead::kReload:
      return {false, false, false, true};
    case CodeRead::kSlave:
      return {true, false, true, false};
    case CodeRead::kSlaveReload:
      break;
  }
  return {true, false, false, true};
}

// A field of the window, left alone while a run is being stopped.
void ShowField(job::FieldRole role, const std::string& text) {
  if (!Run_Stopping()) Show_File_Field(role, text);
}

// A failed read: the box, and the reason kept as the failed load's.
void ReadFailed(const std::string& text, const char* caption, uint32_t icon) {
  Ask(text, caption, ui::MB_OK | icon);
  Load_Failed(text);
}

// The code file type of `path`, or kCodeFileUnknown once the user was told
// that the file cannot be opened or is of no code file type.
int32_t CodeTypeOf(const std::string& path, const std::string& ext, const std::string& shown) {
  std::FILE* file = File_Open_Read(path.c_str());
  if (file == nullptr) {
    ReadFailed("Open File or Read File Error\r\n\r\n" + path, "Error", ui::MB_ICONWARNING);
    return kCodeFileUnknown;
  }
  std::fclose(file);
  const int32_t type = Code_File_Type(ext.c_str());
  if (type == kCodeFileUnknown) {
    ReadFailed(shown + " \r\n\r\nThis in not a valid Code File", "Warning", ui::MB_ICONWARNING);
  }
  return type;
}

// Reads the file into the purpose's image: 1, or the reader's error number
// once the user was told and the image is as it was.
int32_t ReadIntoImage(const ReadPurpose& purpose, int32_t type, const std::string& path,
                      const std::string& name, const std::string& shown) {
  Say(purpose.slave ? "Reading Slave Code File ................."
                    : "Reading Code File ........................");
  const int32_t image = purpose.slave ? kImageSlave : purpose.compare ? kImageWrite : kImageMain;
  const std::optional<KeptImage> kept =
      purpose.compare ? std::nullopt : std::optional<KeptImage>(std::in_place, purpose.slave);
  int32_t result = Code_Read_File(image, type, path.c_str(), name.c_str());
  const CodeImage& read = purpose.slave     ? g_code.slaveImage
                          : purpose.compare ? g_code.writeImage
                                            : g_code.image;
  const int32_t size = Code_Image_Count(read);
  // A file that reads without an error but stores no byte holds no code.
  const bool noCode = result == 1 && size == 0;
  if (noCode) result = kCodeFileError;
  Done(result);
  Say(Format("-- Code size = 0x%4.4X ( %1.1i ) bytes\r\n", static_cast<unsigned>(size), size));
  if (result != 1) {
    if (kept) kept->Restore();
    ReadFailed("The Code File \r\n\r\n" + shown +
                   (noCode ? " \r\n\r\nholds no code. Reading terminated !!"
                           : " \r\n\r\nis invalid. Reading terminated !!"),
               "Error", ui::MB_ICONERROR);
  }
  return result;
}

// The new image is the one the window's fields speak of: the old names and
// the checksum go, the image is marked loaded.
void TakeReadImage(const ReadPurpose& purpose, const std::string& path) {
  if (!purpose.compare) (purpose.slave ? g_slaveImagePath : g_mainImagePath) = FullPath(path);
  g_codeValid = 1;
  ShowField(job::FieldRole::kChecksum, "");
  if (purpose.opened && purpose.slave) {
    ShowField(job::FieldRole::kSlaveCodeName, "");
  } else if (purpose.opened) {
    ShowField(job::FieldRole::kCodeFileName, "");
    ShowField(job::FieldRole::kCodeFolder, "");
  }
  if (purpose.slave) {
    g_code.slaveLoaded = 1;
  } else if (!purpose.compare) {
    g_code.loaded = 1;
  }
}

// The checks of a file the user chose: the reader's warnings, code beyond
// the selected flash, and a boot image's size and CRC.
void CheckChosenCode(const ReadPurpose& purpose, const std::string& name) {
  std::string warnings;
  if (Code_Warnings_Text(name.c_str(), warnings)) {
    Say(warnings);
    Ask(warnings, "Warning", ui::MB_OK | ui::MB_ICONWARNING);
    g_codeValid = 0;
  }
  if (!purpose.opened) return;
  if (Code_Check_In_Selected_Flash(nullptr) != 1) {
    Ask(std::string(CurrentEdition().codeSizeWarning), "Warning", ui::MB_OK | ui::MB_ICONWARNING);
    g_codeValid = 0;
  }
  Code_Questions_Pending();
  if (CurrentEdition().bootImageCheck && Boot_Device() && Code_Checksum_Main(0) == 0) {
    Say("ERROR!! Check the code file,\r\n  size at 0x801C and CRC32 \r\n  at the end of the code "
        "file");
    Ask("Check the code file,\r\n  size at 0x801C and CRC32 \r\n  at the end of the code file",
        "Error", ui::MB_OK | ui::MB_ICONERROR);
  }
}

// The names of a file the user opened, and the main image's checksum and
// checksum banks, which follow every new main image.
void ShowReadFile(const ReadPurpose& purpose, const std::string& path, const std::string& name) {
  if (purpose.slave) {
    if (!purpose.opened) return;
    g_slaveCodeFileName = path;
    g_slaveCodeFileTitle = name;
    ShowField(job::FieldRole::kSlaveCodeName, name);
    return;
  }
  if (purpose.compare) return;
  if (purpose.opened) {
    g_app.codeFileName = path;
    g_app.codeFileTitle = name;
    g_codeFolder = path.substr(0, path.size() - name.size());
    ShowField(job::FieldRole::kCodeFileName, name);
    ShowField(job::FieldRole::kCodeFolder, g_codeFolder);
    if (RunWindow* w = Run_Window()) w->ShowChecksumCaption(0);
  }
  ShowField(job::FieldRole::kChecksum, Format("0x%8.8X", Code_Checksum_Main(0)));
  Code_Compute_Checksums();
  std::string banks;
  if (purpose.opened && Checksum_Report_Text(banks)) Say(banks);
}

}  // namespace

int32_t ReadCodeFile(CodeRead mode, const std::string& path) {
  // A project file is no code; its extension ends in "prj".
  const std::string ext = Extension(path);
  const std::string lowered = Lower(ext);
  if (lowered.size() >= 3 && lowered.compare(lowered.size() - 3, 3, "prj") == 0) return -1;
  g_codeValid = 0;
  if (path.size() < 3) {
    // No file named is nothing to read; a name too short for one is a
    // file that cannot be read.
    if (!path.empty()) Load_Failed("Open File or Read File Error\r\n\r\n" + path);
    return 0;
  }
  const std::string name = FileName(path);
  // A long path shows its start and the file's name.
  const std::string shown = path.size() < 36 ? path : path.substr(0, 35) + "..../" + name;
  const int32_t type = CodeTypeOf(path, ext, shown);
  if (type == kCodeFileUnknown) return 0;
  const ReadPurpose purpose = PurposeOf(mode);
  const int32_t result = ReadIntoImage(purpose, type, path, name, shown);
  if (result != 1) return result;
  TakeReadImage(purpose, path);
  if (!purpose.reload) CheckChosenCode(purpose, name);
  ShowReadFile(purpose, path, name);
  return result;
}

int32_t ReadCodeFile(CodeRead mode) {
  // A copy: a read of a file the user opened that succeeds sets the names.
  const std::string path = Code_Read_Slave(mode) ? g_slaveCodeFileName : g_app.codeFileName;
  return ReadCodeFile(mode, path);
}

int32_t Read_Code_File_Path(CodeRead mode, const std::string& path) {
  return ReadCodeFile(mode, path);
}

int32_t Open_Code_File_For_Run() {
  if (Run_Stopping()) return 0;
  ui::FileDialogRequest request;
  request.title = "Open Code File";
  request.filter = Code_File_Filter(0);
  request.start = g_app.codeFileName;
  ui::Dialog* owner = g_app.mainDialog != nullptr ? &g_app.mainDialog->Window() : nullptr;
  const std::optional<std::string> path = ui::ModalDoor::FileDialog(request, owner);
  if (!path) return 0;
  return ReadCodeFile(CodeRead::kMain, *path) == 1 ? 1 : 0;
}

int32_t Code_File_For_Run(bool pair, bool* chosen) {
  *chosen = false;
  if (g_code.loaded == 1 && g_setup.CodeFileReload == 1) {
    int32_t reload = ReadCodeFile(CodeRead::kReload);
    if (reload == -1) {
      // The name is a project's: the code already loaded is programmed.
      g_setup.CodeFileReload = 0;
      if (!Run_Stopping()) Set_Box(BoxRole::kCodeFileReload, false);
      reload = 1;
    }
    if (pair) ReadCodeFile(CodeRead::kSlaveReload);
    return reload;
  }
  if (g_code.loaded == 1) return 1;
  if (Open_Code_File_For_Run() != 1) return 0;
  *chosen = true;
  g_app.pausedMs = 0;
  return 1;
}

}  // namespace programmer
