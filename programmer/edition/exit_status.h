// How a run started with -rf ends, told to the caller by the process's exit
// status, and what the run keeps of its course to work it out: the end of
// the last procedure, a script error, a box that nobody could answer, a
// fault at start-up.
#pragma once

#include <cstdint>

namespace programmer {

// The exit statuses of a run with -rf.
inline constexpr int kExitPassed = 0;      // ran to its END; the last procedure passed, or none ran
inline constexpr int kExitFailed = 1;      // the last procedure failed
inline constexpr int kExitTerminated = 2;  // the last procedure was terminated, or a box nobody
                                           // could answer ended the script
inline constexpr int kExitScriptError = 3;     // the script could not be read or had an error
inline constexpr int kExitStartupFailure = 4;  // start-up failed, or there is nothing to run

// How a procedure ended.
enum class ProcedureEnd : int32_t { kNone, kPassed, kFailed, kTerminated };

// The end that a frame's result code stands for: 1 passed, 15 and 31
// terminated, anything else failed.
ProcedureEnd Procedure_End_Of(int32_t result);

// The procedure frames note how each procedure ended; the interpreter notes
// a failed end before it starts one, which stands when the procedure ends
// before its frame does.
void Note_Procedure_End(ProcedureEnd end);
ProcedureEnd Last_Procedure_End();

// The interpreter's notes: a run begins (the procedure and box notes of an
// earlier run are forgotten), the script could not be read or stopped on an
// error, a box nobody could answer ended it.
void Note_Script_Begin();
void Note_Script_Error();
void Note_Script_Unanswered();

// Start-up failed (a fault that nobody could acknowledge, or nothing to run
// without a display).
void Note_Startup_Failure();
bool Startup_Failed();

// The status the run ends with (the constants above, the worst noted first).
int Exit_Status();
// What a status says, for the standard error ("the last procedure failed").
const char* Exit_Status_Text(int status);

// Back to the state at program start (tests).
void Exit_Status_Reset();

}  // namespace programmer
