// The application object: keeps the command line, installs the engine
// hooks and runs the main dialog; the program ends when the dialog ends.
#pragma once

#include <string>

namespace programmer {

struct Edition;

// Whether the program must ask Qt for its offscreen platform: no X display
// and no Wayland display is named (an empty value names none), and the
// platform was not chosen by hand.
bool Needs_Offscreen_Platform(const char* display, const char* waylandDisplay,
                              const char* qtPlatform);

// Without a display nobody can use the window, so only a script (-rf) can
// run: without one this says so in one line on the standard error and
// answers true, and the program ends at once (kExitStartupFailure).
bool Nothing_To_Run(const Edition& edition, int argc, const char* const* argv);

class CVELDRANApp {
 public:
  explicit CVELDRANApp(const Edition& edition);

  // Installs the edition, keeps the command line (empty when there is
  // none), records the program folder, installs the engine hooks, runs the
  // main dialog and returns the program's exit status.
  int InitInstance(int argc, const char* const* argv);

 private:
  const Edition& edition_;
};

}  // namespace programmer
