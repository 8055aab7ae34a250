/*
 * Starts real programs and checks what reaches them: the exact arguments, no open handles of the
 * caller, and a clear error when nothing can be started. RecordingProgram sends its arguments back
 * through a FIFO, so a test starts it first and then reads Arguments, which waits for it. The
 * later tests set environment variables for one scope and check the choice of viewer and public
 * folder.
 */
#include "platform/os/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/folders.h"
#include "platform/os/tests/recording_program.h"

namespace platform::os {
namespace {

using Args = std::vector<std::string>;

TEST(Process, ArgumentsReachTheProgramWithoutAShell) {
  yqd_test::RecordingProgram program;
  ASSERT_TRUE(program.ok());
  const std::string marker = program.folder() + "/INJECTED";
  // A shell would change or act on each of these: quotes, a command separator, both forms of
  // command substitution, an empty word and a wildcard. They must arrive unchanged, and no command
  // may create the marker.
  const Args args = {"/tmp/My Files/it's \"quoted\"; rm -rf x.txt",
                     "; touch " + marker,
                     "$(touch " + marker + ")",
                     "`touch " + marker + "`",
                     "",
                     "*"};
  Args argv = {program.path()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string error;
  ASSERT_TRUE(StartDetached(argv, &error)) << error;
  // This read waits until the program has written, so the marker is looked for only after the run.
  EXPECT_EQ(program.Arguments(), args);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(Process, TheProgramInheritsNoHandles) {
  // A handle without close-on-exec, as a device or file of the caller
  // might be, is not passed to the program: the script lists what its own
  // handles lead to.
  yqd_test::RecordingProgram program;
  ASSERT_TRUE(program.ok());
  const std::string held = program.folder() + "/held-open";
  std::ofstream(held) << "x";
  const int fd = open(held.c_str(), O_RDONLY);
  ASSERT_GE(fd, 3);
  const std::string script = program.folder() + "/list-handles";
  // The script lists its handles through its own process id, then hands the list as arguments to
  // the recording program. Without the exec of that program the test would have nothing to read.
  std::ofstream(script) << "#!/bin/sh\nexec '" << program.path()
                        << "' $(for f in /proc/$$/fd/*; do readlink \"$f\"; done)\n";
  ASSERT_EQ(chmod(script.c_str(), 0700), 0);
  std::string error;
  ASSERT_TRUE(StartDetached({script}, &error)) << error;
  const Args targets = program.Arguments();
  close(fd);
  EXPECT_FALSE(targets.empty());
  for (const std::string& t : targets) EXPECT_NE(t, held);
}

TEST(Process, FailuresAreReported) {
  std::string error;
  EXPECT_FALSE(StartDetached({"/nonexistent/yqd-no-such-program"}, &error));
  EXPECT_NE(error.find("yqd-no-such-program"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(StartDetached({"yqd-no-such-program-on-path"}, &error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(StartDetached({}, &error));
  EXPECT_FALSE(error.empty());
  // The error pointer may be null, and an empty program name still fails.
  EXPECT_FALSE(StartDetached({""}, nullptr));
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied because the pointer from getenv may not stay valid once setenv or
    // unsetenv runs.
    if (const char* old = getenv(name)) old_ = old, had_ = true;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive this object. The tests pass string
  // literals.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(Process, ViewerChoice) {
  {
    ScopedEnv env("YQD_VIEWER", nullptr);
    EXPECT_EQ(ViewerProgram(""), "xdg-open");
    EXPECT_EQ(ViewerProgram("mousepad"), "mousepad");
  }
  ScopedEnv env("YQD_VIEWER", "/opt/view");
  EXPECT_EQ(ViewerProgram(""), "/opt/view");
  // A program named by the caller wins over YQD_VIEWER, which in turn wins over xdg-open.
  EXPECT_EQ(ViewerProgram("mousepad"), "mousepad");

  yqd_test::RecordingProgram program;
  ASSERT_TRUE(program.ok());
  std::string error;
  ASSERT_TRUE(OpenWithViewer("a b.txt", program.path(), &error)) << error;
  EXPECT_EQ(program.Arguments(), Args{"a b.txt"});
}

TEST(Folders, PublicFolderChoice) {
  namespace fs = std::filesystem;
  yqd_test::RecordingProgram scratch;  // only for its temporary folder
  ASSERT_TRUE(scratch.ok());
  const std::string home = scratch.folder() + "/home";
  fs::create_directories(home);
  ScopedEnv homeEnv("HOME", home.c_str());
  {
    ScopedEnv share("XDG_PUBLICSHARE_DIR", "/srv/share");
    EXPECT_EQ(PublicFolder(), "/srv/share");
  }
  ScopedEnv share("XDG_PUBLICSHARE_DIR", nullptr);
  // The home folder exists but has no Public folder yet, so the current folder is the answer.
  EXPECT_EQ(PublicFolder(), ".");
  fs::create_directories(home + "/Public");
  EXPECT_EQ(PublicFolder(), home + "/Public");
  // An empty variable counts as unset, so the choice falls back to the home folder.
  ScopedEnv empty("XDG_PUBLICSHARE_DIR", "");
  EXPECT_EQ(PublicFolder(), home + "/Public");
}

}  // namespace
}  // namespace platform::os
