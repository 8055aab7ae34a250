#include "programmer/worker.h"

namespace programmer {

// The worker thread and its stop sequence come with the procedure frame;
// until then a press starts nothing.
void Procedure_Button(int32_t buttonId) {
  (void)buttonId;
}

bool Procedure_Busy() {
  return false;
}

}  // namespace programmer
