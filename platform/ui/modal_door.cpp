/*
 * Stands between callers and the UI backend: each entry point that asks something first consults
 * the installed keeper, and when nobody can answer it reports the modal and returns a fixed answer
 * without touching the backend. Otherwise message boxes and file dialogs are carried to the GUI
 * thread through the backend's caller, and dialogs go through DoModal.
 */
#include "platform/ui/modal_door.h"

#include <atomic>

#include "platform/ui/backend.h"
#include "platform/ui/dialog.h"

namespace platform::ui {

namespace {

std::atomic<ModalKeeper*> g_keeper{nullptr};

// The keeper, when it says that nobody can answer now.
ModalKeeper* NobodyThere() {
  // One load serves both the question and the later report, so a swap by Install in between cannot
  // send them to different keepers.
  ModalKeeper* keeper = g_keeper.load(std::memory_order_acquire);
  return keeper != nullptr && keeper->NobodyAnswers() ? keeper : nullptr;
}

}  // namespace

ModalKeeper* ModalDoor::Install(ModalKeeper* keeper) {
  return g_keeper.exchange(keeper, std::memory_order_acq_rel);
}

bool ModalDoor::NobodyAnswers() {
  return NobodyThere() != nullptr;
}

int ModalDoor::UnansweredBoxAnswer(uint32_t flags) {
  // The masked type is a number, not a set of bits, so it is compared whole. A Yes/No box has no
  // Cancel button, hence IDNO there.
  return (flags & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
}

int ModalDoor::MessageBox(const std::string& text, const std::string& caption, uint32_t flags,
                          Dialog* owner) {
  if (ModalKeeper* keeper = NobodyThere()) {
    const UnansweredModal modal{UnansweredModal::Kind::kMessageBox, caption, text,
                                UnansweredBoxAnswer(flags)};
    keeper->Unanswered(modal);
    return modal.answer;
  }
  Backend& backend = owner ? owner->GetBackend() : CurrentBackend();
  int answer = 0;
  backend.Caller().Call([&] { answer = backend.MessageBox(owner, text, caption, flags); });
  return answer;
}

std::optional<std::string> ModalDoor::FileDialog(const FileDialogRequest& request, Dialog* owner) {
  if (ModalKeeper* keeper = NobodyThere()) {
    keeper->Unanswered(
        {UnansweredModal::Kind::kFileDialog, request.title, request.filter, IDCANCEL});
    return std::nullopt;
  }
  Backend& backend = owner ? owner->GetBackend() : CurrentBackend();
  std::optional<std::string> answer;
  backend.Caller().Call([&] { answer = backend.FileDialog(owner, request); });
  return answer;
}

int ModalDoor::Run(Dialog& dialog) {
  if (ModalKeeper* keeper = NobodyThere()) {
    keeper->Unanswered({UnansweredModal::Kind::kDialog, dialog.Spec().caption, {}, IDCANCEL});
    return IDCANCEL;
  }
  return dialog.DoModal();
}

int ModalDoor::RunMainWindow(Dialog& dialog) {
  return dialog.DoModal();
}

}  // namespace platform::ui
