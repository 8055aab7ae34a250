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
int32_t RunNext(job::Run& run);
// READ / COPY after its read passed: the flash view with "Copy"; a copy
// saved there is opened as the code file (the window's boxes in
// `codeBoxes`, Banked code and the like, cleared with their settings) and
// the "Copy Flash" box says so. 1 when a copy was opened.
int32_t Read_Copy_Open_Saved(std::span<const BoxRole> codeBoxes);
// Menu command 214, on the GUI thread.
void OnCompareCodeAndFlash();

// The result the last procedure passed to the end of its run (0 when it
// ended before its run started).
int32_t Last_Run_Result();

}  // namespace programmer
