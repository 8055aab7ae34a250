// Threads on the bench each keep their own simulated time: a worker starts
// at its parent's time, a join takes the later time, a wait between threads
// ends by the threads' own times (never by the host's scheduling), and
// workers that drive adapters side by side take the time of one.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/thread.h"
#include "platform/usb/bench.h"
#include "protocol/link.h"
#include "protocol/opcodes.h"
#include "sim/bench/bench.h"

namespace {

using namespace platform::usb;
using platform::os::Clock;
using platform::os::CurrentClock;
using platform::os::WorkerThread;

std::shared_ptr<sim::Bench> Adapters(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "adapter serial=" + std::to_string(20041000 + i) + " type=8\n";
  }
  std::string error;
  auto bench = sim::Bench::Parse(text, &error);
  EXPECT_TRUE(bench) << error;
  return bench;
}

// One adapter, driven the way the link drives it: each round sends a packet
// that has the adapter wait `adapterUs`, reads the reply, and lets the host
// wait `hostUs` before the next round.
class Wire {
 public:
  explicit Wire(size_t index) {
    std::vector<DeviceInfo> devices;
    EXPECT_EQ(CurrentBackend().List(&devices), kUsbOk);
    EXPECT_LT(index, devices.size());
    EXPECT_EQ(CurrentBackend().Open(devices.at(index), &device_), kUsbOk);
  }

  void Round(uint16_t adapterUs = 2000, uint64_t hostUs = 3000) {
    const uint8_t header = static_cast<uint8_t>(0x30 | (sequence_++ & 15));
    const uint8_t packet[] = {header, protocol::ADP_DELAY, uint8_t(adapterUs >> 8),
                              uint8_t(adapterUs), 0};
    size_t sent = 0;
    ASSERT_EQ(device_->BulkOut(protocol::kEndpointOut, packet, sizeof packet, &sent, 500), kUsbOk);
    uint8_t in[64];
    size_t got = 0;
    ASSERT_EQ(device_->BulkIn(protocol::kEndpointIn, in, sizeof in, &got, 500), kUsbOk);
    ASSERT_EQ(in[0], header);
    CurrentClock().DelayUs(hostUs);
  }

 private:
  std::unique_ptr<Device> device_;
  int sequence_ = 0;
};

// A stop sequence: the waiter gives a worker one second to reach its stop
// point, which the worker reaches after `workUs` of its own time (or never).
struct StopRun {
  bool stopped = false;  // what the wait returned
  uint64_t waitedUs = 0;  // the waiter's time at the end of the wait
  uint64_t stopUs = 0;    // the worker's time at its stop point
  uint64_t joinedUs = 0;  // the waiter's time after the join
  bool operator==(const StopRun&) const = default;
};

StopRun StopSequence(uint64_t workUs, bool reachesStop = true) {
  ScopedBench scoped(Adapters(1));
  Clock& clock = CurrentClock();
  clock.DelayUs(7250);  // the waiter has a time of its own before it starts the worker
  const uint64_t t0 = clock.NowUs();
  std::atomic<bool> stopped{false};
  std::atomic<uint64_t> stopAt{0};
  WorkerThread worker([&] {
    Wire wire(0);
    const uint64_t start = CurrentClock().NowUs();
    while (CurrentClock().NowUs() - start < workUs) wire.Round();
    if (!reachesStop) return;
    stopAt = CurrentClock().NowUs();
    stopped = true;
    for (int i = 0; i < 5; ++i) wire.Round();  // winding down after the stop point
  });
  StopRun run;
  run.stopped = clock.WaitFor([&] { return stopped.load(); }, 1000000);
  run.waitedUs = clock.NowUs() - t0;
  worker.Join();
  run.stopUs = stopAt ? stopAt - t0 : 0;
  run.joinedUs = clock.NowUs() - t0;
  EXPECT_TRUE(scoped.bench().Breaches().empty());
  return run;
}

