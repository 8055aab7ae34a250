// Must not compile: a message box asked of the backend itself, past the
// modal door.
#include "platform/ui/backend.h"

int main() {
  return platform::ui::CurrentBackend().MessageBox(nullptr, "text", "caption", 0);
}
