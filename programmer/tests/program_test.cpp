// The program itself: the display platform it picks, and the application
// object that runs the main dialog until it is closed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/headless.h"
#include "programmer/app.h"
#include "programmer/app_state.h"
#include "programmer/edition.h"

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
    dialogUp = g_dialogUp.load();
    ui.Menu(dialog, 128);  // Exit
  });
  CVELDRANApp app(kQuelvaneEdition);
  const char* argv[] = {"Quelvane-CC", "-cf", "/tmp/my files/app.hex"};
  EXPECT_EQ(app.InitInstance(3, argv), 0);
  EXPECT_EQ(ui.ModalsRun(), std::vector<int>{23});
  EXPECT_EQ(caption, "Quelvane-CC");
  EXPECT_EQ(dialogUp, 1);
  EXPECT_EQ(g_dialogUp.load(), 0);  // shut down on Exit
  EXPECT_EQ(g_codeFileName, "/tmp/my files/app.hex");
  App_State_Reset();
}

}  // namespace
}  // namespace programmer
