// The gang programmer's procedures behind its buttons, NEXT / F5 and the
// script commands: the edition's procedure rows run these on the worker
// thread. Each starts a run on the gang engine, runs its steps over the
// enabled targets and ends the run with the per-target results.
#pragma once

#include <array>
#include <cstdint>

#include "programmer/procedure.h"

namespace gang {

int32_t RunGangAutoProgram();
int32_t RunGangEraseFlash();
int32_t RunGangBlankCheck();
int32_t RunGangWriteFlash();
int32_t RunGangWriteSn();
int32_t RunGangVerifyFlash();
int32_t RunGangReadCopy();
int32_t RunGangReadSn();
int32_t RunGangReadIeee();
int32_t RunGangWriteIeee();
int32_t RunGangWriteLockBits();
int32_t RunGangVerifyLockBits();
// The read before the compare view: all memory of every active target,
// marking the targets the views can show.
int32_t RunGangReadForViews();

// The gang's procedure rows: the single build's rows, with the gang's
// run functions, its button ids and captions, and the IEEE procedures on
// exchanged codes (13 reads, 14 writes).
extern const std::array<programmer::ProcedureRow, 14> kTervanxProcedures;

// The balance counter less `passed`, never below 0; the value shown.
int32_t Gang_Count_Passed(int32_t passed);

}  // namespace gang
