// Quelvane-CC: the single-target programmer.
#include <cstdlib>

#include "programmer/app.h"
#include "programmer/edition.h"

// Selects Qt's offscreen platform when the display variables call for it, before the application
// object is built, and returns InitInstance's result as exit status.
int main(int argc, char** argv) {
  if (programmer::Needs_Offscreen_Platform(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                           std::getenv("QT_QPA_PLATFORM"))) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  programmer::CVELDRANApp app(programmer::kQuelvaneEdition);
  return app.InitInstance(argc, argv);
}
