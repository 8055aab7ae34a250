// The driver's boxes and the Breakpoint Usage dialog as the Qt backend
// shows them (offscreen), with the plug-in run by the host harness; the
// pictures are kept under the build folder (screenshots/) for a person to
// look at.
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "idedriver/harness/ide_host.h"
#include "idedriver/tests/ide_fixture.h"
#include "platform/ui/qt/qt_backend.h"

namespace idetest {
namespace {

// Runs the plug-in against a simulated chip with real Qt windows and keeps a picture of each modal
// window a test provokes. A test queues the grab before the host call that opens the window,
// because that call returns only once the window has been left. The queued job then runs while the
// window is up, saves the picture and leaves the window. The picture also stays in image_, where
// the test checks after the call that something was drawn.
class Screenshots : public ::testing::Test, public testsupport::BenchSession {
 protected:
  void SetUp() override {
    // A platform already chosen in the environment is kept, so the tests can also run on a visible
    // display.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EmptyBench();
    ui_ = std::make_unique<platform::ui::qt::QtBackend>();
    useUi_ = std::make_unique<platform::ui::ScopedBackend>(*ui_);
    host_ = std::make_unique<idehost::IdeHost>();
    dir_ = std::string(YQD_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(dir_);
  }
  // The host goes first, while the backend its windows need is still installed; the backend is
  // taken out of use before it is destroyed. started_ is set only after Start answered 0, so a
  // failed load is not shut down.
  void TearDown() override {
    if (started_) host_->Shutdown();
    host_.reset();
    CheckBreaches();
    useUi_.reset();
    ui_.reset();
    LeaveBench();
  }

  void AddChip(const char* chip) { AddTarget({.chip = chip}); }

  void Begin(const std::string& plugin, const std::vector<std::string>& options) {
    std::string error;
    ASSERT_TRUE(host_->Load(plugin, &error)) << error;
    ASSERT_EQ(host_->Start(), 0);
    started_ = true;
    ASSERT_EQ(host_->SetArguments(options), 0);
    ASSERT_EQ(host_->Initialize(), 0);
    ASSERT_EQ(host_->StartGui(), 1);
  }

  // When the next modal window is up: saves its picture as `file` and
  // leaves it with `leave`.
  void GrabNextModal(const std::string& file, std::function<void(QWidget*)> leave) {
    // The job is a member because it posts itself again until a modal window is visible. It
    // captures this, so it must run within the fixture's lifetime.
    grab_ = [this, file, leave] {
      QWidget* w = QApplication::activeModalWidget();
      if (w == nullptr || !w->isVisible()) {
        ui_->Post(grab_);
        return;
      }
      // The picture is taken before leave runs, since leaving may destroy the window.
      image_ = w->grab().toImage();
      EXPECT_TRUE(image_.save(QString::fromStdString(dir_ + "/" + file)));
      leave(w);
    };
    ui_->Post(grab_);
  }

  void ExpectNotBlank() {
    ASSERT_FALSE(image_.isNull());
    std::set<QRgb> colours;
    // Every second pixel in each direction is enough: an evenly filled window yields one colour,
    // and at least nine are required.
    for (int y = 0; y < image_.height(); y += 2)
      for (int x = 0; x < image_.width(); x += 2) colours.insert(image_.pixel(x, y));
    EXPECT_GT(colours.size(), 8u) << "a blank window";
  }

  static void Press(QWidget* w, QMessageBox::StandardButton button) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    box->button(button)->click();
  }

  std::unique_ptr<platform::ui::qt::QtBackend> ui_;
  std::unique_ptr<platform::ui::ScopedBackend> useUi_;
  std::unique_ptr<idehost::IdeHost> host_;
  std::function<void()> grab_;
  QImage image_;
  std::string dir_;
  bool started_ = false;
};

TEST_F(Screenshots, Message4LibraryMissing) {
  AddChip("CC2530F256");
  const std::string folder = ScratchFolder("qt_message4");
  const std::string plugin = folder + "/cc8051_yqd_7v50.so";
  // The plug-in is copied alone, with no ccYQDhil.so beside it. ScratchFolder has emptied the
  // folder, so no earlier copy makes copy_file fail.
  std::filesystem::copy_file(PluginFile(), plugin);
  Begin(plugin, {});
  GrabNextModal("ide_message4.png", [](QWidget* w) { Press(w, QMessageBox::Ok); });
  EXPECT_EQ(host_->Connect(), -4);
  ExpectNotBlank();
}

TEST_F(Screenshots, Message11DeviceDiffers) {
  AddChip("CC2530F256");
  // The option names a CC2430F64 while the bench holds a CC2530F256, which brings up the box;
  // leaving it with Cancel makes the connect answer -1.
  Begin(PluginFile(), {"-MCUtype", "CC2430F64"});
  GrabNextModal("ide_message11.png", [](QWidget* w) { Press(w, QMessageBox::Cancel); });
  EXPECT_EQ(host_->Connect(), -1);
  ExpectNotBlank();
}

TEST_F(Screenshots, BreakpointUsage750) {
  AddChip("CC2530F256");
  Begin(PluginFile(), {});
  ASSERT_EQ(host_->Connect(), 0);
  int32_t handle = 0;
  for (uint32_t a : {0x0123u, 0x9234u, 0x2A000u}) ASSERT_EQ(host_->SetCodeBreakpoint(a, &handle), 0);
  GrabNextModal("ide_breakpoint_usage_7v50.png", [](QWidget* w) { w->close(); });
  EXPECT_TRUE(host_->MenuCommand(ide::kBreakpointUsageCommand));
  ExpectNotBlank();
}

}  // namespace
}  // namespace idetest
