#include "platform/os/folders.h"

#include <sys/stat.h>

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

}  // namespace platform::os
