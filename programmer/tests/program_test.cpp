// The program itself: the display platform it picks, and the application
// object that runs the main dialog until it is closed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/headless.h"
#include "programmer/startup/app.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/edition.h"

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

TEST(Program, RunsTheMainDialogUntilItIsClosed) {
  App_State_Reset();
  platform::ui::HeadlessBackend ui;
  platform::ui::ScopedBackend useUi(ui);
  std::string caption;
  int dialogUp = 0;
  ui.OnModal(23, [&](platform::ui::Dialog& dialog) {
    caption = dialog.Caption();
    dialogUp = g_app.dialogUp.load();
    ui.Menu(dialog, 128);  // Exit
  });
  // A code file in a folder whose name holds a blank.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("yqd my files " + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string code = (folder / "app.hex").string();
  std::ofstream(code, std::ios::binary) << ":0100000055AA\r\n:00000001FF\r\n";
  CVELDRANApp app(kQuelvaneEdition);
  const char* argv[] = {"Quelvane-CC", "-cf", code.c_str()};
  EXPECT_EQ(app.InitInstance(3, argv), 0);
  EXPECT_EQ(ui.ModalsRun(), std::vector<int>{23});
  EXPECT_EQ(caption, "Quelvane-CC");
  EXPECT_EQ(dialogUp, 1);
  EXPECT_EQ(g_app.dialogUp.load(), 0);  // shut down on Exit
  EXPECT_EQ(g_app.codeFileName, code);
  App_State_Reset();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace programmer
