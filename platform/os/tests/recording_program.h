// A tiny program for tests that start other programs: a shell script that
// sends the arguments it was started with, each ended by a 0 byte, into a
// FIFO. The test reads the FIFO, which waits for the started program
// itself rather than for a fixed time.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace yqd_test {

class RecordingProgram {
 public:
  RecordingProgram() {
    char dir[] = "/tmp/yqd-rec-XXXXXX";
    folder_ = mkdtemp(dir) ? dir : "";
    fifo_ = folder_ + "/args.fifo";
    program_ = folder_ + "/record-args";
    ok_ = !folder_.empty() && mkfifo(fifo_.c_str(), 0600) == 0;
    std::ofstream script(program_);
    script << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << fifo_ << "'\n";
    script.close();
    ok_ = ok_ && chmod(program_.c_str(), 0700) == 0;
  }
  ~RecordingProgram() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  RecordingProgram(const RecordingProgram&) = delete;
  RecordingProgram& operator=(const RecordingProgram&) = delete;

  bool ok() const { return ok_; }
  const std::string& path() const { return program_; }
  const std::string& folder() const { return folder_; }

  // The arguments of the one run of the program (without its own name).
  // Waits for the program to write them; gives up after `limitMs` without
  // any sign of it, so that a program that never ran cannot hang the test.
  std::vector<std::string> Arguments(int limitMs = 20000) const {
    std::vector<std::string> args;
    const int fd = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return args;
    std::string bytes;
    pollfd p{fd, POLLIN, 0};
    for (;;) {
      p.revents = 0;
      if (poll(&p, 1, limitMs) <= 0) break;
      char buf[512];
      const ssize_t got = read(fd, buf, sizeof buf);
      if (got > 0) {
        bytes.append(buf, static_cast<size_t>(got));
      } else if (got == 0 && (p.revents & POLLHUP)) {
        break;  // the writer has closed
      }
    }
    close(fd);
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == 0) {
        args.push_back(bytes.substr(start, i - start));
        start = i + 1;
      }
    }
    return args;
  }

 private:
  std::string folder_, fifo_, program_;
  bool ok_ = false;
};

}  // namespace yqd_test
