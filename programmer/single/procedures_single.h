// The single-target programmer's procedures: AUTO PROGRAM and the single
// steps behind the procedure buttons, and the menu command that reads the
// flash before comparing it with the code file. The worker thread runs
// them through the edition's procedure rows, each on the fresh run it is
// handed (a SingleRun).
#pragma once

#include <cstdint>
#include <span>

#include "job/run.h"
#include "programmer/run/frame.h"

namespace programmer {

int32_t RunAutoProgram(job::Run& run);
int32_t RunEraseFlash(job::Run& run);
int32_t RunBlankCheck(job::Run& run);
int32_t RunWriteFlash(job::Run& run);
int32_t RunVerifyFlash(job::Run& run);
int32_t RunReadCopy(job::Run& run);
int32_t RunWriteSn(job::Run& run);
int32_t RunReadSn(job::Run& run);
int32_t RunWriteIeee(job::Run& run);
int32_t RunReadIeee(job::Run& run);
int32_t RunWriteLockBits(job::Run& run);
int32_t RunVerifyLockBits(job::Run& run);
// Menu command 214, on the GUI thread.
void OnCompareCodeAndFlash();

// The result the last procedure passed to the end of its run (0 when it
// ended before its run started).
int32_t Last_Run_Result();

}  // namespace programmer
