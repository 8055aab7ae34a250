// Go from the host's kernel thread while its GUI thread reads memory and
// stops the run: memory answers busy while the target runs, and the stop
// halts it.
#include <atomic>
#include <fstream>
#include <string>

#include "idedriver/tests/ide_fixture.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"

namespace idetest {
namespace {

// SJMP $ at 0: a program that never halts.
std::string LoopProgram() {
  const std::string file = ScratchFolder("loop") + "/loop.hex";
  std::ofstream(file) << ":0200000080FE80\r\n:00000001FF\r\n";
  return file;
}

TEST_F(IdeSession, StopEndsARunThatNeverHalts) {
  AddTarget({});
  Begin();
  ASSERT_EQ(host_->Connect(), 0);
  ASSERT_EQ(host_->Download(LoopProgram()), 0);
  ASSERT_EQ(host_->Reset(), 0);

  std::atomic<int> go{-99};
  platform::os::WorkerThread kernel([&] { go = host_->Go(); });
  // The GUI thread: memory is busy while the target runs.
  uint8_t b = 0;
  EXPECT_TRUE(platform::os::CurrentClock().WaitFor(
      [&] { return host_->ReadMemory(ide::kZoneXdata, 0x1000, 1, &b) == ide::kDrvBusy; },
      5000000, 10000));
  EXPECT_EQ(host_->ReadMemory(ide::kZoneIdata, 0x10, 1, &b), ide::kDrvBusy);
  EXPECT_EQ(host_->SetLocation(ide::DcLocation{}), ide::kDrvBusy);
  ide::DcLocation location;
  EXPECT_EQ(host_->GetLocation(&location), ide::kDrvBusy);
  EXPECT_EQ(host_->Stop(), 0);
  kernel.Join();

  EXPECT_EQ(go.load(), 1);
  EXPECT_TRUE(Chip()->Halted());
  EXPECT_TRUE(host_->stops.empty());
  EXPECT_EQ(host_->ReadMemory(ide::kZoneXdata, 0x1000, 1, &b), 0);
  const int32_t pc = Pc();
  EXPECT_TRUE(pc == 0 || pc == 1) << pc;
  EXPECT_TRUE(ui_->MessageBoxes().empty());
}

}  // namespace
}  // namespace idetest
