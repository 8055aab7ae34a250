// Simulated time of a bench, in microseconds, kept as one time line per
// thread. A host wait moves the waiting thread's time on at once; a
// transfer moves the thread on to the moment the far side is done (each
// adapter keeps its own time, see Adapter). A thread that the clock has not
// met before starts at the time of the first thread it met (the one that
// built the bench, as a rule); a thread made with Fork starts at its
// parent's time, and Join brings the parent on to the later of the two.
// A forked thread takes time only once its parent has gone on (waits,
// joins, takes time, forks again or ends), so a parent that waits for it
// right after starting it is already waiting when it moves; a parent that
// blocks outside the clock says so first (LetGo); one that does not lets it
// go only after a long real-time wait, with a note on standard error.
//
// Waits between threads. WaitFor looks at its predicate at the waiter's
// start time and every poll step after it, up to its deadline. It looks at
// a moment only when every other line has passed that moment (a running
// line), looks at it too or later (a waiting line), or has ended; and no
// running line moves beyond a moment that a waiter has still to look at.
// So what a waiter sees at a moment is what the other threads did up to
// that moment in their own time, whatever the host's scheduling. Waiters
// that look at the same moment all look before any of them goes on. A
// waiter sees at once what a thread that is already ahead of it does (the
// simulation cannot place that), and a thread that blocks outside the clock
// (a mutex, a condition variable) holds waiters back until it moves on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace sim {

class SimClock {
 public:
  SimClock();
  ~SimClock();
  SimClock(const SimClock&) = delete;
  SimClock& operator=(const SimClock&) = delete;

  // The calling thread's time.
  uint64_t NowUs() const;
  void Advance(uint64_t us);
  // Moves the calling thread on to `us` unless it is already later.
  void AdvanceTo(uint64_t us);

  // Waits until `done()` is true or `timeoutUs` has passed on the calling
  // thread's time, looking every `pollUs` and once more at the deadline;
  // returns whether `done()` came true. The thread's time is then the
  // moment it last looked.
  bool WaitFor(const std::function<bool()>& done, uint64_t timeoutUs, uint64_t pollUs);

  // Lines of threads made by the caller (see platform::os::WorkerThread):
  // Fork in the parent makes a line at the parent's time; Enter in the new
  // thread takes it; End in the thread (or in the parent, if the thread
  // never started) ends it; Join in the parent runs `join` and then moves
  // the parent on to the line's end unless it is later already.
  uint64_t Fork();
  void Enter(uint64_t line);
  void End(uint64_t line);
  void Join(uint64_t line, const std::function<void()>& join);
  // In a parent about to block outside the clock: its held lines go.
  void LetGo();

  // Defined in sim_time.cpp; public only so that a thread's record of its
  // lines can name it.
  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace sim
