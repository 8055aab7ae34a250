// What the single programmer's steps (SingleRun's, single_run.h) share
// with the other procedures: the code file asked for during a run, the
// IEEE address field's check, the serialization values of a series.
#pragma once

#include <cstdint>
#include <string>


namespace programmer {

// The IEEE address field checked against the used list and the chip's
// address before a serial number is prepared.
void CheckIeeeEdit();

// Asks for a code file and reads it as the main code file; 1 when one was
// read.
int32_t Open_Code_File_For_Run();

// The code file of an AUTO PROGRAM run: read again when the setup asks for
// it (a project's name keeps the code loaded and clears the reload box),
// with the slave's code of a `pair`; asked for when none is loaded (the
// time paused so far then counts for nothing, and *chosen is set: the
// run's clock starts again). 1 when the run has its code, else the read's
// result.
int32_t Code_File_For_Run(bool pair, bool* chosen);

// The IEEE option of the manual write (Write IEEE) in force while it
// lives; the setup's own option again after.
class ManualIeeeOption {
 public:
  ManualIeeeOption();
  ~ManualIeeeOption();
  ManualIeeeOption(const ManualIeeeOption&) = delete;
  ManualIeeeOption& operator=(const ManualIeeeOption&) = delete;

 private:
  int32_t saved_;
};

// Clears the run's serialization values of the current series (tests and
// program start).
void Steps_State_Reset();

}  // namespace programmer
