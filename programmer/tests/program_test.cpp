// The program itself: the display platform it picks, and what it does
// until its main window exists.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "programmer/app.h"

namespace programmer {
namespace {

TEST(Program, OffscreenOnlyWithoutAnyDisplay) {
  struct Case {
    const char* display;
    const char* wayland;
    const char* platform;
    bool offscreen;
  } cases[] = {
      {nullptr, nullptr, nullptr, true},
      {"", "", nullptr, true},
      {":0", nullptr, nullptr, false},
      {nullptr, "wayland-0", nullptr, false},
      {"", "", "xcb", false},  // chosen by hand
      {nullptr, nullptr, "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Needs_Offscreen_Platform(c.display, c.wayland, c.platform), c.offscreen)
        << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " "
        << (c.platform ? c.platform : "-");
  }
}

TEST(Program, ParsesItsCommandLineAndSaysTheWindowIsNotBuilt) {
  const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY '") + YQD_BINARY_DIR +
                              "/bin/Quelvane-CC' -cf '/tmp/my files/app.hex' -NF list.txt 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 256> chunk{};
  while (fgets(chunk.data(), chunk.size(), pipe) != nullptr) output += chunk.data();
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(output.find("-cf \"/tmp/my files/app.hex\""), std::string::npos) << output;
  EXPECT_NE(output.find("-nf \"list.txt\""), std::string::npos) << output;
  EXPECT_NE(output.find("not built yet"), std::string::npos) << output;
}

}  // namespace
}  // namespace programmer
