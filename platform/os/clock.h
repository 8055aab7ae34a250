// One clock for all waiting and time-taking: monotonic milliseconds and
// microsecond delays. The real clock reads the system's monotonic clock;
// the virtual clock is set by tests and by the simulated bench, where a
// delay advances simulated time at once.
//
// Threads. A simulated clock may keep one time line per thread (the
// bench's does): a thread started with WorkerThread (thread.h) begins at
// its parent's time, and joining it brings the parent on to the later of
// the two. A thread that waits for another one uses WaitFor, so that in
// simulated time the outcome follows from the two threads' own times and
// never from the host's scheduling. On the real clock these are the plain
// operations: a real poll, a plain thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace platform::os {

class Clock {
 public:
  // How often WaitFor looks at its predicate unless told otherwise.
  static constexpr uint64_t kDefaultPollUs = 1000;

  virtual ~Clock() = default;
  // Microseconds since an arbitrary fixed start; never goes backwards.
  virtual uint64_t NowUs() = 0;
  // Waits at least `us` microseconds.
  virtual void DelayUs(uint64_t us) = 0;

  // Waits until `done()` is true or `timeoutUs` has passed on the calling
  // thread's time, looking every `pollUs`; returns whether `done()` came
  // true. `done` is looked at once more at the deadline, so a predicate
  // that comes true exactly then counts. This default polls with DelayUs.
  //
  // On a clock with time lines the wait is exact: the waiter looks at
  // `done` at its start time and every `pollUs` after it, and it looks at
  // a moment only when every other running thread has passed that moment
  // (so has done what it would do by then) or is itself waiting, and no
  // thread moves beyond a moment that a waiter has still to look at. A
  // thread that is blocked outside the clock (a mutex, a condition
  // variable, a plain join) holds waiters back until it moves on.
  virtual bool WaitFor(const std::function<bool()>& done, uint64_t timeoutUs,
                       uint64_t pollUs = kDefaultPollUs);

  // Time lines of threads; WorkerThread calls these, in this order. A clock
  // without time lines (the real one) keeps the defaults, which do nothing.
  // In the parent: makes the time line of a thread about to start, at the
  // parent's time; returns its id.
  virtual uint64_t ForkLine() { return 0; }
  // In the new thread, first: takes the line as its own.
  virtual void EnterLine(uint64_t line) { (void)line; }
  // In the thread, last (or in the parent when the thread never started):
  // the line ends and holds no waiter back.
  virtual void EndLine(uint64_t line) { (void)line; }
  // In the parent: runs `join` (which waits for the thread to end) and then
  // moves the parent on to the line's end unless it is already later.
  virtual void JoinLine(uint64_t line, const std::function<void()>& join) {
    (void)line;
    join();
  }
  // In a thread about to block outside the clock until other threads act
  // (a window loop that waits for their calls): the threads it started
  // may go now.
  virtual void LetLinesGo() {}

  uint64_t NowMs() { return NowUs() / 1000; }
  void DelayMs(uint64_t ms) { DelayUs(ms * 1000); }
};

class RealClock final : public Clock {
 public:
  uint64_t NowUs() override;
  // Sleeps for long waits and spins for the last stretch, so short
  // delays are kept to the microsecond.
  void DelayUs(uint64_t us) override;
};

// One simulated time line for the whole process, set by hand: every thread
// reads and moves the same time. Tests of single-threaded code use it.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(uint64_t startUs = 0) : now_(startUs) {}
  uint64_t NowUs() override { return now_.load(std::memory_order_acquire); }
  void DelayUs(uint64_t us) override { Advance(us); }

  void Set(uint64_t us) { now_.store(us, std::memory_order_release); }
  void Advance(uint64_t us) { now_.fetch_add(us, std::memory_order_acq_rel); }

 private:
  std::atomic<uint64_t> now_;
};

// The process's clock: the real one unless another is installed.
Clock& CurrentClock();
// Installs `clock` (nullptr restores the real clock) and returns the one it
// replaces. The caller keeps `clock` alive while it is installed.
Clock* InstallClock(Clock* clock);

// Installs a clock for the lifetime of a scope; tests use it.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock) : previous_(InstallClock(&clock)) {}
  ~ScopedClock() { InstallClock(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace platform::os
