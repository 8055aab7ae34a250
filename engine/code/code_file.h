// Code files: Intel HEX, Motorola S-record and TI-TXT reading and writing,
// and raw binary input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/code/code_image.h"

enum CodeFileType : int32_t {
  kCodeFileUnknown = 0,
  kCodeFileTiTxt = 1,
  kCodeFileSrec = 2,
  kCodeFileIntelHex = 3,
  kCodeFileDetect = 5,  // reader only: S-record or Intel HEX, chosen per line
};

// Writer flag: extended records (S2 instead of S1), data at 0x10000 or above.
constexpr int32_t kCodeFileExtended = 0x10;

// Images that Code_Read_File and Code_Store_Byte address.
enum CodeImageId : int32_t {
  kImageMain = 0,
  kImageWrite = 2,
  kImageSlave = 3,
  kImageMainAdd = 16,  // the main image, added to what it holds
};

constexpr int32_t kCodeFileError = 627;

// The type of the last file chosen, for the file dialogs.
extern int32_t g_codeFileType;

// Warnings of the last read.
extern int32_t g_codeOutsideWarning;    // data beyond 0x3FFFF
extern int32_t g_codeOverwriteWarning;  // data given twice
extern std::string g_codeWarnings;      // keeps its last 9000 characters

// The span of image addresses the last read stored (after banked folding).
extern CodeSpan g_codeStoredSpan;

// From the extension's first three characters, without regard to case:
// "txt" 1, "srec"/"s19"/"s28"/"s37" 2, "hex" 3, else 0. Also becomes
// g_codeFileType.
int32_t Code_File_Type(const char* ext);
// File-dialog filter for saving (1) or opening (0), current type first.
std::string Code_File_Filter(int32_t saving);

// How a read takes the formats' loose ends. The defaults are the engine's
// own; an edition with stricter rules (the API library) passes its own.
struct CodeReadRules {
  bool tiTxtOneDigitBytes = true;  // a TI-TXT byte may be a single digit
  bool tiTxtMarkers = true;        // TI-TXT 0x02 and 0x03 lines, "$A" addresses
  bool hexAnyEndRecord = true;     // every Intel HEX type-01 record ends the file
};

// Reads a code file into an image (kImageMain, kImageWrite, kImageSlave are
// cleared first; any other value is not cleared and stores into the image
// its low three bits select). 1, 627 when a line could not be understood,
// 0 when the file cannot be opened.
int32_t Code_Read_File(int32_t image, int32_t format, const char* path, const char* name);
// The same from an open stream, by the engine's rules or by `rules`.
int32_t Code_Read_Stream(int32_t image, int32_t format, std::FILE* file);
int32_t Code_Read_Stream(int32_t image, int32_t format, std::FILE* file,
                         const CodeReadRules& rules);
// Stores every byte of a raw file from `start` on (clearing the main image
// first when image is kImageMain); result the number of bytes, -1 when the
// file cannot be opened.
int32_t Code_Read_Raw_File(int32_t image, int32_t start, const char* path);
int32_t Code_Read_Raw_Stream(int32_t image, int32_t start, std::FILE* file);
// Where Code_Parse_Line stores and where it stands in a file: the image
// (as Code_Store_Byte takes it), the TI-TXT address, the Intel HEX base.
// With `into` set, bytes go to that image at their own address instead
// (for text whose addresses are already placed: no banked folding, no
// warnings, bytes beyond 0x3FFFF dropped).
struct CodeParseState {
  int32_t image = kImageMain;
  int64_t address = 0;
  int64_t base = 0;
  CodeImage* into = nullptr;
  CodeReadRules rules = {};
  CodeSpan stored;  // what went into `into`
};

// Results of Code_Parse_Line.
constexpr int32_t kCodeLineError = -1;
constexpr int32_t kCodeLineOk = 1;
constexpr int32_t kCodeLineEnd = 2;

// One line of a code file in `format` (1, 2 or 3), its letters in either
// case, from its first token on, `length` characters; `cut` says the line reader had to
// cut it. Stores its bytes and moves the state on. Result kCodeLineError,
// kCodeLineEnd (an end record) or kCodeLineOk (also for a line the format
// ignores).
int32_t Code_Parse_Line(int32_t format, CodeParseState& state, const char* line, size_t length,
                        bool cut = false);

// Stores one byte with banked folding, overwrite and outside warnings.
void Code_Store_Byte(int32_t image, uint8_t byte, int64_t addr);
// The warning box text after loading; false when there is nothing to warn.
bool Code_Warnings_Text(const char* name, std::string& text);

// Code file texts.
std::string Code_Main_File_Text(int32_t type);
// The same over [first, last] alone: the whole text when the main image
// holds nothing outside.
std::string Code_Main_File_Text(int32_t type, int32_t first, int32_t last);
// The same into `out`, which keeps its room from one call to the next.
void Code_Main_File_Text(int32_t type, int32_t first, int32_t last, std::string& out);
std::string Code_Image_File_Text(int32_t type, const uint8_t* data, const uint8_t* marks);
std::string Code_Memory_File_Text(int32_t type, const uint8_t* data);

// The same written to `path`; 1, or 0 when the file cannot be written.
int32_t Code_Write_Main_File(int32_t type, const char* path);
int32_t Code_Write_Image_File(int32_t type, const char* path, const uint8_t* data,
                              const uint8_t* marks);
int32_t Code_Write_Memory_File(int32_t type, const char* path, const uint8_t* data);

// Writes data over marks (Intel HEX with flag 0x10, else TI-TXT) into the
// public folder, or to `name` itself when that cannot be written or name is
// a path; flag 1 opens the file in the text viewer. 1 when written (and
// opened when asked), else 0; `written` gets the path.
int32_t Code_Export_Text_File(int32_t flags, const char* name, const uint8_t* data,
                              const uint8_t* marks, std::string* written = nullptr);
