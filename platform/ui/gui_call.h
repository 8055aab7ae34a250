// Carries a worker thread's call into the window over to the GUI thread
// and waits for it. The wait ends when a stop is requested: a call still
// queued then is dropped and reports so, which lets a stop sequence on the
// GUI thread wait for the worker without a deadlock. A call that the GUI
// thread has already begun is waited for (it runs on the GUI thread and
// does not wait for the worker). No thread is ever killed.
#pragma once

#include <functional>
#include <memory>

namespace platform::ui {

class GuiCaller {
 public:
  // `post` queues a job for the GUI thread (from any thread);
  // `onGuiThread` tells whether the calling thread is the GUI thread.
  GuiCaller(std::function<void(std::function<void()>)> post, std::function<bool()> onGuiThread);
  ~GuiCaller();
  GuiCaller(const GuiCaller&) = delete;
  GuiCaller& operator=(const GuiCaller&) = delete;

  // Runs `fn` on the GUI thread (directly when called there) and returns
  // true once it has run; returns false without running it when a stop
  // was requested before the GUI thread took it.
  bool Call(const std::function<void()>& fn);

  // From any thread: ends the waits of calls still queued and makes new
  // calls from other threads return false at once, until ClearStop.
  void RequestStop();
  void ClearStop();
  bool StopRequested() const;

 private:
  struct Core;
  std::shared_ptr<Core> core_;
  std::function<void(std::function<void()>)> post_;
  std::function<bool()> onGuiThread_;
};

}  // namespace platform::ui
