// QuelvaneCC-SelfTest: the adapter self-test. Its window is a real Qt
// window, and the test runs only from it: there is no unattended mode.
// Without a display (neither DISPLAY nor WAYLAND_DISPLAY names one and
// QT_QPA_PLATFORM was not chosen by hand) nobody could ever close the
// window, so the program says so in one line and ends with status 4 at
// once, whatever its arguments. The program ends (0) when the window
// closes.
#include <cstdio>
#include <cstdlib>

#include "platform/ui/backend.h"
#include "platform/ui/modal_door.h"
#include "platform/ui/qt/qt_backend.h"
#include "selector/include/yqd_sel_calls.h"
#include "selftest/dialog.h"

namespace {

constexpr int kNoDisplay = 4;  // the programmers' start-up failure

bool Named(const char* value) {
  return value != nullptr && value[0] != '\0';
}

}  // namespace

int main() {
  if (!Named(std::getenv("DISPLAY")) && !Named(std::getenv("WAYLAND_DISPLAY")) &&
      !Named(std::getenv("QT_QPA_PLATFORM"))) {
    std::fprintf(stderr, "QuelvaneCC-SelfTest: no display (DISPLAY and WAYLAND_DISPLAY name "
                         "none): the self-test runs only in its window\n");
    return kNoDisplay;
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
