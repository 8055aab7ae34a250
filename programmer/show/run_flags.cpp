/*
 * Keeps one process-wide pair of flags, created at first use, which the functions below read and
 * set.
 */
#include "programmer/show/run_flags.h"

namespace programmer {

ProcedureFlags& Procedure_Flags() {
  static ProcedureFlags flags;
  return flags;
}

bool Procedure_Stop_Requested() {
  return Procedure_Flags().stopRequested.load();
}

void Procedure_Set_Busy(int32_t busy) {
  Procedure_Flags().busy = busy != 0 ? 1 : 0;
}

}  // namespace programmer
