// A stand-in main dialog with the report box and the progress bar, for the
// hooks that reach the window.
#pragma once

#include <vector>

#include "platform/ui/dialog.h"
#include "programmer/edition/app_state.h"

namespace programmer::testing {

inline platform::ui::DialogSpec MainDialogSpec() {
  using namespace platform::ui;
  DialogSpec s;
  s.id = 23;
  s.caption = "Quelvane-CC";
  s.width = 400;
  s.height = 300;
  s.controls = {
      {1042, ControlKind::kEdit, "", {10, 10, 380, 200}, kMultiLine | kReadOnly | kVScroll},
      {1038, ControlKind::kProgress, "", {10, 220, 380, 20}},
  };
  return s;
}

class TestMainDialog final : public platform::ui::Dialog, public MainDialog {
 public:
  TestMainDialog() : Dialog(MainDialogSpec()) {}
  platform::ui::Dialog& Window() override { return *this; }
  int32_t ShowVccAndCurrent() override {
    ++vccShown;
    return 1;
  }
  int vccShown = 0;
  std::vector<int> commands;

 protected:
  void OnCommand(int id, platform::ui::Notify /*code*/) override { commands.push_back(id); }
};

}  // namespace programmer::testing
