// Tervanx-CC: the gang programmer. The programmer's application with the
// gang edition installed; without a display it runs on Qt's offscreen
// platform.
#include <cstdlib>
#include <cstring>

#include "gang/app/gang_edition.h"
#include "platform/ui/backend.h"
#include "platform/ui/qt/qt_backend.h"
#include "programmer/startup/app.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/exit_status.h"

int main(int argc, char** argv) {
  if (programmer::Needs_Offscreen_Platform(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                           std::getenv("QT_QPA_PLATFORM"))) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  const char* platformName = std::getenv("QT_QPA_PLATFORM");
  programmer::g_app.noDisplay =
      platformName != nullptr && std::strcmp(platformName, "offscreen") == 0;
  if (programmer::Nothing_To_Run(gang::kTervanxEdition, argc, argv))
    return programmer::kExitStartupFailure;
  gang::Gang_Edition_Install();
  platform::ui::qt::QtBackend backend;
  platform::ui::ScopedBackend useQt(backend);
  programmer::CVELDRANApp app(gang::kTervanxEdition);
  return app.InitInstance(argc, argv);
}
