// What the single programmer's steps (SingleRun's, single_run.h) share
// with the other procedures: the IEEE address field's check, the
// serialization values of a series.
#pragma once

namespace programmer {

// The IEEE address field checked against the used list and the chip's
// address before a serial number is prepared.
void CheckIeeeEdit();

// Clears the run's serialization values of the current series (tests and
// program start).
void Steps_State_Reset();

}  // namespace programmer
