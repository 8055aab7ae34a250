// Quelvane-CC: the single-target programmer. Its window is a real Qt
// window; without a display it runs on Qt's offscreen platform.
#include <cstdlib>
#include <cstring>

#include "platform/ui/backend.h"
#include "platform/ui/qt/qt_backend.h"
#include "programmer/startup/app.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/edition.h"
#include "programmer/edition/exit_status.h"

int main(int argc, char** argv) {
  // This has to come before the backend is made, because Qt picks its platform from the
  // environment when its application object starts.
  if (programmer::Needs_Offscreen_Platform(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                           std::getenv("QT_QPA_PLATFORM"))) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  // Read again after the setenv above, so an offscreen platform counts whether it was chosen here
  // or set by the user.
  const char* platformName = std::getenv("QT_QPA_PLATFORM");
  programmer::g_app.noDisplay =
      platformName != nullptr && std::strcmp(platformName, "offscreen") == 0;
  if (programmer::Nothing_To_Run(programmer::kQuelvaneEdition, argc, argv))
    return programmer::kExitStartupFailure;
  platform::ui::qt::QtBackend backend;
  // Locals go in reverse order: the app first, then this scope, then the backend.
  platform::ui::ScopedBackend useQt(backend);
  programmer::CVELDRANApp app(programmer::kQuelvaneEdition);
  return app.InitInstance(argc, argv);
}
