// The state of one run of the single programmer, from its procedure's
// start to its end. Every procedure begins with a fresh one on the thread
// that runs it (the worker, or the GUI thread for the menu's compare); the
// frame and the steps take it by reference, so nothing of one run reaches
// the next.
//
// What deliberately outlives a run is kept where it lives on: the pass
// mark g_codeValid (a script's IF DONE reads it after the run; a code file
// read sets it too), the oversize question g_codeQuestions (asked once
// for each code file read, not once a run), the serial-number series
// (Current_Serial(): its numbers go on from chip to chip), the flash
// written since the last erase (g_writtenSinceErase) and the result the
// last procedure ended with (Last_Run_Result()).
#pragma once

#include <cstdint>

namespace programmer {

class SingleRun {
 public:
  // The target supply settled: the run's clock starts now (and again when
  // a code file was asked for after the start).
  void StartClock(double nowMs) {
    startMs_ = nowMs;
    clockStarted_ = true;
  }
  // The run has ended: a later end of the same run has no run time.
  void StopClock() { clockStarted_ = false; }
  bool ClockStarted() const { return clockStarted_; }
  // The run time in ms at `nowMs`, less the time paused in boxes, capped
  // at `capMs`; 0 for a run whose clock never started.
  uint32_t RunTimeMs(double nowMs, double pausedMs, uint32_t capMs) const;

  bool targetIdentified = false;  // the first connection showed its results
  bool accessBlocked = false;     // the target's debug access is locked
  bool autoProgram = false;       // AUTO PROGRAM runs its steps
  bool overlapAnswered = false;   // the SN/model overlap over code was accepted
  bool snPrepared = false;        // the serial-number step prepared an SN

 private:
  double startMs_ = 0;
  bool clockStarted_ = false;
};

}  // namespace programmer
