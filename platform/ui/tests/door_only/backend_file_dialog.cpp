// Must not compile: a file dialog asked of the backend itself, past the
// modal door.
#include "platform/ui/backend.h"

int main() {
  return platform::ui::CurrentBackend().FileDialog(nullptr, {}) ? 1 : 0;
}
