#include "platform/os/thread.h"

#include <utility>

namespace platform::os {

WorkerThread::WorkerThread(std::function<void()> body) : clock_(&CurrentClock()) {
  line_ = clock_->ForkLine();
  try {
    thread_ = std::thread([clock = clock_, line = line_, body = std::move(body)] {
      clock->EnterLine(line);
      // The line ends even when the body throws (which ends the process
      // anyway, but not with a waiter held back first).
      struct End {
        Clock* clock;
        uint64_t line;
        ~End() { clock->EndLine(line); }
      } end{clock, line};
      body();
    });
  } catch (...) {
    clock_->EndLine(line_);
    clock_->JoinLine(line_, [] {});
    throw;
  }
}

WorkerThread::~WorkerThread() {
  if (Joinable()) Join();
}

WorkerThread::WorkerThread(WorkerThread&& other) noexcept
    : clock_(other.clock_), line_(other.line_), thread_(std::move(other.thread_)) {}

WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
  if (this != &other) {
    if (Joinable()) Join();
    clock_ = other.clock_;
    line_ = other.line_;
    thread_ = std::move(other.thread_);
  }
  return *this;
}

void WorkerThread::Join() {
  clock_->JoinLine(line_, [this] { thread_.join(); });
}

}  // namespace platform::os