TEST(TimeLines, AWorkerThatStopsWithinTheBudgetEndsTheWaitAtItsStopPoint) {
  const StopRun first = StopSequence(300000);
  EXPECT_TRUE(first.stopped);
  EXPECT_GE(first.stopUs, 300000u);
  EXPECT_LT(first.stopUs, 310000u);
  // The waiter looks every millisecond of its own time from its start.
  EXPECT_GE(first.waitedUs, first.stopUs);
  EXPECT_LT(first.waitedUs, first.stopUs + Clock::kDefaultPollUs);
  EXPECT_EQ(first.waitedUs % Clock::kDefaultPollUs, 0u);
  EXPECT_GT(first.joinedUs, first.stopUs);  // the worker wound down after its stop point
  for (int i = 1; i < 100; ++i) ASSERT_EQ(StopSequence(300000), first) << "run " << i;
}

TEST(TimeLines, AWorkerThatNeedsLongerMakesTheWaitTimeOutAtExactlyItsBudget) {
  const StopRun first = StopSequence(1300000);
  EXPECT_FALSE(first.stopped);
  EXPECT_EQ(first.waitedUs, 1000000u);
  EXPECT_GE(first.stopUs, 1300000u);
  EXPECT_GT(first.joinedUs, first.stopUs);
  for (int i = 1; i < 100; ++i) ASSERT_EQ(StopSequence(1300000), first) << "run " << i;
}

TEST(TimeLines, AWorkerThatEndsWithoutStoppingHoldsNoWaitBack) {
  const StopRun run = StopSequence(100000, false);
  EXPECT_FALSE(run.stopped);
  EXPECT_EQ(run.waitedUs, 1000000u);
  EXPECT_EQ(run.joinedUs, 1000000u);  // the worker ended earlier in its own time
}

TEST(TimeLines, WorkersOnTheirOwnAdaptersTakeTheTimeOfOne) {
  // The adapters of a bench share the frames of one USB bus (19 packets a
  // frame, sim/timing/timing.h): six adapters side by side leave room in every
  // frame; 64 at once would fill them, so they run under the optimistic
  // model, which has no frames, to show the time lines alone.
  struct Case {
    sim::timing::Model model;
    int adapters;
  };
  for (const Case c : {Case{sim::timing::Model::kRealistic, 6},
                       Case{sim::timing::Model::kOptimistic, 64}}) {
    SCOPED_TRACE(sim::timing::ModelName(c.model));
    auto work = [](size_t index, std::atomic<uint64_t>* tookUs) {
      Wire wire(index);
      const uint64_t start = CurrentClock().NowUs();
      for (int i = 0; i < 20; ++i) wire.Round(1500, 1000);
      *tookUs = CurrentClock().NowUs() - start;
    };

    ScopedBench scoped(Adapters(c.adapters));
    scoped.bench().SetTimingModel(c.model);
    Clock& clock = CurrentClock();
    // Both runs start at a frame start, so that frames fall alike in both.
    auto atFrameStart = [&clock] { clock.DelayUs(1000 - clock.NowUs() % 1000); };
    atFrameStart();
    uint64_t t0 = clock.NowUs();
    std::atomic<uint64_t> oneTook{0};
    WorkerThread(std::bind(work, 0, &oneTook)).Join();
    const uint64_t one = clock.NowUs() - t0;
    EXPECT_EQ(one, oneTook.load());
    EXPECT_GT(one, 20u * 2500u);

    atFrameStart();
    t0 = clock.NowUs();
    std::vector<std::atomic<uint64_t>> took(c.adapters);
    std::vector<WorkerThread> workers;
    for (int i = 0; i < c.adapters; ++i) workers.emplace_back(std::bind(work, i, &took[i]));
    for (WorkerThread& w : workers) w.Join();
    EXPECT_EQ(clock.NowUs() - t0, one);
    for (int i = 0; i < c.adapters; ++i) EXPECT_EQ(took[i].load(), one) << "worker " << i;
    EXPECT_TRUE(scoped.bench().Breaches().empty());
  }
}

