// A worker thread on the process clock's time lines. On a simulated clock
// the worker starts at its parent's time and Join() brings the parent on to
// the later of the two times, so several workers that run side by side take
// the time of the slowest, not the sum. On the real clock it is a plain
// std::thread.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>

#include "platform/os/clock.h"

namespace platform::os {

class WorkerThread {
 public:
  WorkerThread() = default;
  // Starts `body` on a new thread, on the clock installed now, which must
  // stay installed until the thread is joined.
  explicit WorkerThread(std::function<void()> body);
  // Joins a thread that is still joinable.
  ~WorkerThread();
  WorkerThread(WorkerThread&& other) noexcept;
  WorkerThread& operator=(WorkerThread&& other) noexcept;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  bool Joinable() const { return thread_.joinable(); }
  // Waits for the thread to end; the caller's time becomes the later of its
  // own and the worker's.
  void Join();

 private:
  Clock* clock_ = nullptr;
  uint64_t line_ = 0;
  std::thread thread_;
};

}  // namespace platform::os
