/*
 * Loads a code file into the code buffer and stores single bytes there, turning the engine's flags
 * into results for the caller. A read selects the device, opens the file, picks the parser by
 * extension and only then lets the engine clear and fill the buffer. The range and overwrite flags
 * left by that pass are added to the result afterwards.
 */
#include "apilib/api_code_file.h"

#include <cstdio>
#include <string>

#include "apilib/api_device.h"
#include "apilib/report.h"
#include "engine/code/code_image.h"
#include "engine/util/files.h"

namespace {

struct ExtensionRow {
  const char* ext;
  int32_t format;
};

constexpr ExtensionRow kExtensions[] = {
    {"txt", kCodeFileTiTxt}, {"s19", kCodeFileSrec},     {"s28", kCodeFileSrec},
    {"s37", kCodeFileSrec},  {"hex", kCodeFileIntelHex},
};

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The file's name without its folder.
std::string File_Part(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int32_t Api_Code_Format(const char* path) {
  // The folder is cut off first, so a dot in it cannot pass for an extension: "v1.hex/image" is
  // unknown. A null path counts as an empty name.
  const std::string name = File_Part(path == nullptr ? "" : path);
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return kCodeFileUnknown;
  const std::string ext = name.substr(dot + 1);
  if (ext.size() < 3) return kCodeFileUnknown;
  for (const ExtensionRow& row : kExtensions) {
    if (Lower(ext[0]) == row.ext[0] && Lower(ext[1]) == row.ext[1] && Lower(ext[2]) == row.ext[2]) {
      return row.format;
    }
  }
  return kCodeFileUnknown;
}

int32_t Api_Read_Code_File(const char* path) {
  const std::string name = path == nullptr ? "" : path;
  Api_Select_Device();
  std::FILE* file = File_Open_Read(name.c_str());
  if (file == nullptr) {
    Api_Report_Append("Code File Open error\r\n");
    Api_Report_Append(" ");
    Api_Report_Append(name);
    Api_Report_Append("\r\n");
    return kApiCodeNotOpened;
  }
  // An unknown extension ends the call before the engine clears the buffer, and g_code.loaded
  // keeps its value.
  const int32_t format = Api_Code_Format(name.c_str());
  if (format == kCodeFileUnknown) {
    std::fclose(file);
    Api_Report_Append("   This in not a valid Code File\r\n");
    return kApiCodeInvalid;
  }
  Api_Report_Append("Reading Code File ........................");
  Api_Report_Append(File_Part(name));
  // Clears the code buffer and the write image, the range and overwrite
  // flags, before the first line.
  const int32_t read = Code_Read_Stream(kImageMain, format, file, kApiCodeReadRules);
  std::fclose(file);

  int32_t result = kApiCodeRead;
  if (read == 1) {
    Api_Report_Append("...\t done\r\n");
    g_code.loaded = 1;
  } else {
    Api_Report_Append("...\t failed\r\n");
    Api_Report_Append("   This in not a valid Code File\r\n");
    g_code.loaded = 0;
    result = kApiCodeInvalid;
  }
  // This also runs after a failed read, so 512 and 0x40 can come back together as 0x240.
  if (g_codeOutsideWarning != 0 || Code_Check_In_Selected_Flash(nullptr) != 1) {
    result |= kApiCodeOutside;
  }
  if (g_codeOverwriteWarning != 0) result |= kApiCodeOverwrite;
  return result;
}

// Kept: 0 for a byte that was not stored (an address outside the code
// buffer), where 1 for every call would hide the refusal from the caller.
int32_t Api_Store_Code_Byte(int32_t address, int32_t byte) {
  const int32_t outsideBefore = g_codeOutsideWarning;
  // The flag is sticky across calls: clearing it shows whether this byte was refused, and the OR
  // below puts an earlier warning back.
  g_codeOutsideWarning = 0;
  Code_Store_Byte(kImageMain, static_cast<uint8_t>(byte), address);
  const bool stored = g_codeOutsideWarning == 0;
  g_codeOutsideWarning |= outsideBefore;
  return stored ? 1 : 0;
}
