/*
 * Gives backends the steps for opening and closing a dialog, and keeps the pointer to the one
 * installed for the process. With none installed, CurrentBackend falls back to a headless backend
 * made on first use.
 */
#include "platform/ui/backend.h"

#include <atomic>

#include "platform/ui/dialog.h"
#include "platform/ui/headless.h"

namespace platform::ui {
namespace {

std::atomic<Backend*> g_installed{nullptr};

HeadlessBackend& DefaultBackend() {
  static HeadlessBackend backend;
  return backend;
}

}  // namespace

Backend::Backend()
    : caller_([this](std::function<void()> job) { Post(std::move(job)); },
              [this] { return OnGuiThread(); }) {}

Backend::~Backend() = default;

void Backend::ResetDialog(Dialog& dialog) {
  dialog.view_.reset();
  dialog.ResetFromSpec();
}

void Backend::AttachView(Dialog& dialog, std::unique_ptr<View> view) {
  dialog.view_ = std::move(view);
  // A width of 0 counts as no recorded place, and the view is then not moved.
  if (dialog.windowPlace_.width > 0) dialog.view_->MoveWindow(dialog.windowPlace_);
}

void Backend::DetachView(Dialog& dialog) {
  // The timers are stopped first, while there is still a view to stop them.
  for (auto& [id, period] : dialog.timers_) {
    if (dialog.view_) dialog.view_->StopTimer(id);
  }
  dialog.timers_.clear();
  dialog.view_.reset();
}

void Backend::InitDialog(Dialog& dialog) {
  dialog.OnInit();
}

Backend& CurrentBackend() {
  Backend* b = g_installed.load(std::memory_order_acquire);
  return b ? *b : DefaultBackend();
}

Backend* InstallBackend(Backend* backend) {
  return g_installed.exchange(backend, std::memory_order_acq_rel);
}

}  // namespace platform::ui
