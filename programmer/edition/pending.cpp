// Minimal bodies of the Parts not built yet. Each does nothing and fails
// what it would load, so that start-up goes on with the defaults.
#include "programmer/edition/pending.h"

namespace programmer {

void Open_Web_Page(bool /*home*/) {}

}  // namespace programmer
