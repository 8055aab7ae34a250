// The one door to every modal: message boxes, file dialogs and modal
// dialogs are reached only through ModalDoor (the backend's blocking calls
// and Dialog::DoModal are private to it). The door knows whether anyone can
// answer: while the installed keeper says nobody can, nothing is shown; a
// message box is answered Cancel (No for a Yes/No box), a file dialog is
// cancelled and a modal dialog ends with IDCANCEL without opening, and the
// keeper hears of each so that it can say so and end the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/types.h"

namespace platform::ui {

class Dialog;

// A modal that nobody could answer.
struct UnansweredModal {
  enum class Kind { kMessageBox, kFileDialog, kDialog };
  Kind kind = Kind::kMessageBox;
  std::string caption;  // the box's caption, the file dialog's title, the dialog's caption
  std::string text;     // the box's text; a file dialog's filter
  int answer = IDCANCEL;
};

// Knows whether anyone can answer; the application installs one.
class ModalKeeper {
 public:
  virtual ~ModalKeeper() = default;
  virtual bool NobodyAnswers() const = 0;
  // Called on the thread that asked, before the answer is returned.
  virtual void Unanswered(const UnansweredModal& modal) = 0;
};

class ModalDoor {
 public:
  // Installs `keeper` (nullptr: someone always answers) and returns the one
  // it replaces. The caller keeps `keeper` alive while it is installed.
  static ModalKeeper* Install(ModalKeeper* keeper);
  static bool NobodyAnswers();

  // The answer a box of `flags` gets when nobody can answer it.
  static int UnansweredBoxAnswer(uint32_t flags);

  // A message box on the owner's backend (the current one without an
  // owner): 1 OK, 2 Cancel, 6 Yes, 7 No and the other standard answers;
  // from a worker thread the call is carried to the GUI thread (0 when a
  // stop ends the wait).
  static int MessageBox(const std::string& text, const std::string& caption, uint32_t flags,
                        Dialog* owner = nullptr);
  // The chosen path, or nothing when cancelled.
  static std::optional<std::string> FileDialog(const FileDialogRequest& request,
                                               Dialog* owner = nullptr);
  // Runs `dialog` modally and returns the value given to EndDialog.
  static int Run(Dialog& dialog);
  // Runs the application's main window, which asks nothing: it runs whether
  // or not anyone can answer (a run that nobody attends closes it itself).
  static int RunMainWindow(Dialog& dialog);
};

}  // namespace platform::ui
