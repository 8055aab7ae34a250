/*
 * Derives a 32-bit number for a drive letter from the machine id or from the id of a mounted file
 * system. VolumeSerialNumber picks the source, and a 64-bit id is folded by exclusive-or of its
 * halves. FileSystemId reports failure apart from the value, so an id of 0 can fall back to a
 * device number while a failed call ends in 0.
 */
#include "platform/os/fingerprint.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace platform::os {
namespace {

// The device number of the first plain file in `folder`, in the order the
// folder lists its entries; 0 when there is none.
uint32_t FirstFileDevice(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  uint32_t number = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string path = (folder == "/" ? "" : folder) + "/" + entry->d_name;
    struct stat st {};
    // lstat does not follow links, so a link to a file on another device is passed over.
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      number = static_cast<uint32_t>(st.st_dev ^ (static_cast<uint64_t>(st.st_dev) >> 32));
      break;
    }
  }
  closedir(dir);
  return number;
}

uint64_t FileSystemId(const std::string& folder, bool* ok) {
  struct statvfs vfs {};
  *ok = statvfs(folder.c_str(), &vfs) == 0;
  return *ok ? static_cast<uint64_t>(vfs.f_fsid) : 0;
}

}  // namespace

uint32_t MachineIdNumber(const std::string& machineIdFile) {
  std::ifstream in(machineIdFile);
  std::string line;
  if (!in || !std::getline(in, line)) return 0;
  std::string hex;
  for (char ch : line) {
    // Other characters are dropped, so an id written with dashes still yields its 32 digits.
    if (std::isxdigit(static_cast<unsigned char>(ch))) hex += ch;
  }
  if (hex.size() != 32) return 0;
  uint32_t number = 0;
  for (size_t word = 0; word < 4; ++word) {
    number ^= static_cast<uint32_t>(std::strtoul(hex.substr(word * 8, 8).c_str(), nullptr, 16));
  }
  return number;
}

uint32_t FileSystemNumber(const std::string& folder) {
  bool ok = false;
  const uint64_t id = FileSystemId(folder, &ok);
  if (!ok) return 0;
  // Id 0x0000000500000003 gives 5 ^ 3 = 6; equal halves cancel to 0 and so take the fallback too.
  const uint32_t number = static_cast<uint32_t>(id ^ (id >> 32));
  return number != 0 ? number : FirstFileDevice(folder);
}

uint32_t VolumeSerialNumber(char drive) {
  switch (std::tolower(static_cast<unsigned char>(drive))) {
    case 'c':
      return MachineIdNumber("/etc/machine-id");
    case 'd':
      return FileSystemNumber("/");
    case 'e': {
      const char* home = std::getenv("HOME");
      if (!home || !*home) return 0;
      bool okRoot = false, okHome = false;
      const uint64_t root = FileSystemId("/", &okRoot);
      const uint64_t own = FileSystemId(home, &okHome);
      struct stat rootSt {
      }, homeSt{};
      // If either stat fails this is false, and the file-system ids alone decide.
      const bool sameDevice =
          stat("/", &rootSt) == 0 && stat(home, &homeSt) == 0 && rootSt.st_dev == homeSt.st_dev;
      if (!okHome || sameDevice || (okRoot && root == own)) return 0;
      return FileSystemNumber(home);
    }
    default:
      return 0;
  }
}

}  // namespace platform::os
