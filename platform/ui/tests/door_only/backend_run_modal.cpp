// Must not compile: a modal run asked of a backend itself, past the modal
// door.
#include "platform/ui/dialog.h"
#include "platform/ui/headless.h"

int main() {
  platform::ui::HeadlessBackend backend;
  platform::ui::Dialog dialog(platform::ui::DialogSpec{});
  return backend.RunModal(dialog);
}
