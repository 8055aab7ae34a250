// The single-target programmer's procedure rows: the programmers' rows,
// each with the single's procedure.
#pragma once

#include <array>
#include <cstdint>

#include "programmer/edition/procedure.h"
#include "programmer/edition/procedure_rows.h"
#include "programmer/run/worker.h"
#include "programmer/script/script.h"
#include "programmer/single/procedures_single.h"

namespace programmer {

// Starts from a copy of the shared rows, so their order and other fields stay, and replaces only
// the procedure in each. The copy needs the same array size on both sides.
inline constexpr std::array<ProcedureRow, 14> kQuelvaneProcedures = [] {
  struct CodeRun {
    int32_t code;
    ProcedureFn run;
  };
  constexpr CodeRun kRuns[] = {
      {1, RunWriteLockBits}, {2, RunAutoProgram}, {3, RunVerifyLockBits}, {4, RunEraseFlash},
      {5, RunBlankCheck},    {6, RunWriteFlash},  {7, RunWriteSn},        {8, RunVerifyFlash},
      {9, RunReadCopy},      {10, RunScript},     {11, RunNext},          {12, RunReadSn},
      {13, RunWriteIeee},    {14, RunReadIeee},
  };
  std::array<ProcedureRow, 14> rows = kProcedureRows;
  for (ProcedureRow& row : rows) {
    for (const CodeRun& r : kRuns) {
      // Matched by code and not by position, so kRuns may stand in any order. A row without a
      // match keeps the shared table's procedure.
      if (r.code == row.code) row.run = r.run;
    }
  }
  return rows;
}();

}  // namespace programmer
