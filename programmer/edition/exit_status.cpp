/*
 * Collects notes about a run in four atomics and turns them into one process exit status.
 * Procedure ends, script errors and unanswered boxes are noted as they occur, and Exit_Status
 * ranks them when asked. Note_Script_Begin must come before a run's own notes, since it wipes the
 * earlier ones.
 */
#include "programmer/edition/exit_status.h"

#include <atomic>

namespace programmer {

namespace {

std::atomic<ProcedureEnd> g_lastEnd{ProcedureEnd::kNone};
std::atomic<bool> g_scriptError{false};
std::atomic<bool> g_unanswered{false};
std::atomic<bool> g_startupFailed{false};

}  // namespace

ProcedureEnd Procedure_End_Of(int32_t result) {
  if (result == 1) return ProcedureEnd::kPassed;
  if (result == 15 || result == 31) return ProcedureEnd::kTerminated;
  return ProcedureEnd::kFailed;
}

void Note_Procedure_End(ProcedureEnd end) {
  g_lastEnd = end;
}

ProcedureEnd Last_Procedure_End() {
  return g_lastEnd.load();
}

// A start-up failure is kept here and still decides the status; only Exit_Status_Reset clears it.
void Note_Script_Begin() {
  g_lastEnd = ProcedureEnd::kNone;
  g_scriptError = false;
  g_unanswered = false;
}

void Note_Script_Error() {
  g_scriptError = true;
}

void Note_Script_Unanswered() {
  g_unanswered = true;
}

void Note_Startup_Failure() {
  g_startupFailed = true;
}

bool Startup_Failed() {
  return g_startupFailed.load();
}

int Exit_Status() {
  // The order is the ranking: a start-up failure hides a script error, which hides any procedure
  // end.
  if (g_startupFailed.load()) return kExitStartupFailure;
  if (g_scriptError.load()) return kExitScriptError;
  switch (g_lastEnd.load()) {
    case ProcedureEnd::kFailed:
      return kExitFailed;
    case ProcedureEnd::kTerminated:
      return kExitTerminated;
    default:
      // An unanswered box counts only if the last procedure passed or none ran; after a failed one
      // the status stays kExitFailed.
      return g_unanswered.load() ? kExitTerminated : kExitPassed;
  }
}

const char* Exit_Status_Text(int status) {
  switch (status) {
    case kExitPassed:
      return "the script ran to its end";
    case kExitFailed:
      return "the last procedure failed";
    case kExitTerminated:
      return "the last procedure was terminated, or nobody could answer and the script ended";
    case kExitScriptError:
      return "the script could not be read or stopped on an error";
    default:
      return "start-up failed";
  }
}

void Exit_Status_Reset() {
  g_lastEnd = ProcedureEnd::kNone;
  g_scriptError = false;
  g_unanswered = false;
  g_startupFailed = false;
}

}  // namespace programmer
