// The gang programmer's procedures behind its buttons, NEXT / F5 and the
// script commands: the edition's procedure rows run these on the worker
// thread, each on the fresh GangRun the worker hands it. Each starts its
// run on the gang engine, runs its steps over the enabled targets and
// ends the run with the per-target results.
#pragma once

#include <array>
#include <cstdint>

#include "job/run.h"
#include "programmer/edition/procedure.h"

namespace gang {

int32_t RunGangAutoProgram(job::Run& run);
int32_t RunGangEraseFlash(job::Run& run);
int32_t RunGangBlankCheck(job::Run& run);
int32_t RunGangWriteFlash(job::Run& run);
int32_t RunGangWriteSn(job::Run& run);
int32_t RunGangVerifyFlash(job::Run& run);
int32_t RunGangReadCopy(job::Run& run);
int32_t RunGangReadSn(job::Run& run);
int32_t RunGangReadIeee(job::Run& run);
int32_t RunGangWriteIeee(job::Run& run);
int32_t RunGangWriteLockBits(job::Run& run);
int32_t RunGangVerifyLockBits(job::Run& run);
// The read before the compare view, on the GUI thread's own run: all
// memory of every active target, marking the targets the views can show.
int32_t RunGangReadForViews();

// The gang's procedure rows: the single build's rows, with the gang's
// run functions, its button ids and captions, and the IEEE procedures on
// exchanged codes (13 reads, 14 writes).
extern const std::array<programmer::ProcedureRow, 14> kTervanxProcedures;

// The balance counter less `passed`, never below 0; the value shown.
int32_t Gang_Count_Passed(int32_t passed);

}  // namespace gang
