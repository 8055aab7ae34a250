/*
 * Finds folders from the environment and from /proc, and cuts paths at their last slash; an empty
 * variable is treated like an unset one.
 */
#include "platform/os/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform::os {

std::string PublicFolder() {
  const char* share = std::getenv("XDG_PUBLICSHARE_DIR");
  if (share && *share) return share;
  const char* home = std::getenv("HOME");
  if (home && *home) {
    std::string folder = std::string(home) + "/Public";
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return folder;
  }
  return ".";
}

std::string ProgramPath() {
  std::string buf(256, '\0');
  for (;;) {
    const ssize_t got = readlink("/proc/self/exe", buf.data(), buf.size());
    if (got < 0) return {};
    // readlink cuts a long path silently and adds no terminator, so a result that fills the buffer
    // may be incomplete: 256 bytes in a 256-byte buffer lead to another try with 512.
    if (static_cast<size_t>(got) < buf.size()) {
      buf.resize(static_cast<size_t>(got));
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}

std::string ProgramFolder() {
  const std::string path = ProgramPath();
  return path.empty() ? path : FolderOf(path);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace platform::os
