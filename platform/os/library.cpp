/*
 * Opens shared libraries with dlopen, looks up their symbols, and copies library files so that the
 * target name changes only once the copy is complete. Load builds its path with LibraryPath; the
 * Library object then owns the handle until it is unloaded, reloaded, moved from or destroyed, and
 * addresses from Symbol must not be relied on after the library is closed. ModulePath goes the
 * other way, from an address to its file. Load, Symbol and the copy give their reasons through
 * SetError, which accepts a null target.
 */
#include "platform/os/library.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/os/folders.h"

namespace platform::os {
namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

std::string ErrnoText(int err) {
  char buf[256];
  return strerror_r(err, buf, sizeof buf);  // GNU form: returns the text
}

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// write may take only part of the data, so the loop moves on by what was accepted: if 40000 of
// 65536 bytes go out, 25536 are left for the next call.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

}  // namespace

Library::~Library() {
  Unload();
}

Library::Library(Library&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
  // The source gives up its handle, otherwise both destructors would close it.
  other.handle_ = nullptr;
}

Library& Library::operator=(Library&& other) noexcept {
  // Without this test a self-assignment would unload the library and leave the object empty.
  if (this != &other) {
    Unload();
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    other.handle_ = nullptr;
  }
  return *this;
}

std::string LibraryPath(const std::string& name, const std::string& folder) {
  if (name.find('/') != std::string::npos) return name;
  if (folder.empty() || name.empty()) return {};
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool Library::Load(const std::string& name, const std::string& folder, std::string* error) {
  // The old library goes first, so a failed load leaves the object empty rather than holding the
  // earlier one.
  Unload();
  const std::string path = LibraryPath(name, folder);
  if (path.empty()) {
    SetError(error, "cannot load library \"" + name + "\": no folder to look in");
    return false;
  }
  // The path always holds a '/', so dlopen takes it as a file and never
  // searches. A missing file is told apart from a file that fails to load.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    SetError(error, "cannot load library " + path + ": " + ErrnoText(errno));
    return false;
  }
  // Clears any older error text, so that the message read after a failed dlopen belongs to this
  // call.
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    SetError(error, "cannot load library " + path + ": " + (why ? why : "unknown reason"));
    return false;
  }
  handle_ = handle;
  path_ = path;
  return true;
}

void Library::Unload() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
  path_.clear();
}

void* Library::Symbol(const std::string& name, std::string* error) const {
  if (!handle_) {
    SetError(error, "no library loaded to find " + name + " in");
    return nullptr;
  }
  dlerror();
  void* address = dlsym(handle_, name.c_str());
  if (!address) {
    SetError(error, "library " + path_ + " has no symbol " + name);
    return nullptr;
  }
  return address;
}

std::string ModulePath(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) return {};
  std::string path = info.dli_fname;
  // The main program may be reported by the name it was started with.
  if (path.find('/') == std::string::npos) return ProgramPath();
  return path;
}

std::string ModuleFolder(const void* address) {
  const std::string path = ModulePath(address);
  return path.empty() ? path : FolderOf(path);
}

bool CopyFileKeepingTime(const std::string& from, const std::string& to, std::string* error) {
  Fd in{open(from.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) {
    SetError(error, "cannot read " + from + ": " + ErrnoText(errno));
    return false;
  }
  struct stat st {};
  if (fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    SetError(error, "cannot copy " + from + ": not a plain file");
    return false;
  }
  // The temporary file lies in the target's folder so that rename stays within one file system.
  // mkostemp replaces the X's in place, so temp then holds the name of the file created.
  std::string temp = to + ".XXXXXX";
  Fd out{mkostemp(temp.data(), O_CLOEXEC)};
  if (out.fd < 0) {
    SetError(error, "cannot write beside " + to + ": " + ErrnoText(errno));
    return false;
  }
  auto fail = [&](const std::string& what) {
    // Saved first, because unlink may change errno.
    const int err = errno;
    unlink(temp.c_str());
    SetError(error, what + ": " + ErrnoText(err));
    return false;
  };
  std::vector<char> buf(1 << 16);
  for (;;) {
    const ssize_t got = read(in.fd, buf.data(), buf.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail("cannot read " + from);
    }
    if (!WriteAll(out.fd, buf.data(), static_cast<size_t>(got)))
      return fail("cannot write " + temp);
  }
  // Mode and times are set after the last write, since writing would change the modification time.
  // fsync comes before rename so that the new name does not reach the disk ahead of its data.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (fchmod(out.fd, st.st_mode & 07777) != 0) return fail("cannot set the mode of " + temp);
  if (futimens(out.fd, times) != 0) return fail("cannot set the time of " + temp);
  if (fsync(out.fd) != 0) return fail("cannot write " + temp);
  if (rename(temp.c_str(), to.c_str()) != 0) return fail("cannot replace " + to);
  return true;
}

}  // namespace platform::os
