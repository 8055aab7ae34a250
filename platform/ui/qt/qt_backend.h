// The Qt 6 Widgets backend: every dialog becomes a real window (also under
// QT_QPA_PLATFORM=offscreen, where tests render dialogs into pictures).
// This header names no Qt type, so programs include it freely.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/backend.h"
#include "platform/ui/picture.h"

namespace platform::ui::qt {

class QtBackend final : public Backend {
 public:
  // Makes the application object when the process has none yet; the
  // thread that makes the backend is the GUI thread.
  QtBackend();
  ~QtBackend() override;

  void Open(Dialog& dialog) override;
  void Post(std::function<void()> job) override;
  bool OnGuiThread() const override;

  // Handles the events waiting now (posted jobs, timers, painting).
  void ProcessEvents();
  // Renders an open dialog's window, menu bar included.
  Picture Grab(Dialog& dialog);
  // Writes a picture as a PNG file.
  static bool SavePng(const Picture& picture, const std::string& path);
  // Where control `id` sits in the grabbed picture (empty when hidden or
  // unknown).
  Rect PlaceInWindow(Dialog& dialog, int id);
  // The width in pixels of `line` in control `id`'s font, tabs expanded to
  // its tab stops, and the width the control leaves for a line of text
  // (a multi-line edit: its viewport less the document's margins). A line
  // fits when its width is at most the room. -1 for a hidden or unknown
  // control.
  int LineWidth(Dialog& dialog, int id, const std::string& line);
  int TextRoom(Dialog& dialog, int id);
  // Whether the last `text` of multi-line edit `id` stands in its
  // visible part.
  bool TextInView(Dialog& dialog, int id, const std::string& text);
  // Whether the caption a control shows now fits its place whole: a
  // button's, check box's or label's text is not cut off.
  bool CaptionFits(Dialog& dialog, int id);
  // Clicks a control or types into it as the user would, through the
  // widget's own signals.
  bool ClickWidget(Dialog& dialog, int id);
  bool TypeIntoWidget(Dialog& dialog, int id, const std::string& text);
  // Sends a key press to the focused widget of the dialog's window.
  void PressKey(Dialog& dialog, int qtKey, const std::string& text);

 private:
  // The blocking calls, reached through the modal door.
  int RunModal(Dialog& dialog) override;
  int MessageBox(Dialog* owner, const std::string& text, const std::string& caption,
                 uint32_t flags) override;
  std::optional<std::string> FileDialog(Dialog* owner, const FileDialogRequest& request) override;

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ui::qt
