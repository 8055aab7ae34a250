/*
 * Hands a function from a worker to the GUI thread and blocks the worker until it has run or been
 * dropped. Call puts a shared PendingCall in a posted job, and job and waiter settle its state
 * under the one mutex in Core. RequestStop wakes the waiters, and a call still queued then is
 * dropped.
 */
#include "platform/ui/gui_call.h"

#include <condition_variable>
#include <mutex>

namespace platform::ui {

struct GuiCaller::Core {
  std::mutex mutex;
  std::condition_variable changed;
  bool stop = false;
};

namespace {

enum class CallState { kQueued, kRunning, kDone, kDropped };

struct PendingCall {
  CallState state = CallState::kQueued;
  std::function<void()> fn;
};

}  // namespace

GuiCaller::GuiCaller(std::function<void(std::function<void()>)> post,
                     std::function<bool()> onGuiThread)
    : core_(std::make_shared<Core>()),
      post_(std::move(post)),
      onGuiThread_(std::move(onGuiThread)) {}

GuiCaller::~GuiCaller() = default;

bool GuiCaller::Call(const std::function<void()>& fn) {
  if (onGuiThread_()) {
    fn();
    return true;
  }
  auto core = core_;
  auto call = std::make_shared<PendingCall>();
  {
    std::lock_guard lock(core->mutex);
    if (core->stop) return false;
  }
  // The job keeps only shared state; the caller's function is copied so
  // that a dropped job never reaches into the worker's stack.
  call->fn = fn;
  post_([core, call] {
    {
      std::lock_guard lock(core->mutex);
      if (call->state != CallState::kQueued) return;
      call->state = CallState::kRunning;
    }
    // Runs with the mutex free, so that fn may itself use this caller, for example to request a
    // stop.
    call->fn();
    {
      std::lock_guard lock(core->mutex);
      call->state = CallState::kDone;
      call->fn = nullptr;
    }
    core->changed.notify_all();
  });
  std::unique_lock lock(core->mutex);
  // A stop does not end the wait for a running call, because fn may write into the waiting
  // caller's stack, as the result in Dialog::OnGui does.
  core->changed.wait(lock, [&] {
    return call->state == CallState::kDone || (core->stop && call->state == CallState::kQueued);
  });
  if (call->state == CallState::kDone) return true;
  call->state = CallState::kDropped;
  return false;
}

void GuiCaller::RequestStop() {
  {
    std::lock_guard lock(core_->mutex);
    core_->stop = true;
  }
  core_->changed.notify_all();
}

void GuiCaller::ClearStop() {
  std::lock_guard lock(core_->mutex);
  core_->stop = false;
}

bool GuiCaller::StopRequested() const {
  std::lock_guard lock(core_->mutex);
  return core_->stop;
}

}  // namespace platform::ui
