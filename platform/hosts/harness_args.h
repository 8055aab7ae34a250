// What the two host harness programs (cc8051_yqd_host, uvhost) check on
// their command lines before they load a plug-in: a number is one whole
// number, and a file named can be read.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace hostharness {

// A whole number as C writes it (0x9F, 159, 0237) from 0 to `limit`; false
// for anything else ("zzz", "0x9Fg", "", "-1", " 5", a value past `limit`).
inline bool ParseNumber(const char* text, unsigned long limit, unsigned long* value) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long parsed = std::strtoul(text, &end, 0);
  if (errno != 0 || *end != '\0' || parsed > limit) return false;
  *value = parsed;
  return true;
}

// "" when the file opens for reading, else why it does not.
inline std::string WhyUnreadable(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return "it is a folder";
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::strerror(errno);
  std::fclose(file);
  return "";
}

}  // namespace hostharness
