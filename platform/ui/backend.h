// The seam between dialog classes and a window system. A backend makes
// the views of dialogs, runs modal dialogs, message boxes and file
// dialogs, and carries jobs to its GUI thread. Two exist: the Qt one
// (platform/ui/qt) for real windows and the headless one for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/gui_call.h"
#include "platform/ui/types.h"

namespace platform::ui {

class Dialog;
class ModalDoor;

// What a dialog's model tells its view to show again.
enum class Aspect {
  kText,
  kEnabled,
  kVisible,
  kChecked,
  kItems,
  kSelection,
  kProgress,
  kPicture,
  kScroll,
  kFocus,
};

// A dialog's window on one backend. The dialog keeps the state of every
// control; the view shows it and reports what the user does through the
// dialog's User... calls.
class View {
 public:
  virtual ~View() = default;
  virtual void Update(int id, Aspect aspect) = 0;
  virtual void UpdateMenu(int id) = 0;
  virtual void UpdateCaption() = 0;
  virtual void StartTimer(int id, uint32_t periodMs) = 0;
  virtual void StopTimer(int id) = 0;
  // The dialog ended with `result`; a modal loop returns.
  virtual void End(int result) = 0;
  // Paints at once.
  virtual void Repaint() {}
  // Moves the window to `place` on the screen (frame included).
  virtual void MoveWindow(const Rect& /*place*/) {}
};

class Backend {
 public:
  Backend();
  virtual ~Backend();
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  // Opens `dialog` without waiting; it stays open until it ends or its
  // window is destroyed.
  virtual void Open(Dialog& dialog) = 0;
  // Queues `job` for the GUI thread; any thread.
  virtual void Post(std::function<void()> job) = 0;
  virtual bool OnGuiThread() const = 0;

  // Worker threads reach the window through this.
  GuiCaller& Caller() { return caller_; }

 protected:
  // Backends open a dialog with these, in this order: drop any old window
  // and set every control as the resource table has it; give the dialog
  // its new view; run the dialog's start.
  static void ResetDialog(Dialog& dialog);
  static void AttachView(Dialog& dialog, std::unique_ptr<View> view);
  static void DetachView(Dialog& dialog);
  static void InitDialog(Dialog& dialog);

  // A backend that passes the blocking calls on to another one.
  static int ForwardRunModal(Backend& to, Dialog& dialog) { return to.RunModal(dialog); }
  static int ForwardMessageBox(Backend& to, Dialog* owner, const std::string& text,
                               const std::string& caption, uint32_t flags) {
    return to.MessageBox(owner, text, caption, flags);
  }
  static std::optional<std::string> ForwardFileDialog(Backend& to, Dialog* owner,
                                                      const FileDialogRequest& request) {
    return to.FileDialog(owner, request);
  }

 private:
  // The calls that wait for the user: only the modal door reaches them
  // (platform/ui/modal_door.h), and a dialog's modal run through it.
  friend class Dialog;
  friend class ModalDoor;

  // Runs `dialog` modally (on the GUI thread) and returns its result.
  virtual int RunModal(Dialog& dialog) = 0;
  virtual int MessageBox(Dialog* owner, const std::string& text, const std::string& caption,
                         uint32_t flags) = 0;
  // The chosen path, or nothing when the user cancelled.
  virtual std::optional<std::string> FileDialog(Dialog* owner,
                                                const FileDialogRequest& request) = 0;

  GuiCaller caller_;
};

// The process's backend: the installed one, else a headless backend that
// answers every box with its default button and cancels file dialogs.
Backend& CurrentBackend();
// Installs `backend` (nullptr restores the default) and returns the one
// it replaces. The caller keeps `backend` alive while it is installed.
Backend* InstallBackend(Backend* backend);

class ScopedBackend {
 public:
  explicit ScopedBackend(Backend& backend) : previous_(InstallBackend(&backend)) {}
  ~ScopedBackend() { InstallBackend(previous_); }
  ScopedBackend(const ScopedBackend&) = delete;
  ScopedBackend& operator=(const ScopedBackend&) = delete;

 private:
  Backend* previous_;
};

}  // namespace platform::ui
