// The procedure worker's two flags as the code below the worker reads them
// (worker.h tells how a run starts and stops): the running procedure is
// being stopped, and the window is busy with a procedure. The worker sets
// them; a setup renewed from within a run keeps the window busy.
#pragma once

#include <atomic>
#include <cstdint>

namespace programmer {

struct ProcedureFlags {
  std::atomic<int32_t> busy{0};
  std::atomic<bool> stopRequested{false};
};
ProcedureFlags& Procedure_Flags();

// True on the worker once its procedure is being stopped: the procedure
// frame runs no further step and leaves at once.
bool Procedure_Stop_Requested();
// Sets the busy flag (a setup renewed from within a run keeps it set).
void Procedure_Set_Busy(int32_t busy);

}  // namespace programmer
