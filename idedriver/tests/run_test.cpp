// Go from the host's kernel thread while its GUI thread reads memory and
// stops the run: memory answers busy while the target runs, and the stop
// halts it. A halt at a hardware breakpoint whose PC cannot be read leaves
// the PC where the target has it.
#include <atomic>
#include <fstream>
#include <string>

#include "idedriver/tests/ide_fixture.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"
#include "protocol/opcodes.h"
#include "sim/adapter/adapter.h"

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

// Five NOPs, then SJMP $.
std::string NopsProgram() {
  const std::string file = ScratchFolder("nops") + "/nops.hex";
  std::ofstream(file) << ":07000000000000000080FE7B\r\n:00000001FF\r\n";
  return file;
}

// The run halts at the breakpoint; the PC read that follows gets no reply.
// The PC is neither put back nor set to 0, and no stop is reported.
TEST_F(IdeSession, LostPcReadAfterABreakpointLeavesThePc) {
  sim::Adapter& adapter = AddTarget({});
  Begin();
  ASSERT_EQ(host_->Connect(), 0);
  ASSERT_EQ(host_->Download(NopsProgram()), 0);
  ASSERT_EQ(host_->Reset(), 0);
  int32_t handle = 0;
  ASSERT_EQ(host_->SetCodeBreakpoint(0x0003, &handle), 0);

  checkBreaches_ = false;  // the lost replies make the adapter's answers late
  sim::AdapterFaults faults;
  faults.lostReplies = 1000000;
  faults.afterTransfers = adapter.counters().transfersOut;
  faults.atCommand = protocol::ADP_DBG_CMD_WORD;  // GET_PC; the status reads go as 97
  adapter.SetFaults(faults);
  EXPECT_EQ(host_->Go(), 0);
  adapter.SetFaults({});

  EXPECT_TRUE(Chip()->Halted());
  EXPECT_EQ(Chip()->Cpu().Pc(), 0x0004);  // after the breakpoint's first byte
  EXPECT_TRUE(host_->stops.empty());
  EXPECT_TRUE(ui_->MessageBoxes().empty());
}

}  // namespace
}  // namespace idetest
