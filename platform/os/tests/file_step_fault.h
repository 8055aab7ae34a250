// Arms the file layer's step hook for one test: the k-th step of the
// writers (counted from 1 across every file written while it is armed) gets
// `answer`, every other step runs. Small write pieces make each text take
// several writes. Restores the hook and the piece size when it goes.
#pragma once

#include <string>

#include "platform/os/whole_file.h"

namespace platform::os::testing {

class FileStepFault {
 public:
  FileStepFault(int k, FileStepAnswer answer, size_t chunk = 16)
      : oldHook_(SetFileStepHook(&Hook)), oldChunk_(SetFileWriteChunk(chunk)) {
    State() = {k, 0, answer, false, FileStep::kOpen, {}};
  }
  ~FileStepFault() {
    SetFileStepHook(oldHook_);
    SetFileWriteChunk(oldChunk_);
  }
  FileStepFault(const FileStepFault&) = delete;
  FileStepFault& operator=(const FileStepFault&) = delete;

  // Whether the k-th step came, which step it was and in which file.
  bool hit() const { return State().hit; }
  FileStep step() const { return State().step; }
  const std::string& path() const { return State().path; }
  // The steps asked about so far.
  int seen() const { return State().seen; }

 private:
  struct Armed {
    int k;
    int seen;
    FileStepAnswer answer;
    bool hit;
    FileStep step;
    std::string path;
  };
  static Armed& State() {
    static Armed armed{};
    return armed;
  }
  static FileStepAnswer Hook(FileStep step, const std::string& path) {
    Armed& a = State();
    if (a.hit || ++a.seen != a.k) return FileStepAnswer::kGo;
    a.hit = true;
    a.step = step;
    a.path = path;
    return a.answer;
  }

  FileStepHook oldHook_;
  size_t oldChunk_;
};

}  // namespace platform::os::testing
