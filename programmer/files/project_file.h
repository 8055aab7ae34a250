// Project files: a whole job (the setup key body and the code image as
// Intel HEX) in one file, every line passed through the project text
// scrambler, with a CRC-16 at the end. This unit writes, reads and checks
// them without any window: what it needs of the user (a password, an error
// box) comes through ProjectReadHooks, so that tests and the fuzz target
// drive it directly. The dialogs and menu commands are in
// project_dialogs.h.
//
// The scrambler keeps a casual reader out of a project; it is a file
// format, not encryption, and does not stand up to a determined one.
//
// Layout (each line scrambled on its own, CR LF not scrambled):
//    1 DestinationTarget <keyword, 8 characters> <program name>
//    2 ProjectMode <1|2|3>
//    3 ProjectUnlockUnderPassword   (under the unlock password)
//    4 <maker line>
//    5 Programmers Project File
//    6 ProjectLockOptions <hex>i
//    7 the setup key lines
//    8 [EndOfConfiguration]
//    9 [CodeContents]
//   10 the code image as Intel HEX, 16 bytes a record, with its end record
//   11 [ProjectCheckSum]
//   12 the CRC as eight upper-case hexadecimal digits
// The CRC (CCITT 0x1021, MSB first, start 0xFFFF, no final inversion) runs
// over every character the scrambler transforms on lines 1 to 11: the plain
// characters, except line 3, which counts scrambled.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/code/code_image.h"

