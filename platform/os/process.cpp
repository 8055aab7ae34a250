#include "platform/os/process.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace platform::os {

namespace {

void SetError(std::string* error, const std::string& what, int err) {
  if (!error) return;
  char buf[256];
  // GNU strerror_r returns the text, which need not be buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  *error = what + ": " + text;
}

}  // namespace

bool StartDetached(const std::vector<std::string>& argv, std::string* error) {
  if (argv.empty() || argv[0].empty()) {
    if (error) *error = "no program to start";
    return false;
  }
  // Everything the children use is prepared here: after fork only
  // async-signal-safe calls are made.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The grandchild reports a failed exec through this pipe; a successful
  // exec closes it (close-on-exec) and the parent reads end of file.
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    SetError(error, "cannot start " + argv[0], errno);
    return false;
  }
  const pid_t child = fork();
  if (child < 0) {
    const int err = errno;
    close(pipeFds[0]);
    close(pipeFds[1]);
    SetError(error, "cannot start " + argv[0], err);
    return false;
  }
  if (child == 0) {
    // Intermediate child: start the program in its own session and leave at
    // once, so that the program is adopted by init and never left a zombie.
    close(pipeFds[0]);
    setsid();
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      // The program gets no handle of ours beyond the standard three (the
      // error pipe closes on exec as well).
      close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
      execvp(args[0], args.data());
      const int err = errno;
      ssize_t ignored = write(pipeFds[1], &err, sizeof err);
      (void)ignored;
      _exit(127);
    }
    if (grandchild < 0) {
      const int err = errno;
      ssize_t ignored = write(pipeFds[1], &err, sizeof err);
      (void)ignored;
    }
    _exit(0);
  }
  close(pipeFds[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t got;
  do got = read(pipeFds[0], &err, sizeof err);
  while (got < 0 && errno == EINTR);
  close(pipeFds[0]);
  if (got == static_cast<ssize_t>(sizeof err)) {
    SetError(error, "cannot start " + argv[0], err);
    return false;
  }
  return true;
}

int RunAndWait(const std::vector<std::string>& argv, std::string* error) {
  if (argv.empty() || argv[0].empty()) {
    if (error) *error = "no program to start";
    return -1;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t child = 0;
  const int err = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    SetError(error, "cannot start " + argv[0], err);
    return -1;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      SetError(error, "lost " + argv[0], errno);
      return -1;
    }
  }
  if (!WIFEXITED(status)) {
    if (error) *error = argv[0] + " did not end normally";
    return -1;
  }
  return WEXITSTATUS(status);
}

std::string FindProgram(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    const std::string candidate = dir + "/" + name;
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return {};
}

std::string ViewerProgram(const std::string& preferred) {
  if (!preferred.empty()) return preferred;
  const char* env = std::getenv("YQD_VIEWER");
  if (env && *env) return env;
  return "xdg-open";
}

bool OpenWithViewer(const std::string& path, const std::string& preferred, std::string* error) {
  return StartDetached({ViewerProgram(preferred), path}, error);
}

}  // namespace platform::os
