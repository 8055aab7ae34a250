#include "platform/os/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace platform::os {

namespace {

std::atomic<FileStepHook> g_hook{nullptr};
std::atomic<size_t> g_chunk{size_t{1} << 16};

// Asks the hook about one step. kGo when there is none; kFail sets errno as
// the failing call would.
FileStepAnswer Ask(FileStep step, const std::string& path) {
  const FileStepHook hook = g_hook.load();
  if (hook == nullptr) return FileStepAnswer::kGo;
  const FileStepAnswer answer = hook(step, path);
  if (answer == FileStepAnswer::kFail) errno = EIO;
  return answer;
}

bool Fail(std::string* error, const std::string& what, int err) {
  if (error != nullptr) *error = what + ": " + std::strerror(err);
  return false;
}

bool Stopped(std::string* error) {
  if (error != nullptr) *error = "stopped";
  return false;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a name stands for: a symbolic link is followed (link by link, so
// one that points at a file not made yet still names it), a plain name is
// itself. Empty after too many links. What the last look found is left in
// `found`: 1 with its status in `st` (a name that is no link: the status
// of the file itself), 0 when nothing has that name, -1 when the name is a
// link that could not be read (its file is then still to be looked at).
std::string FileBehindLinks(const std::string& path, struct stat& st, int& found) {
  std::string name = path;
  for (int hops = 0; hops < 40; ++hops) {
    found = lstat(name.c_str(), &st) == 0 ? 1 : 0;
    if (found == 0 || !S_ISLNK(st.st_mode)) return name;
    found = -1;
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = readlink(name.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<size_t>(n) >= target.size()) return name;
    std::string next(target.data(), static_cast<size_t>(n));
    name = next[0] == '/' ? next : FolderOf(name) + "/" + next;
  }
  errno = ELOOP;
  return std::string();
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// A device or a pipe (/dev/null, /dev/stdout, a FIFO) has nothing to
// replace: the text goes straight to it.
bool WriteToDevice(const std::string& path, std::string_view text, std::string* error) {
  Fd out{open(path.c_str(), O_WRONLY | O_CLOEXEC)};
  if (out.fd < 0) return Fail(error, "cannot open " + path, errno);
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(out.fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(error, "cannot write " + path, errno);
    done += static_cast<size_t>(n);
  }
  return true;
}

// Makes a file no one else has, `folder` + "/." + `name` + a number of this
// process, for writing; -1 (and errno) when the folder takes none. The name
// is built in `temp` (its room is reused from one try to the next).
int OpenTemporary(std::string_view folder, std::string_view name, std::string& temp) {
  static std::atomic<unsigned> counter{0};
  const auto pid = static_cast<long>(getpid());
  for (int tries = 0; tries < 100; ++tries) {
    char number[48];
    const int length = std::snprintf(number, sizeof number, ".%ld-%u", pid, counter++);
    temp.clear();
    temp.reserve(folder.size() + name.size() + 2 + static_cast<size_t>(length));
    temp.append(folder).append("/.").append(name).append(number, static_cast<size_t>(length));
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

FileStepHook SetFileStepHook(FileStepHook hook) { return g_hook.exchange(hook); }

size_t SetFileWriteChunk(size_t bytes) { return g_chunk.exchange(bytes > 0 ? bytes : 1); }

bool ReplaceFileWhole(const std::string& path, std::string_view text, std::string* error) {
  if (path.empty() || path.back() == '/') return Fail(error, "no file name", EINVAL);
  struct stat old {};
  int found = 0;
  const std::string target = FileBehindLinks(path, old, found);
  if (target.empty()) return Fail(error, "cannot follow " + path, errno);

  // A file that exists keeps its mode; a new one gets what the umask
  // leaves of 0666, as the open that makes the temporary file gives it.
  // The last look for the name is the file's status, unless it was a link
  // that could not be read.
  if (found < 0) found = stat(target.c_str(), &old) == 0 ? 1 : 0;
  bool keepMode = false;
  if (found == 1) {
    if (S_ISDIR(old.st_mode)) return Fail(error, "cannot replace " + path, EISDIR);
    if (!S_ISREG(old.st_mode)) return WriteToDevice(target, text, error);
    keepMode = true;
  }

  const size_t slash = target.find_last_of('/');
  const std::string_view name = slash == std::string::npos
                                    ? std::string_view(target)
                                    : std::string_view(target).substr(slash + 1);
  const std::string folder = FolderOf(target);
  std::string temp;
  Fd out;
  switch (Ask(FileStep::kOpen, target)) {
    case FileStepAnswer::kStop: return Stopped(error);
    case FileStepAnswer::kFail: return Fail(error, "cannot write beside " + path, errno);
    case FileStepAnswer::kGo: out.fd = OpenTemporary(folder, name, temp); break;
  }
  if (out.fd < 0) return Fail(error, "cannot write beside " + path, errno);

  auto fail = [&](const std::string& what) {
    const int err = errno;
    unlink(temp.c_str());
    return Fail(error, what, err);
  };
  const size_t chunk = g_chunk.load();
  size_t done = 0;
  while (done < text.size()) {
    const size_t piece = std::min(chunk, text.size() - done);
    ssize_t n = -1;
    switch (Ask(FileStep::kWrite, target)) {
      case FileStepAnswer::kStop: return Stopped(error);
      case FileStepAnswer::kFail: break;
      case FileStepAnswer::kGo: n = write(out.fd, text.data() + done, piece); break;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("cannot write " + path);
    done += static_cast<size_t>(n);
  }
  if (keepMode && fchmod(out.fd, old.st_mode & 07777) != 0)
    return fail("cannot set the mode of " + path);
  switch (Ask(FileStep::kSync, target)) {
    case FileStepAnswer::kStop: return Stopped(error);
    case FileStepAnswer::kFail: return fail("cannot write " + path);
    case FileStepAnswer::kGo:
      if (fsync(out.fd) != 0) return fail("cannot write " + path);
      break;
  }
  const int fd = out.fd;
  out.fd = -1;
  if (close(fd) != 0) return fail("cannot write " + path);
  switch (Ask(FileStep::kRename, target)) {
    case FileStepAnswer::kStop: return Stopped(error);
    case FileStepAnswer::kFail: return fail("cannot replace " + path);
    case FileStepAnswer::kGo:
      if (rename(temp.c_str(), target.c_str()) != 0) return fail("cannot replace " + path);
      break;
  }
  // The new name reaches the disk with the folder; a folder that cannot be
  // synced (some file systems refuse) leaves the file written all the same.
  Fd folderFd{open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (folderFd.fd >= 0) fsync(folderFd.fd);
  return true;
}

bool AppendRecord(const std::string& path, std::string_view record, std::string* error) {
  if (path.empty()) return Fail(error, "no file name", EINVAL);
  Fd out;
  switch (Ask(FileStep::kOpen, path)) {
    case FileStepAnswer::kStop: return Stopped(error);
    case FileStepAnswer::kFail: return Fail(error, "cannot open " + path, errno);
    case FileStepAnswer::kGo:
      out.fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
      break;
  }
  if (out.fd < 0) return Fail(error, "cannot open " + path, errno);
  struct stat before {};
  if (fstat(out.fd, &before) != 0) return Fail(error, "cannot append to " + path, errno);
  for (;;) {
    ssize_t n = -1;
    switch (Ask(FileStep::kWrite, path)) {
      case FileStepAnswer::kStop: return Stopped(error);
      case FileStepAnswer::kFail: break;
      case FileStepAnswer::kGo: n = write(out.fd, record.data(), record.size()); break;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(error, "cannot write " + path, errno);
    if (static_cast<size_t>(n) == record.size()) return true;
    // A full disk took part of the record: that part goes again, unless
    // another writer has appended behind it meanwhile.
    struct stat after {};
    if (S_ISREG(before.st_mode) && fstat(out.fd, &after) == 0 &&
        after.st_size == before.st_size + n)
      (void)!ftruncate(out.fd, before.st_size);
    return Fail(error, "cannot write " + path, ENOSPC);
  }
}

}  // namespace platform::os
