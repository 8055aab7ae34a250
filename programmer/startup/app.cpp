/*
 * Takes the program from its arguments to its exit status. InitInstance installs the edition,
 * leaves early when there is neither a display nor a script, and only then stores the command
 * line, the program folder and the engine hooks. The main window is made after these, because its
 * start-up reads the stored command line, and control stays in RunMainWindow until that window
 * ends.
 */
#include "programmer/startup/app.h"

#include <cstdio>

#include "platform/ui/dialog.h"
#include "platform/ui/modal_door.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/command_line.h"
#include "programmer/edition/edition.h"
#include "programmer/edition/exit_status.h"
#include "programmer/edition/report.h"

namespace programmer {

namespace {

bool Named(const char* value) {
  return value != nullptr && value[0] != 0;
}

}  // namespace

bool Needs_Offscreen_Platform(const char* display, const char* waylandDisplay,
                              const char* qtPlatform) {
  return !Named(display) && !Named(waylandDisplay) && !Named(qtPlatform);
}

bool Nothing_To_Run(const Edition& edition, int argc, const char* const* argv) {
  if (g_app.noDisplay == 0) return false;
  // The option lookup reads g_commandLine, so the arguments are put there for this one query and
  // the earlier value is restored whatever the answer.
  const std::string kept = g_commandLine;
  g_commandLine = Command_Line_From_Args(argc, argv);
  const bool scripted = Command_Line_Find_Option("-rf") == 1;
  g_commandLine = kept;
  if (scripted) return false;
  std::fprintf(stderr,
               "%s: no display (DISPLAY or WAYLAND_DISPLAY) and no script (-rf): nothing to run\n",
               std::string(edition.programName).c_str());
  return true;
}

// Only a reference is kept, so the edition must outlive this object.
CVELDRANApp::CVELDRANApp(const Edition& edition) : edition_(edition) {}

int CVELDRANApp::InitInstance(int argc, const char* const* argv) {
  Edition_Install(&edition_);
  if (Nothing_To_Run(edition_, argc, argv)) return kExitStartupFailure;
  g_commandLine = Command_Line_From_Args(argc, argv);
  const bool scripted = Command_Line_Find_Option("-rf") == 1;
  g_app.programFolder = Program_Folder();
  Install_Engine_Hooks();
  const std::unique_ptr<platform::ui::Dialog> window = edition_.makeMainWindow(edition_);
  platform::ui::ModalDoor::RunMainWindow(*window);
  // A run with a script tells its outcome; a run by hand ends well.
  if (!scripted) return kExitPassed;
  const int status = Exit_Status();
  if (status != kExitPassed) {
    std::fprintf(stderr, "%s: %s (exit status %d)\n", std::string(edition_.programName).c_str(),
                 Exit_Status_Text(status), status);
  }
  return status;
}

}  // namespace programmer
