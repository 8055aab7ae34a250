// Every test process of the programmer runs in a working folder of its own,
// made empty at start and removed at the end: config.ini and prefer.ini
// live in the working folder, and tests running side by side must not read
// what another one wrote.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace programmer::testing {

class PrivateWorkingFolder {
 public:
  PrivateWorkingFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "yqd-prog-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr && chdir(pattern.c_str()) == 0) path_ = pattern;
  }
  ~PrivateWorkingFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The process's folder, made before the first test runs.
inline PrivateWorkingFolder& ProcessWorkingFolder() {
  static PrivateWorkingFolder folder;
  return folder;
}

}  // namespace programmer::testing
