/*
 * Builds the new content through a mkstemp descriptor and touches the target name only in the
 * final rename, so an earlier failure leaves the old file as it was. One flag carries the outcome
 * of write, fchmod, fsync, close and rename; after a failure the later steps are skipped, except
 * that the descriptor is still closed and the temporary name removed.
 */
#include "programmer/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace programmer {

bool Write_Text_File_Replacing(const std::string& path, const std::string& text,
                               std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  if (path.empty()) return fail("no file name");
  const size_t slash = path.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return fail("no file name");

  // For "a.txt" this gives "./.a.txt.XXXXXX". Staying in the target's folder matters because
  // rename cannot cross file systems.
  std::string pattern = folder + (folder.back() == '/' ? "" : "/") + "." + name + ".XXXXXX";
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back(0);
  const int fd = mkstemp(temp.data());
  if (fd < 0) return fail(std::strerror(errno));

  struct stat old {};
  mode_t mode = 0644;
  if (stat(path.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) {
      close(fd);
      unlink(temp.data());
      return fail("not a file");
    }
    mode = old.st_mode & 07777;
  } else {
    // umask can only be read by setting it, so the second call puts it back. A mask of 022 gives
    // 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }

  const char* data = text.data();
  size_t left = text.size();
  bool ok = true;
  while (left > 0) {
    const ssize_t n = write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  // Taken before close and unlink, which may overwrite errno.
  std::string why = ok ? std::string() : std::strerror(errno);
  if (ok && fchmod(fd, mode) != 0) {
    ok = false;
    why = std::strerror(errno);
  }
  if (ok && fsync(fd) != 0) {
    ok = false;
    why = std::strerror(errno);
  }
  if (close(fd) != 0 && ok) {
    ok = false;
    why = std::strerror(errno);
  }
  if (ok && rename(temp.data(), path.c_str()) != 0) {
    ok = false;
    why = std::strerror(errno);
  }
  if (!ok) {
    unlink(temp.data());
    return fail(why);
  }
  return true;
}

}  // namespace programmer
