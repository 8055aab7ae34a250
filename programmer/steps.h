// The steps that the programming procedures are built from. Each takes
// the run it belongs to, connects the target on the run's first use,
// calls the engine, reports its line and sets its lamp. Result: 1
// success, 15 the user declined to go on, 16 or 32 only the master or
// only the slave of a pair succeeded, else a failure (an engine error
// number from 500 up carries its text).
#pragma once

#include <cstdint>
#include <string>

#include "programmer/single_run.h"

namespace programmer {

int32_t ReadIeeeAddress(SingleRun& run, int32_t force);
int32_t SerialNumberStep(SingleRun& run, int32_t write);
void CheckIeeeEdit();
int32_t EraseStep(SingleRun& run, int32_t all);
int32_t BlankCheckStep(SingleRun& run, int32_t arg);
int32_t WriteCodeStep(SingleRun& run);
int32_t WriteIeeeStep(SingleRun& run, int32_t force);
int32_t VerifyStep(SingleRun& run);
int32_t ReadTargetLabel(SingleRun& run);
// The same after a write: the chip then holds what was written, so the
// serial number's status and source keep what it held before.
int32_t ReadBackTargetLabel(SingleRun& run);
int32_t ReadRetainData(SingleRun& run);
int32_t RestoreRetainData(SingleRun& run);
// 1 when no lock bits are asked for or they were written; else the
// failure, so that a chip meant to be protected never passes unprotected.
int32_t WriteLockBitsStep();
int32_t ReadMemoryStep(SingleRun& run, int32_t all);
int32_t ConnectAndReportLockBits(SingleRun& run, int32_t report);

// Asks for a code file and reads it as the main code file; 1 when one was
// read.
int32_t Open_Code_File_For_Run();

// Clears the run's serialization values of the current series (tests and
// program start).
void Steps_State_Reset();

}  // namespace programmer
