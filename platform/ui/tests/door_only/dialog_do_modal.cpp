// Must not compile: a dialog run modally past the modal door.
#include "platform/ui/dialog.h"

int main() {
  platform::ui::Dialog dialog(platform::ui::DialogSpec{});
  return dialog.DoModal();
}
