// QuelvaneCC-SelfTest: the adapter self-test. Its window is a real Qt
// window; without a display it runs on Qt's offscreen platform. The
// program ends (0) when the window closes.
#include <cstdio>
#include <cstdlib>

#include "platform/ui/backend.h"
#include "platform/ui/modal_door.h"
#include "platform/ui/qt/qt_backend.h"
#include "selector/include/yqd_sel_calls.h"
#include "selftest/dialog.h"

int main() {
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  if ((qpa == nullptr || *qpa == '\0') && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  YqdSelCalls calls;
  const int32_t missing = YqdSel_BindCalls(&calls, 0);
  if (missing != 0) {
    std::fprintf(stderr, "QuelvaneCC-SelfTest: the selector beside the program is not the "
                         "single-target build or lacks %d calls\n", missing);
    return 1;
  }
  platform::ui::qt::QtBackend backend;
  platform::ui::ScopedBackend useQt(backend);
  selftest::SelfTestDialog dialog(calls);
  platform::ui::ModalDoor::RunMainWindow(dialog);
  return 0;
}
