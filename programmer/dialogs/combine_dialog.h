// The combine files dialog (215): up to 40 code files and raw files read
// one after another into the main code image; the first replaces it, the
// others are added to it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/dialog.h"

namespace programmer {

// A path as messages show it: whole when shorter than 36 characters, else
// its first 35 characters, "..../" and the file name.
std::string Combine_Name_Text(const std::string& path);

class CombineFiles final : public platform::ui::Dialog {
 public:
  static constexpr int kDialogId = 215;
  static constexpr int kAddCode = 1302;
  static constexpr int kAddContents = 1304;
  static constexpr int kStartAddress = 1308;
  static constexpr int kList = 1309;
  static constexpr int kClearAll = 1296;
  static constexpr int kExit = 1305;
  static constexpr int kMaxFiles = 40;
  static constexpr size_t kListKeep = 2000;

  explicit CombineFiles(platform::ui::Dialog* parent = nullptr);

  int32_t FileCount() const { return fileCount_; }
  int32_t StartAddress() const { return startAddress_; }

 protected:
  void OnInit() override;
  void OnCommand(int id, platform::ui::Notify code) override;

 private:
  void AddCodeFile();
  void AddFileContents();
  void ClearAll();
  void AddLine(const std::string& line);
  // Reads one code file into the image; the reader's result (1 read).
  int32_t ReadCodeFile(const std::string& path);
  // The warnings of a file just read; binary: read raw ("Add File
  // Contents").
  void CheckRead(const std::string& path, bool binary);
  bool LimitReached();
  int32_t ImageArgument() const;

  int32_t fileCount_ = 0;
  int32_t startAddress_ = 0;
  std::string list_;
};

platform::ui::DialogSpec Combine_Files_Dialog_Spec();

// Menu 217: runs the dialog modally; 1 once it has closed.
int32_t Combine_Code_Files_Dialog();

}  // namespace programmer
