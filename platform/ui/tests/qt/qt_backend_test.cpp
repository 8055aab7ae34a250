// The Qt backend renders the test dialog offscreen; the picture is kept
// under the build folder for a person to look at.
#include "platform/ui/qt/qt_backend.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/os/clock.h"
#include "platform/ui/modal_door.h"
#include "platform/ui/tests/test_dialog.h"

namespace platform::ui {
namespace {

using namespace testing;  // the test dialog's ids

class QtDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    RegisterTestPictures();
  }
  QtDialog() : useUi_(ui_) {}

  qt::QtBackend ui_;
  ScopedBackend useUi_;
};

// Counts the pixels of `p` inside `r` that have colour `argb`.
int CountColour(const Picture& p, Rect r, uint32_t argb) {
  int n = 0;
  for (int y = r.y; y < r.y + r.height && y < p.height; ++y) {
    for (int x = r.x; x < r.x + r.width && x < p.width; ++x) n += p.At(x, y) == argb;
  }
  return n;
}

TEST_F(QtDialog, RendersEveryControlWhereTheTablePutsIt) {
  EveryControlDialog d;
  d.Create();
  ASSERT_TRUE(d.IsOpen());
  ui_.ProcessEvents();
  const Picture shot = ui_.Grab(d);
  ASSERT_FALSE(shot.Empty());
  const std::string dir = std::string(YQD_BINARY_DIR) + "/screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(qt::QtBackend::SavePng(shot, dir + "/every_control.png"));

  // Not blank: many colours appear.
  std::map<uint32_t, int> colours;
  for (uint32_t px : shot.pixels) ++colours[px];
  EXPECT_GT(colours.size(), 20u);

  // The client area starts below the menu bar; every control sits at its
  // table place relative to it.
  const Rect start = ui_.PlaceInWindow(d, kStart);
  const Rect table = d.Place(kStart);
  const int dx = start.x - table.x;
  const int dy = start.y - table.y;
  EXPECT_EQ(dx, 0);
  EXPECT_GT(dy, 0) << "the menu bar is above the client area";
  for (int id : d.ControlOrder()) {
    const Rect placed = ui_.PlaceInWindow(d, id);
    const Rect want = d.Place(id);
    EXPECT_EQ(placed, (Rect{want.x + dx, want.y + dy, want.width, want.height}))
        << "control " << id;
  }
  EXPECT_GE(shot.height, d.Spec().height + dy);

  // The pictures are drawn where their controls are: the blue logo fills
  // its place, the red lamp shows on its button and the grey one on the
  // other.
  const Rect logo = ui_.PlaceInWindow(d, kLogo);
  EXPECT_GT(CountColour(shot, logo, 0xFF2050C0), 64 * 40 * 9 / 10);
  EXPECT_GT(CountColour(shot, ui_.PlaceInWindow(d, kLampB), 0xFFE00000), 100);
  EXPECT_EQ(CountColour(shot, ui_.PlaceInWindow(d, kLampA), 0xFFE00000), 0);
  EXPECT_GT(CountColour(shot, ui_.PlaceInWindow(d, kLampA), 0xFF808080), 100);
  d.DestroyWindow();
}

TEST_F(QtDialog, WidgetsReportWhatTheUserDoes) {
  EveryControlDialog d;
  d.Create();
  EXPECT_TRUE(ui_.ClickWidget(d, kStart));
  EXPECT_EQ(d.Progress(kProgressBar), 65);
  EXPECT_EQ(d.PictureOf(kLampA), kPicPass);
  EXPECT_TRUE(ui_.TypeIntoWidget(d, kNameEdit, "bench"));
  EXPECT_EQ(d.Text(kStatus), "Typed: bench");
  EXPECT_TRUE(ui_.ClickWidget(d, kSlow));
  EXPECT_TRUE(d.IsChecked(kSlow));
  EXPECT_FALSE(d.IsChecked(kMedium));
  EXPECT_TRUE(ui_.ClickWidget(d, kEnable));
  EXPECT_FALSE(d.IsChecked(kEnable));
  EXPECT_FALSE(ui_.TypeIntoWidget(d, kNameEdit, "x")) << "disabled by the dialog";
  // Keys reach the key filter first; Escape cancels.
  ui_.PressKey(d, Qt::Key_F5, "");
  EXPECT_EQ(d.f5, 1);
  ui_.PressKey(d, Qt::Key_Escape, "");
  EXPECT_FALSE(d.IsOpen());
  EXPECT_EQ(d.Result(), IDCANCEL);
}

TEST_F(QtDialog, PostedJobsAndTimersRunInTheEventLoop) {
  EveryControlDialog d;
  d.Create();
  int ran = 0;
  ui_.Post([&] { ++ran; });
  d.PostCommand(kStart);
  ui_.ProcessEvents();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(d.Progress(kProgressBar), 65);
  d.DestroyWindow();
}

// The GUI thread waits for events outside the clock; before it does, the
// threads it started may go (a procedure's worker takes time at once
// instead of waiting for the GUI thread to move on).
TEST_F(QtDialog, AModalLoopLetsTheThreadsItStartedGoBeforeItWaits) {
  class LetGoCounter final : public os::Clock {
   public:
    uint64_t NowUs() override { return 0; }
    void DelayUs(uint64_t) override {}
    void LetLinesGo() override { ++lets; }
    std::atomic<int> lets{0};
  } clock;
  os::ScopedClock useClock(clock);
  EveryControlDialog d;
  std::thread closer([&] {
    // A hang guard only: the loop's first wait comes at once.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (clock.lets.load() == 0 && std::chrono::steady_clock::now() < limit) {
      std::this_thread::yield();
    }
    ui_.Post([&] { d.EndDialog(IDCANCEL); });
  });
  EXPECT_EQ(ModalDoor::Run(d), IDCANCEL);
  closer.join();
  EXPECT_GT(clock.lets.load(), 0);
}

}  // namespace
}  // namespace platform::ui