TEST(TimeLines, AJoinTakesTheLatestOfTheWorkersAndTheParent) {
  struct Case {
    std::vector<uint64_t> workersMs;  // each worker's own delays
    uint64_t parentMs;                // the parent's delay after starting them
    bool reverse;                     // join the last-started worker first
    uint64_t expectMs;
  };
  const Case cases[] = {
      {{40, 250, 90}, 0, false, 250},
      {{40, 250, 90}, 0, true, 250},
      {{40, 250, 90}, 400, false, 400},  // the parent is later than every worker
      {{40, 250, 90}, 120, false, 250},
      {{}, 30, false, 30},
  };
  for (const Case& c : cases) {
    ScopedBench scoped(Adapters(0));
    Clock& clock = CurrentClock();
    clock.DelayMs(5);
    std::vector<uint64_t> started(c.workersMs.size());
    std::vector<WorkerThread> workers;
    for (size_t i = 0; i < c.workersMs.size(); ++i) {
      workers.emplace_back([&started, i, ms = c.workersMs[i]] {
        started[i] = CurrentClock().NowMs();
        CurrentClock().DelayMs(ms);
      });
    }
    clock.DelayMs(c.parentMs);
    if (c.reverse) std::reverse(workers.begin(), workers.end());
    for (WorkerThread& w : workers) w.Join();
    EXPECT_EQ(clock.NowMs(), 5 + c.expectMs) << "case expecting " << c.expectMs;
    for (uint64_t s : started) EXPECT_EQ(s, 5u);  // each began at its parent's time
  }
}

TEST(TimeLines, TwoWaitersThatLookAtTheSameMomentBothLookBeforeEitherGoesOn) {
  // B gives up on a flag nobody sets after 200 ms and then sets the flag A
  // waits for. Both look every millisecond from the same start, so at 200 ms
  // A looks before B goes on, and sees the flag one step later.
  auto once = [] {
    ScopedBench scoped(Adapters(0));
    Clock& clock = CurrentClock();
    std::atomic<bool> never{false}, flag{false};
    std::atomic<uint64_t> bEnded{0};
    std::atomic<bool> bResult{true};
    WorkerThread b([&] {
      bResult = CurrentClock().WaitFor([&] { return never.load(); }, 200000);
      bEnded = CurrentClock().NowUs();
      flag = true;
    });
    const bool a = clock.WaitFor([&] { return flag.load(); }, 1000000);
    const uint64_t aEnded = clock.NowUs();
    b.Join();
    EXPECT_TRUE(a);
    EXPECT_FALSE(bResult.load());
    EXPECT_EQ(bEnded.load(), 200000u);
    return aEnded;
  };
  for (int i = 0; i < 100; ++i) ASSERT_EQ(once(), 201000u) << "run " << i;
}

TEST(TimeLines, AWaitThatIsAlreadyDoneTakesNoTime) {
  ScopedBench scoped(Adapters(0));
  Clock& clock = CurrentClock();
  clock.DelayMs(12);
  EXPECT_TRUE(clock.WaitFor([] { return true; }, 1000000));
  EXPECT_EQ(clock.NowUs(), 12000u);
  // Alone on the bench, a wait for what never comes runs out at once in real
  // time, at its deadline in simulated time; a poll step that does not
  // divide the budget still ends exactly at the deadline.
  EXPECT_FALSE(clock.WaitFor([] { return false; }, 2500, 1000));
  EXPECT_EQ(clock.NowUs(), 14500u);
}

TEST(TimeLines, APlainThreadStartsAtTheFirstThreadsTimeAndKeepsItsOwn) {
  ScopedBench scoped(Adapters(0));
  Clock& clock = CurrentClock();
  clock.DelayMs(20);
  uint64_t began = 0, ended = 0;
  std::thread plain([&] {
    began = CurrentClock().NowMs();
    CurrentClock().DelayMs(500);
    ended = CurrentClock().NowMs();
  });
  plain.join();
  EXPECT_EQ(began, 20u);
  EXPECT_EQ(ended, 520u);
  EXPECT_EQ(clock.NowMs(), 20u);  // a plain join carries no time over
}

}  // namespace
