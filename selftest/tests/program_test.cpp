// The program binds its selector beside itself: alone in a folder it does
// not start. Without a display it has nothing to do: it says so and ends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os/process.h"

namespace {

namespace fs = std::filesystem;

TEST(SelfTestProgram, DoesNotStartWithoutItsSelector) {
  const fs::path folder = fs::path(YQD_BINARY_DIR) / "scratch" / "selftest" /
                          ("alone_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path program = folder / "QuelvaneCC-SelfTest";
  fs::copy_file(fs::path(YQD_BINARY_DIR) / "bin" / "QuelvaneCC-SelfTest", program);
  std::string error;
  const int status = platform::os::RunAndWait({program.string()}, &error);
  EXPECT_NE(status, 0) << error;
  EXPECT_NE(status, -1) << "it was started, and the loader refused it: " << error;
  fs::remove_all(folder);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// No display named (an empty name names none) and no platform chosen by
// hand: one line on the standard error and status 4 at once, whatever the
// arguments; the window, which nobody could close, is never made. The hang
// guard catches a program that waits.
TEST(SelfTestProgram, WithoutADisplayItSaysSoAndEndsAtOnce) {
  const fs::path folder = fs::path(YQD_BINARY_DIR) / "scratch" / "selftest" /
                          ("no_display_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string program = (fs::path(YQD_BINARY_DIR) / "bin" / "QuelvaneCC-SelfTest").string();
  const std::string bench = std::string(YQD_SOURCE_DIR) + "/examples/bench.txt";
  struct Case {
    const char* environment;
    const char* arguments;
  };
  const Case cases[] = {
      {"-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM", ""},
      {"-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM", "--help"},
      {"DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM=", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.environment) + " " + c.arguments);
    const std::string command = "cd '" + folder.string() + "' && env " + c.environment +
                                " YQD_SIM='" + bench + "' timeout 120 '" + program + "' " +
                                c.arguments + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 4);
    EXPECT_EQ(ReadFile(folder / "out.txt"), "");
    const std::string errors = ReadFile(folder / "err.txt");
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    EXPECT_NE(errors.find("no display"), std::string::npos) << errors;
  }
  fs::remove_all(folder);
}

}  // namespace
