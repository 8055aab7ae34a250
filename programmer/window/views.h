// The memory and code views: four modal dialogs that show memory images as
// hexadecimal listings and hand the listing to the text viewer or save the
// image as a code file. Each builds its listing once, when it opens.
//
//   MemoryViewDlg       196  the code file (or the slave MCU's code file)
//   TargetMemViewDlg    198  the memory read from the target
//   CompareMemViewDlg   213  the code file against the memory read
//   CompareCodesViewDlg 228  the code file against a second code file
//
// Also the menu's "Save Code as.." and "Save Memory as..".
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/ui/dialog.h"
#include "programmer/run/frame.h"

namespace programmer {

// Completes one listing line whose address text "0x%4.4X: " stands from
// column 0: the sixteen bytes as hexadecimal fields from column 8 (".."
// for an undefined byte), "| " at column 58, the sixteen characters from
// column 60 ('.' for an undefined byte or one outside 32..127) and "\r\n"
// at column 76. A five-digit address loses the blank after its colon.
void Mem_View_Format_Line(std::string& line, const uint8_t defined[16], const uint8_t data[16]);
// The whole line for `address`.
std::string Mem_View_Line(int32_t address, const uint8_t defined[16], const uint8_t data[16]);

// The listings as the views build them.
std::string Code_View_Listing(int slave);
std::string Flash_View_Listing();
std::string Compare_Flash_Listing();
std::string Compare_Codes_Listing();

// The header above every listing.
inline constexpr const char* kMemViewHeader =
    "Addr: 00 01 02 03 04 05 06 07   08 09 0A 0B 0C 0D 0E 0F   <--- Ascii ---->";

// One view: its listing in a read-only text box and its buttons.
class MemViewDialog : public platform::ui::Dialog {
 public:
  static constexpr int kHeader = 3901;

  MemViewDialog(platform::ui::DialogSpec spec, int textId, std::string notepadName,
                platform::ui::Dialog* parent);
  const std::string& Listing() const { return listing_; }

 protected:
  void OnInit() override;
  virtual std::string BuildListing() = 0;
  void PasteToNotepad();
  void ClearListing();
  // The edition's target buttons: enabled for the targets that hold read
  // data, the selected one checked (moved to the first target with data
  // when it holds none). A press of one selects its target and rebuilds
  // the listing, keeping the first visible line when `keepLine`. True when
  // `id` was such a button.
  void ShowTargetButtons();
  bool HandleTargetButton(int id, bool keepLine);

 private:
  int textId_;
  std::string notepadName_;
  std::string listing_;
};

class MemoryViewDlg final : public MemViewDialog {
 public:
  static constexpr int kDialogId = 196;
  static constexpr int kText = 1208;
  static constexpr int kConvert = 1236;
  static constexpr int kNotepad = 1241;
  static constexpr int kExit = 1237;
  // slave 1 shows the slave MCU's code file.
  explicit MemoryViewDlg(int slave, platform::ui::Dialog* parent = nullptr);

 protected:
  std::string BuildListing() override { return Code_View_Listing(slave_); }
  void OnCommand(int id, platform::ui::Notify code) override;

 private:
  int slave_;
};

class TargetMemViewDlg final : public MemViewDialog {
 public:
  static constexpr int kDialogId = 198;
  static constexpr int kText = 1210;
  static constexpr int kTiHex = 1223;
  static constexpr int kIntel = 1235;
  static constexpr int kCopy = 1232;
  static constexpr int kNotepad = 1227;
  static constexpr int kExit = 1229;
  // copy: opened by READ / COPY, with "Copy" enabled.
  explicit TargetMemViewDlg(bool copy, platform::ui::Dialog* parent = nullptr);

 protected:
  void OnInit() override;
  std::string BuildListing() override { return Flash_View_Listing(); }
  void OnCommand(int id, platform::ui::Notify code) override;

 private:
  void Copy();
  bool copy_;
};

class CompareMemViewDlg final : public MemViewDialog {
 public:
  static constexpr int kDialogId = 213;
  static constexpr int kText = 1208;
  static constexpr int kNotepad = 1236;
  static constexpr int kExit = 1237;
  explicit CompareMemViewDlg(platform::ui::Dialog* parent = nullptr);

 protected:
  std::string BuildListing() override { return Compare_Flash_Listing(); }
  void OnCommand(int id, platform::ui::Notify code) override;
};

class CompareCodesViewDlg final : public MemViewDialog {
 public:
  static constexpr int kDialogId = 228;
  static constexpr int kText = 1346;
  static constexpr int kNotepad = 1236;
  static constexpr int kExit = 1237;
  explicit CompareCodesViewDlg(platform::ui::Dialog* parent = nullptr);

 protected:
  std::string BuildListing() override { return Compare_Codes_Listing(); }
  void OnCommand(int id, platform::ui::Notify code) override;
};

// Where "Copy" saved the read memory (full path, and file name), for the
// READ / COPY procedure; both are emptied when the flash view opens.
extern std::string g_copyFilePath;
extern std::string g_copyFileTitle;

// Menu 180 and 1505: the code view of the main (0) or slave (1) image.
void Code_View(int slave);
// Menu 199 (copy false) and READ / COPY (copy true): the flash view.
void Flash_View(bool copy = false);
// The compare view of the code file and the memory read.
void Compare_Memory_View();
// Menu 235, after the second code file was read into the write image.
void Compare_Two_Code_Files_View();

// Menu 218: saves the code image under a chosen name in the format of its
// extension; the path saved to, empty when nothing was saved.
std::string Code_Save_As_Dialog();
// Menu 225: the same for the memory read from the target.
void Memory_Save_As_Dialog();

// READ / COPY after its read passed: the flash view with "Copy"; a copy
// saved there is opened as the code file (the window's boxes in
// `codeBoxes`, Banked code and the like, cleared with their settings) and
// the "Copy Flash" box says so. 1 when a copy was opened.
int32_t Read_Copy_Open_Saved(std::span<const BoxRole> codeBoxes);

}  // namespace programmer
