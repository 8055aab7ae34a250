// The gang programmer's procedures behind its buttons, NEXT / F5 and the
// script commands: the edition's procedure rows run these on the worker
// thread. Each starts a run on the gang engine, runs its steps over the
// enabled targets and ends the run with the per-target results.
#pragma once

#include <cstdint>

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

// The list size check: when the serial numbers or IEEE addresses come
// from the IEEE/SN list, the pending list must hold an entry for every
// enabled target. `before` a run the box says the procedure ends (and the
// fail sound plays); after a run it is a warning. 1 when the list is big
// enough or none is in use.
int32_t Gang_List_Size_Check(bool before);

// The balance counter less `passed`, never below 0; the value shown.
int32_t Gang_Count_Passed(int32_t passed);

}  // namespace gang
