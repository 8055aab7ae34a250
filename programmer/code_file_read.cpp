/*
 * Loads a code file into the main, slave or write image and keeps names, fields and checksums in
 * step with it. ReadCodeFile turns away unusable paths first, saves the image about to be replaced
 * in a KeptImage, lets the engine read the file, and on failure puts the saved state back before
 * it tells the user. After a good read the mode decides which names, fields and checksums are
 * updated. g_codeValid is cleared early and set after a good read, but a warning clears it again,
 * so it can be 0 although the result is 1.
 */
#include "programmer/code_file_read.h"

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
#include "engine/util/files.h"
#include "platform/ui/types.h"
#include "programmer/app_state.h"
#include "programmer/edition.h"
#include "programmer/frame.h"
#include "programmer/load_failure.h"
#include "programmer/main_dialog_ids.h"
#include "programmer/run_text.h"

namespace programmer {

std::string g_slaveCodeFileName;
std::string g_slaveCodeFileTitle;
std::string g_codeFolder;
std::string g_mainImagePath;
std::string g_slaveImagePath;

namespace {

namespace ui = platform::ui;

constexpr int kChecksumField = 1136;

std::string Lower(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char above 127 can have.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Accepts both kinds of slash, so "C:\fw\a.hex" gives "a.hex"; a path that ends in a slash gives
// an empty name.
std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Looks for the dot in the file name alone, so "/fw.v2/code" has no extension. The dot is left
// out: "a.hex" gives "hex".
std::string Extension(const std::string& path) {
  const std::string name = FileName(path);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// Works on the text of the path and does not follow links: "/a/./b/../c.hex" becomes "/a/c.hex".
// If the working folder cannot be read, the path is returned as given instead of throwing.
std::string FullPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? path : full.lexically_normal().string();
}

}  // namespace

void Code_Questions_Pending() {
  // Sets bit 0 and leaves the other bits of g_codeQuestions as they are.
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
    // The image goes into the shared static room while flags, path and page marks live in the
    // object, so a second KeptImage made before Restore would overwrite the first one's image.
    Code_Image_Copy(Kept(), slave ? g_code.slaveImage : g_code.image);
    for (int32_t k = 0; k < g_code.pageCount; ++k) {
      present_.push_back(slave ? g_code.pages[k].slavePresent : g_code.pages[k].mainPresent);
    }
  }

