// The program binds its selector beside itself: alone in a folder it does
// not start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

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

}  // namespace
