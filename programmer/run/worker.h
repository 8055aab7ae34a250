// The procedure worker: a procedure button (or NEXT, F5, the barcode
// reader) starts its procedure on a worker thread; a second press of the
// running procedure's button stops it at the next link packet boundary.
// The main dialog calls these from the GUI thread.
//
// A stop never kills the worker. It sets the link's stop flag, which makes
// every further link call return at once, and waits (up to one second of
// the GUI thread's time) for the link to be at a packet boundary. The
// worker then unwinds its procedure without another window call, counter,
// log entry or sound, and ends; the GUI thread waits for that end before
// it clears the stop flag, so no two threads ever drive the link. When the
// link does not come to a boundary in time the controls come back at once
// and the worker is left to unwind by itself: Procedure_Busy() stays true
// (and the stop flag set) until it has ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "programmer/show/run_flags.h"

namespace job {
class Run;
}  // namespace job

namespace programmer {

// The procedure that the worker runs or ran last (0: none since the last
// stop); a normal end keeps it.
extern std::atomic<int32_t> ProcedureOpCode;

// What the worker needs of the main dialog beyond its window: the dialog
// class implements this next to MainDialog; without it these steps are
// left out.
class ProcedureHost {
 public:
  virtual ~ProcedureHost() = default;
  // Sets the lock-dependent controls from g_setupUnlock.
  virtual void RefreshSetupState() = 0;
  // The repeat action of NEXT and F5 (the dialog applies its lock rule).
  virtual void SetRepeatAction(int32_t code, const std::string& text) = 0;
  virtual int32_t RepeatActionCode() const = 0;
  // The failed banner (picture 160) and every status lamp redrawn.
  virtual void ShowFailedResult() = 0;
};

// A press of the procedure button `buttonId`: starts its procedure when no
// procedure runs, stops the running one when it is that procedure's button.
void Procedure_Button(int32_t buttonId);

// True from a press that starts a procedure until its controls are back,
// and while a stopped worker still unwinds: the idle timer, the keyboard
// handling and the setup refresh leave the link and the controls alone.
bool Procedure_Busy();
// Procedure_Set_Busy and Procedure_Stop_Requested: show/run_flags.h.

// Waits for a worker that still unwinds after a stop (the dialog calls it
// when it closes); nothing when none runs.
void Procedure_Shutdown();

// NEXT: the procedure the window's repeat action names, run again.
int32_t RunNext(job::Run& run);

}  // namespace programmer
