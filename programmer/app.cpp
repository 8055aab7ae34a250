/*
 * Starts the program: InitInstance fills the shared state, then runs one main window until it
 * closes. The edition, command line, program folder and engine hooks are set before a window is
 * built, so its start-up code can rely on them.
 */
#include "programmer/app.h"

#include "programmer/app_state.h"
#include "programmer/command_line.h"
#include "programmer/edition.h"
#include "programmer/main_dialog.h"
#include "programmer/report.h"

namespace programmer {

namespace {

bool Named(const char* value) {
  return value != nullptr && value[0] != 0;
}

}  // namespace

bool Needs_Offscreen_Platform(const char* display, const char* waylandDisplay,
                              const char* qtPlatform) {
  // An empty value counts as unset. A display of ":0" gives false, and so does a Qt platform named
  // by itself.
  return !Named(display) && !Named(waylandDisplay) && !Named(qtPlatform);
}

CVELDRANApp::CVELDRANApp(const Edition& edition) : edition_(edition) {}

int CVELDRANApp::InitInstance(int argc, const char* const* argv) {
  Edition_Install(&edition_);
  g_commandLine = Command_Line_From_Args(argc, argv);
  g_programFolder = Program_Folder();
  Install_Engine_Hooks();
  // An edition with its own factory replaces the standard dialog; the factory must not return
  // null, as the result is used at once.
  if (edition_.makeMainWindow != nullptr) {
    const std::unique_ptr<platform::ui::Dialog> window = edition_.makeMainWindow(edition_);
    window->DoModal();
    return 0;
  }
  CVELDRANDlg dialog(edition_);
  dialog.DoModal();
  return 0;
}

}  // namespace programmer
