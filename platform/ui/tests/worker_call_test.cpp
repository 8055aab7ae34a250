// A worker thread reaches the window only through the dialog layer: its
// calls run on the GUI thread, and a stop request ends a blocked call.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/os/clock.h"
#include "platform/ui/headless.h"
#include "platform/ui/modal_door.h"
#include "platform/ui/tests/test_dialog.h"

namespace platform::ui {
namespace {

using namespace testing;  // the test dialog's ids

class WorkerCall : public ::testing::Test {
 protected:
  WorkerCall() : useClock_(clock_), useUi_(ui_) { RegisterTestPictures(); }

  os::VirtualClock clock_;
  os::ScopedClock useClock_;
  HeadlessBackend ui_;
  ScopedBackend useUi_;
};

TEST_F(WorkerCall, CallsRunOnTheGuiThreadAndComplete) {
  EveryControlDialog d;
  ui_.Open(d);
  const std::thread::id gui = std::this_thread::get_id();
  std::atomic<bool> done{false};
  std::thread::id ranOn;
  std::string read;
  int answer = 0;
  ui_.AnswerMessageBox(IDNO, "Continue");
  std::thread worker([&] {
    d.SetText(kStatus, "from the worker");
    d.SetProgress(kProgressBar, 90);
    read = d.Text(kStatus);
    ui_.Caller().Call([&] { ranOn = std::this_thread::get_id(); });
    answer = platform::ui::ModalDoor::MessageBox("Continue ?", "Question", MB_YESNO, &d);
    done = true;
  });
  EXPECT_TRUE(ui_.PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(d.Text(kStatus), "from the worker");
  EXPECT_EQ(read, "from the worker");
  EXPECT_EQ(d.Progress(kProgressBar), 90);
  EXPECT_EQ(ranOn, gui);
  EXPECT_EQ(answer, IDNO);
}

TEST_F(WorkerCall, AModalDialogOpenedByTheWorkerRunsOnTheGuiThread) {
  EveryControlDialog d;
  ui_.Open(d);
  ui_.OnModal(400, [&](Dialog& about) { ui_.Click(about, IDOK); });
  std::atomic<bool> done{false};
  int result = 0;
  std::thread worker([&] {
    Dialog about(AboutSpec(), &d);
    result = platform::ui::ModalDoor::Run(about);
    done = true;
  });
  EXPECT_TRUE(ui_.PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(result, IDOK);
}

TEST_F(WorkerCall, AStopRequestEndsABlockedCallAtOnce) {
  EveryControlDialog d;
  ui_.Open(d);
  std::atomic<int> state{0};  // 1 calling, 2 returned
  int progressSeen = -1;
  std::thread worker([&] {
    state = 1;
    d.SetText(kStatus, "late");  // the GUI thread never takes it
    progressSeen = d.Progress(kProgressBar);
    d.SetProgress(kProgressBar, 5);  // after the stop: returns at once
    state = 2;
  });
  // The GUI thread runs a stop sequence: it does not pump, it asks the
  // worker to stop and waits for it.
  while (ui_.Queued() == 0) std::this_thread::yield();  // the worker is blocked in its call
  ui_.Caller().RequestStop();
  worker.join();  // no deadlock: the blocked call ended
  EXPECT_EQ(state.load(), 2);
  EXPECT_EQ(progressSeen, 0) << "a dropped query answers its empty value";
  // The dropped jobs never run, even when the GUI thread pumps later.
  ui_.Pump();
  EXPECT_EQ(d.Text(kStatus), "Ready");
  EXPECT_EQ(d.Progress(kProgressBar), 40);

  // Once the stop is cleared, calls work again.
  ui_.Caller().ClearStop();
  std::atomic<bool> done{false};
  std::thread next([&] {
    d.SetText(kStatus, "next run");
    done = true;
  });
  EXPECT_TRUE(ui_.PumpUntil([&] { return done.load(); }));
  next.join();
  EXPECT_EQ(d.Text(kStatus), "next run");
}

TEST_F(WorkerCall, CallsOnTheGuiThreadRunDirectlyEvenAfterAStop) {
  EveryControlDialog d;
  ui_.Open(d);
  ui_.Caller().RequestStop();
  d.SetText(kStatus, "direct");
  EXPECT_EQ(d.Text(kStatus), "direct");
  EXPECT_EQ(ui_.Pump(), 0u);
  ui_.Caller().ClearStop();
}

}  // namespace
}  // namespace platform::ui
