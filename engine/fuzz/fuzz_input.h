// The input of a fuzz target as a file the readers take: an open stream on
// the bytes themselves (no copy, and a buffer kept from one input to the
// next, so that an input costs no allocation of its own), or, for readers
// that open a path, a file of the bytes in a folder of the target's own.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

// A read stream on `data`; an empty input reads as an empty file. Closed
// by its destructor; null when it could not be opened.
class InputStream {
 public:
  InputStream(const uint8_t* data, size_t size) {
    static char buffer[8192];
    file_ = size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "rb")
                     : std::fopen("/dev/null", "rb");
    if (file_ != nullptr) std::setvbuf(file_, buffer, _IOFBF, sizeof buffer);
  }
  ~InputStream() {
    if (file_ != nullptr) std::fclose(file_);
  }
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;
  std::FILE* get() const { return file_; }

 private:
  std::FILE* file_ = nullptr;
};

// A folder of the target's own, made once and kept for the process: in
// /dev/shm where there is one (a file rewritten on a disk's file system is
// flushed on every close), else in the temporary folder.
inline const std::string& Folder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp != nullptr && *tmp != 0 ? tmp : "/tmp";
    std::error_code ignored;
    if (std::filesystem::is_directory("/dev/shm", ignored)) base = "/dev/shm";
    std::string pattern = base + "/yqdfuzzXXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  static const bool removed = [] {
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Folder(), ignored);
    });
    return true;
  }();
  (void)removed;
  return folder;
}

// Writes the input to `name` in Folder() and gives its path.
// Written straight to the file, without a stream's buffer.
inline std::string InputFile(const char* name, const uint8_t* data, size_t size) {
  std::string path = Folder() + "/" + name;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  close(fd);
  return path;
}

// The where/why lines a reader writes to the standard error (a value
// brought into range, a line dropped) go to /dev/null: called from
// LLVMFuzzerInitialize, after libFuzzer took the standard error's stream
// for its own output; the sanitizers write to its descriptor, so both keep
// theirs.
inline void QuietStandardError() {
  stderr = std::fopen("/dev/null", "w");
  if (stderr == nullptr) std::abort();
}

}  // namespace fuzz