  void Restore() const {
    Code_Image_Copy(slave_ ? g_code.slaveImage : g_code.image, Kept());
    (slave_ ? g_code.slaveLoaded : g_code.loaded) = loaded_;
    (slave_ ? g_slaveImagePath : g_mainImagePath) = path_;
    // The second bound keeps the loop within the saved marks should pageCount have grown since the
    // constructor ran.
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

int32_t ReadCodeFile(int32_t mode, const std::string& path) {
  // A project file is no code; its extension ends in "prj".
  const std::string ext = Extension(path);
  const std::string lowered = Lower(ext);
  // Compares the last three letters in lower case, so "prj", "PRJ" and "xprj" all match. The test
  // must stay ahead of clearing g_codeValid, since a project path leaves everything untouched.
  if (lowered.size() >= 3 && lowered.compare(lowered.size() - 3, 3, "prj") == 0) return -1;
  g_codeValid = 0;
  const std::string cannotRead = "Open File or Read File Error\r\n\r\n" + path;
  if (path.size() < 3) {
    // No file named is nothing to read; a name too short for one is a
    // file that cannot be read.
    if (!path.empty()) Load_Failed(cannotRead);
    return 0;
  }

  std::FILE* file = File_Open_Read(path.c_str());
  if (file == nullptr) {
    Ask(cannotRead, "Error", ui::MB_OK | ui::MB_ICONWARNING);
    Load_Failed(cannotRead);
    return 0;
  }
  // The file was opened just to prove that it can be; the engine is given the path, not this
  // handle.
  std::fclose(file);
  const std::string name = FileName(path);
  // A long path shows its start and the file's name.
  const std::string shown = path.size() < 36 ? path : path.substr(0, 35) + "..../" + name;

  // Bit 0x10 marks both slave modes, 16 and 18, so the opened and the reloaded slave file take the
  // same branches here.
  const bool slave = (mode & 0x10) != 0;
  const int32_t type = Code_File_Type(ext.c_str());
  if (type == kCodeFileUnknown) {
    const std::string text = shown + " \r\n\r\nThis in not a valid Code File";
    Ask(text, "Warning", ui::MB_OK | ui::MB_ICONWARNING);
    Load_Failed(text);
    return 0;
  }
  if (slave) {
    Say("Reading Slave Code File .................");
  } else {
    Say("Reading Code File ........................");
  }
  const int32_t image = slave ? kImageSlave : mode == kReadCompare ? kImageWrite : kImageMain;
  // Must be built before Code_Read_File changes the image. A compare reads into the write image,
  // so there is nothing to keep and the optional stays empty.
  const std::optional<KeptImage> kept =
      mode == kReadCompare ? std::nullopt : std::optional<KeptImage>(std::in_place, slave);
  int32_t result = Code_Read_File(image, type, path.c_str(), name.c_str());
  const CodeImage& read = slave                  ? g_code.slaveImage
                          : mode == kReadCompare ? g_code.writeImage
                                                 : g_code.image;
  const int32_t size = Code_Image_Count(read);
  // A file that reads without an error but stores no byte holds no code.
  const bool noCode = result == 1 && size == 0;
  // Turning the empty read into an error sends it down the same path as a broken file, including
  // the restore.
  if (noCode) result = kCodeFileError;
  Done(result);
  // A size of 2048 prints as "0x0800 ( 2048 ) bytes".
  Say(Format("-- Code size = 0x%4.4X ( %1.1i ) bytes\r\n", static_cast<unsigned>(size), size));
  if (result != 1) {
    const std::string text =
        "The Code File \r\n\r\n" + shown +
        (noCode ? " \r\n\r\nholds no code. Reading terminated !!"
                : " \r\n\r\nis invalid. Reading terminated !!");
    // Restoring comes before the box, so the old image is already back while the box waits for an
    // answer.
    if (kept) kept->Restore();
    Ask(text, "Error", ui::MB_OK | ui::MB_ICONERROR);
    Load_Failed(text);
    return result;
  }
  if (mode != kReadCompare) (slave ? g_slaveImagePath : g_mainImagePath) = FullPath(path);
  g_codeValid = 1;
  // The old checksum and names are blanked before the checks below, whose boxes would otherwise
  // appear over values of the previous file.
  Set_Field(kChecksumField, "");
  if (slave) {
    if (mode == kReadSlave) Set_Field(ids::kSlaveCodeName, "");
  } else if (mode == kReadMain) {
    Set_Field(ids::kCodeFileName, "");
    Set_Field(ids::kCodeFolder, "");
  }
  if (slave) {
    g_code.slaveLoaded = 1;
  } else if (mode != kReadCompare) {
    g_code.loaded = 1;
  }
  // Both reload modes, 2 and 18, skip the warnings and the flash check, so a reload raises no box
  // from them.
  if (mode == kReadMain || mode == kReadCompare || mode == kReadSlave) {
    std::string warnings;
    if (Code_Warnings_Text(name.c_str(), warnings)) {
      Say(warnings);
      Ask(warnings, "Warning", ui::MB_OK | ui::MB_ICONWARNING);
      // The file stays loaded and the result stays 1; g_codeValid alone carries the objection.
      g_codeValid = 0;
    }
  }
  if (mode == kReadMain || mode == kReadSlave) {
    if (Code_Check_In_Selected_Flash(nullptr) != 1) {
      Ask(std::string(CurrentEdition().codeSizeWarning), "Warning",
          ui::MB_OK | ui::MB_ICONWARNING);
      g_codeValid = 0;
    }
    Code_Questions_Pending();
  }
  if (mode == kReadMain || mode == kReadSlave) {
    // A main checksum of 0 is taken as the sign of a failed boot image check. This reports to the
    // user and changes neither g_codeValid nor the result.
    if (CurrentEdition().bootImageCheck && Boot_Device() && Code_Checksum_Main(0) == 0) {
      Say("ERROR!! Check the code file,\r\n  size at 0x801C and CRC32 \r\n  at the end of the code "
          "file");
      Ask("Check the code file,\r\n  size at 0x801C and CRC32 \r\n  at the end of the code file",
          "Error", ui::MB_OK | ui::MB_ICONERROR);
    }
  }
  if (mode == kReadSlave) {
    g_slaveCodeFileName = path;
    g_slaveCodeFileTitle = name;
    Set_Field(ids::kSlaveCodeName, name);
  }
  // The main image changed (opened or reloaded): its checksum and the
  // checksum banks follow it.
  if (mode == kReadMain || mode == kReadReload) {
    if (mode == kReadMain) {
      g_codeFileName = path;
      g_codeFileTitle = name;
      // Cutting the name off keeps the trailing slash: "/a/b/fw.hex" gives "/a/b/". A bare file
      // name gives an empty folder.
      g_codeFolder = path.substr(0, path.size() - name.size());
      Set_Field(ids::kCodeFileName, name);
      Set_Field(ids::kCodeFolder, g_codeFolder);
      if (RunWindow* w = Run_Window()) w->ShowChecksumCaption(0);
    }
    Set_Field(kChecksumField, Format("0x%8.8X", Code_Checksum_Main(0)));
    // Also runs on a reload, because the file's content may have changed; the report of the banks
    // is printed just for a file opened in mode 0.
    Code_Compute_Checksums();
    std::string banks;
    if (mode == kReadMain && Checksum_Report_Text(banks)) Say(banks);
  }
  return result;
}

int32_t ReadCodeFile(int32_t mode) {
  // A copy: a read in mode 0 that succeeds sets the names.
  const std::string path = (mode & 0x10) != 0 ? g_slaveCodeFileName : g_codeFileName;
  return ReadCodeFile(mode, path);
}

int32_t Read_Code_File_Path(int32_t mode, const std::string& path) {
  return ReadCodeFile(mode, path);
}

}  // namespace programmer
