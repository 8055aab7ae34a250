/*
 * Wraps stdio, std::filesystem and the platform's file calls so that failures come back as return
 * values. Both openers pass the open stream to IsFolder and close it again when it is a folder.
 * The text writer tries two places in turn, then hands the path that worked to the viewer in
 * g_textViewer, the one piece of state kept here.
 */
#include "engine/util/files.h"

#include <cstdio>
#include <filesystem>

#include <sys/stat.h>

#include "platform/os/folders.h"
#include "platform/os/process.h"
#include "platform/os/whole_file.h"

std::string g_textViewer;

namespace {

// Asked of the open file itself, so that nothing can swap the path between
// the test and the open.
bool IsFolder(std::FILE* f) {
  struct stat st;
  return fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
}

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::FILE* File_Open_Read(const char* path) {
  if (path == nullptr) return nullptr;
  std::FILE* f = std::fopen(path, "rb");
  if (f != nullptr && IsFolder(f)) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

// The mode takes full effect: "w" creates the file or empties an existing one.
int File_Can_Open(const std::string& path, const char* mode) {
  if (!mode) return 0;
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (!f) return 0;
  const bool folder = IsFolder(f);
  std::fclose(f);
  return folder ? 0 : 1;
}

bool Write_Public_Text_And_Open(const std::string& text, const std::string& name,
                                std::string* error, std::string* written) {
  if (written) written->clear();
  std::string path = platform::os::PublicFolder() + "/" + name;
  if (!platform::os::ReplaceFileWhole(path, text)) {
    path = name;
    if (!platform::os::ReplaceFileWhole(path, text)) {
      if (error) *error = "cannot write " + name;
      return false;
    }
  }
  // Set before the viewer starts, so the caller has the path even when starting it fails and the
  // result is false.
  if (written) *written = path;
  return platform::os::OpenWithViewer(path, g_textViewer, error);
}

int Copy_File_To_Folder(const std::string& path, const std::string& suffix) {
  if (path.empty() || path.size() > 512) return 0;
  // The error_code overload reports a failure here instead of throwing.
  std::error_code ec;
  std::filesystem::copy_file(path, path + suffix, std::filesystem::copy_options::overwrite_existing,
                             ec);
  return ec ? 0 : 1;
}

int Path_Has_Extension(const std::string& path, const std::string& ext) {
  const size_t slash = path.find_last_of('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.find_last_of('.');
  // In "a.b/c" the dot (1) lies before the name (4), so it belongs to a folder.
  if (dot == std::string::npos || dot < nameStart) return 0;
  const std::string have = path.substr(dot + 1);
  if (have.size() != ext.size()) return 0;
  for (size_t i = 0; i < have.size(); ++i) {
    if (Lower(have[i]) != Lower(ext[i])) return 0;
  }
  return 1;
}
