// demo_window_png: runs the single-target programmer exactly as
// Quelvane-CC does (the same application object, command line and Qt
// window, always on Qt's offscreen platform) and, when the main window
// ends, saves a picture of it as PNG before it is taken down: the report,
// lamps and fields as the run left them. The program itself has no such
// feature; this tool only sits between the application and its Qt backend.
// Usage: demo_window_png <picture.png> [Quelvane-CC switches...]
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/backend.h"
#include "platform/ui/dialog.h"
#include "platform/ui/qt/qt_backend.h"
#include "programmer/startup/app.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/edition.h"

namespace {

using platform::ui::Dialog;

// Passes every call on to the Qt backend. The first dialog run modally is
// the main window; after each job on the GUI thread, the first time that
// window has ended, its picture is saved (its view still exists then: the
// modal loop has not yet returned).
class PictureBackend final : public platform::ui::Backend {
 public:
  PictureBackend(platform::ui::qt::QtBackend& qt, std::string path)
      : qt_(qt), path_(std::move(path)) {}

  void Open(Dialog& dialog) override { qt_.Open(dialog); }
  void Post(std::function<void()> job) override {
    qt_.Post([this, job = std::move(job)] {
      job();
      if (main_ != nullptr && !done_ && !main_->IsOpen()) Save();
    });
  }
  bool OnGuiThread() const override { return qt_.OnGuiThread(); }

  bool Saved() const { return saved_; }

 private:
  int RunModal(Dialog& dialog) override {
    if (main_ == nullptr) main_ = &dialog;
    return ForwardRunModal(qt_, dialog);
  }
  int MessageBox(Dialog* owner, const std::string& text, const std::string& caption,
                 uint32_t flags) override {
    return ForwardMessageBox(qt_, owner, text, caption, flags);
  }
  std::optional<std::string> FileDialog(Dialog* owner,
                                        const platform::ui::FileDialogRequest& request) override {
    return ForwardFileDialog(qt_, owner, request);
  }

  void Save() {
    done_ = true;
    saved_ = platform::ui::qt::QtBackend::SavePng(qt_.Grab(*main_), path_);
  }

  platform::ui::qt::QtBackend& qt_;
  std::string path_;
  Dialog* main_ = nullptr;
  bool done_ = false;
  bool saved_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: demo_window_png <picture.png> [Quelvane-CC switches...]\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  programmer::g_app.noDisplay = 1;
  platform::ui::qt::QtBackend qt;
  PictureBackend backend(qt, argv[1]);
  platform::ui::ScopedBackend use(backend);
  // The program's own name first, then its switches.
  std::vector<const char*> args{argv[0]};
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  programmer::CVELDRANApp app(programmer::kQuelvaneEdition);
  app.InitInstance(static_cast<int>(args.size()), args.data());
  if (!backend.Saved()) {
    std::fprintf(stderr, "demo_window_png: no picture of the main window was saved (%s)\n",
                 argv[1]);
    return 1;
  }
  return 0;
}