namespace programmer {

// ------------------------------------------------------------ file format

// The longest line a project may hold: the line reader's limit. A longer
// line is never written (the whole save is refused instead).
inline constexpr size_t kProjectLineMax = 1024;

inline constexpr char kProjectMakerLine[] = "Carvondelix Inc.";
inline constexpr char kProjectTitleLine[] = "Programmers Project File";
inline constexpr char kProjectUnlockMarker[] = "ProjectUnlockUnderPassword";
inline constexpr size_t kProjectMarkerMax = 30;      // line 3 as kept after reading
inline constexpr size_t kProjectPasswordMax = 16;    // project and unlock passwords
inline constexpr size_t kProjectFingerprintMax = 9;  // "XXXX-XXXX"
inline constexpr size_t kProjectKeywordMax = 8;

// Project modes.
inline constexpr int32_t kProjectAnyPc = 1;
inline constexpr int32_t kProjectPassword = 2;
inline constexpr int32_t kProjectThisPc = 3;

// Lock options; only the stored bits reach a file.
inline constexpr int32_t kLockProject = 0x01;
inline constexpr int32_t kLockReadOptions = 0x02;
inline constexpr int32_t kLockUnlockWithPassword = 0x04;
inline constexpr int32_t kLockUnlockedByPassword = 0x08;  // run time only
inline constexpr int32_t kLockByUser = 0x10;              // run time only
inline constexpr int32_t kLockStoredBits = 0x07;

// ------------------------------------------------------------ scrambler

// Which characters the CRC takes: none, those going into the scrambler, or
// those coming out of it.
enum class ProjectCrcMode { kOff, kPlainInput, kOutput };

// The scrambler's state: a ring whose first byte is g_scrambleState[
// g_scrambleHead] (a step shifts it by one and puts the new byte first).
inline constexpr size_t kScrambleStateSize = 32;
extern uint8_t g_scrambleState[kScrambleStateSize];
extern size_t g_scrambleHead;
extern ProjectCrcMode g_projectCrcMode;
extern uint16_t g_projectCrc;
// On while a project is written or read.
extern bool g_projectScrambling;

// Builds the CRC table (once) and sets the CRC to 0xFFFF.
void Project_Crc_Init();
void Project_Crc_Update(uint8_t c);
// Key setup: the built-in base key, `text` (at most 8 characters) and
// `password` (at most 16) folded in, then the priming steps. The CRC mode
// is left as it was.
void Project_Scramble_Key(std::string_view password, std::string_view text);
// One character: a tab counts as a blank; 32..159 are transformed (and
// counted by the CRC as its mode says), every other character passes
// unchanged and moves nothing. One routine scrambles and unscrambles.
char Project_Scramble_Char(char c);
// Every character of `in`, appended to `out`.
void Project_Scramble_Text(std::string_view in, std::string& out);

// Appends `line` and CR LF to `out`, scrambled while g_projectScrambling is
// on. False (nothing appended) when the line is longer than
// kProjectLineMax or holds a control character other than a tab (a line
// end would split it; any other passes the scrambler unseen by the CRC and
// the reader refuses it): the reader could not take such a line back.
bool Project_Write_Line(std::string_view line, std::string& out);

// ---------------------------------------------------------------- writing

// What a save needs beside the setup and code of the program.
struct ProjectSaveRequest {
  std::string programKeyword;  // the first 8 characters are written
  std::string programName;
  int32_t mode = kProjectAnyPc;
  int32_t lockOptions = 0;     // only the stored bits are written
  std::string projectKeyText;  // mode 2: the password; mode 3: the fingerprint text
  std::string unlockKeyText;   // the unlock password with 0x01 and 0x04, else empty
};

// The whole project text for the current setup (Setup_Write_Keys) and main
// code image. Empty, with the reason in `error`, when a line would be too
// long to read back.
std::string Project_File_Text(const ProjectSaveRequest& request, std::string* error = nullptr);

// Writes the project to `path` (a temporary file replaces the old one).
// Result 1 written; 0 when a line was too long or the file could not be
// written (`error` says which).
int32_t Project_File_Write(const std::string& path, const ProjectSaveRequest& request,
                           std::string* error = nullptr);

// ---------------------------------------------------------------- reading

// What reading needs from the user and the machine.
struct ProjectReadHooks {
  // Asks for a password with `prompt`; 1 OK (password filled), else Cancel.
  std::function<int32_t(const std::string& prompt, std::string& password)> askPassword;
  // Shows an error (the text of the error box).
  std::function<void(const std::string& text)> showError;
  // This PC's fingerprint (mode 3 projects).
  uint32_t fingerprint = 0;
  // Runs once the project passed every check, right before it is applied
  // (the dialog starts from New Setup there).
  std::function<void()> beforeApply;
};

// A project as read and checked, not yet applied.
struct ProjectContent {
  int32_t mode = kProjectAnyPc;
  int32_t lockOptions = 0;               // stored bits only
  std::string unlockMarker;              // line 3 as found (scrambled)
  std::vector<std::string> setupLines;   // plain, from their first token on
  std::unique_ptr<CodeImage> code;       // the image exactly as the file places it
  CodeSpan codeWritten;                  // the part of `code` the parse wrote
  std::vector<std::string> spareLines;   // room for the setup lines of the next parse
};

// Reads and checks a whole project from `file` for the program `keyword`
// (its first 8 characters count). Applies nothing. Result 1 when every
// check passed; otherwise 0, after hooks.showError told why (not called
// when the password was cancelled). A `content` holding the image of an
// earlier parse keeps it, cleared over the span it holds alone, and the room of
// its setup lines.
int32_t Project_File_Parse(std::FILE* file, std::string_view keyword, const ProjectReadHooks& hooks,
                           ProjectContent& content);

// Makes a checked project the current setup and code: the loaded project's
// mode, lock options and unlock marker, every setup line through
// Setup_Parse_Line (values out of range named with `file`), then the main
// code image replaced by the project's.
void Project_Apply(const ProjectContent& content, const std::string& file);

// Reads `path` (Project_File_Parse) and, only when every check passed,
// applies it and names the project as the code file. 1 read, 0 failed
// ("Open File or Read File Error" when it cannot be opened). A failed
// project changes nothing: not the loaded project's mode and lock options,
// nor any setting.
int32_t Project_File_Read(const std::string& path, std::string_view keyword,
                          const ProjectReadHooks& hooks);

// The message text of a failed check: `first` and "Project terminated.".
std::string Project_Terminated(const std::string& first);

// ---------------------------------------------------- the loaded project

// The mode of the project read last (1 after a new setup), the path of
// the last project, and its unlock marker.
extern int32_t g_projectMode;
extern std::string g_projectPath;
extern std::string g_unlockMarker;

// True when the unlock password opens the marker of the loaded project.
bool Project_Unlock_Matches(std::string_view password);

// True while the loaded setup came from a project that must not leave in
// plain text: locked (0x01) or of mode 2 or 3. config.ini is then not
// written at shut-down.
bool Project_Setup_Protected();
// The setup no longer comes from a project (a new setup).
void Project_Forget_Loaded();

// ---------------------------------------------------------- fingerprint

// The exclusive-or of the three drive numbers (0 contributes nothing).
uint32_t Pc_Fingerprint_Of(uint32_t c, uint32_t d, uint32_t e);
// This PC's fingerprint from platform/os's per-machine numbers.
uint32_t Pc_Fingerprint();
// "%4.4X-%4.4X": high and low 16 bits.
std::string Pc_Fingerprint_Text(uint32_t fingerprint);

// Overwrites a secret's characters before it is dropped.
void Wipe_Secret(std::string& secret);

}  // namespace programmer
