// The single programmer's run mends, checked in gang runs on the simulated
// bench: a run that ends early never leaves the pass mark of an earlier
// run, an unattended supply wait ends, and a label that could not be read
// is a read error, never a blank one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/adapter/adapter.h"
#include "gang/app/gang_edition.h"
#include "gang/app/gang_ids.h"
#include "gang/app/gang_run.h"
#include "gang/app/gang_serial.h"
#include "gang/engine/tests/gang_bench.h"
#include "gang/tests/gang_run_bench.h"
#include "platform/ui/headless.h"
#include "programmer/edition/app_state.h"
#include "programmer/run/frame.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/edition/report.h"
#include "programmer/serial/serial_number.h"
#include "protocol/gang_opcodes.h"

namespace gang {
namespace {

using gangtest::Targets;

class GangRunMends : public testing::GangRunBench {
 protected:
  void SetUp() override { testing::Reset_Run_State(); }
  void TearDown() override {
    GangBench::TearDown();
    programmer::g_app.scriptRunning = 0;
    testing::Reset_Run_State();
  }
  void Begin(const std::vector<std::string>& extra = {},
             const std::string& adapter = gangtest::kGangAdapterLine) {
    Connect(extra, "CC2530F256", kAllTargets, adapter);
    Code();
  }
  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend use_{ui_};
};

// An earlier run passed; each of these ends before a target is written,
// and none of them may leave that pass for a script's IF DONE.
TEST_F(GangRunMends, ARunThatEndsEarlyClearsThePassMark) {
  struct EarlyEnd {
    const char* name;
    const char* adapter;
    std::function<void()> setup;
  };
  const EarlyEnd cases[] = {
      {"unsupported adapter", "adapter serial=20041234 type=8 firmware=gang vtarget=3300",
       [] { g_adapterType = 4; }},
      {"external supply never up", "adapter serial=20041234 type=8 firmware=gang vtarget=2500",
       [] {
         g_setup.PowerFromPODEnable = 0;
         programmer::g_app.scriptRunning = 1;
       }},
  };
  for (const EarlyEnd& c : cases) {
    SCOPED_TRACE(c.name);
    Begin({}, c.adapter);
    c.setup();
    const std::vector<uint8_t> before = Flash(1);
    programmer::g_codeValid = 1;
    EXPECT_EQ(run_.AutoProgram(), 0) << run_.report;
    EXPECT_EQ(programmer::g_codeValid.load(), 0);
    EXPECT_NE(run_.lamps.wanted[0], ids::kBannerPass);
    EXPECT_EQ(Flash(1), before);
    Stop();
    Setup_Reset_Defaults();
    programmer::g_app.scriptRunning = 0;
  }
}

// An external supply that never comes up ends an unattended start: no box
// waits for a person and the run fails.
TEST_F(GangRunMends, AnUnattendedSupplyWaitEnds) {
  Begin({}, "adapter serial=20041234 type=8 firmware=gang vtarget=2500");
  g_setup.PowerFromPODEnable = 0;
  programmer::g_app.scriptRunning = 1;
  EXPECT_EQ(run_.Start(), 0);
  EXPECT_EQ(run_.lamps.wanted[0], ids::kBannerFail);
  EXPECT_TRUE(ui_.MessageBoxes().empty());
}

// A label location that does not answer is a read error: no label, no
// "carries a serial number" flag, and the preparation writes nothing.
TEST_F(GangRunMends, AnUnreadLabelIsAReadErrorNeverABlankLabel) {
  Begin();
  ASSERT_EQ(run_.Start(), 1);
  ASSERT_EQ(run_.Connect(), 1);
  g_setup.SerializationEnable = 1;
  g_setup.SNDispFormatIndex = programmer::kSnCount;
  g_setup.SNStartAddress = 0x1000;
  Flash(2)[0x1000] = 0x05;
  Flash(2)[0x1001] = 0x00;
  checkBreaches_ = false;
  sim::AdapterFaults faults;
  faults.lostReplies = 1000000;
  faults.afterTransfers = adapter_->counters().transfersOut;
  faults.atCommand = protocol::GANG_CODE_READ;
  adapter_->SetFaults(faults);
  EXPECT_EQ(Label_Read_Gang(), 633);
  for (int t = 0; t < kGangTargets; ++t) {
    EXPECT_EQ(g_gangSerial.labelText[t], "") << t + 1;
    EXPECT_EQ(g_gangSerial.snFlags[t] & 8, 0) << t + 1;
  }
  g_gangSerial.snText[0] = "00001";
  EXPECT_EQ(Gang_Sn_Prepare(true), 633);
  EXPECT_TRUE(ui_.ModalsRun().empty());
}

// Write SN places the serial numbers in the selected device's map, not in
// the one the connection left (here a smaller chip's).
TEST_F(GangRunMends, WriteSnUsesTheSelectedDevicesMap) {
  Begin();
  ASSERT_EQ(run_.Start(), 1);
  ASSERT_EQ(run_.Connect(), 1);
  g_setup.SerializationEnable = 1;
  g_setup.SNStartAddress = 0x30000;
  g_gangSerial.snMemSize = 2;
  for (int t = 0; t < kGangTargets; ++t) {
    g_gangSerial.snText[t] = std::to_string(t + 1);
    g_gangSerial.snWriteBytes[Gang_Index(0, t)] = static_cast<uint8_t>(0x10 + t);
    g_gangSerial.snWriteBytes[Gang_Index(1, t)] = 0x00;
  }
  g_flashEnd = 0x1FFFF;
  EXPECT_EQ(Gang_Write_Sn(), 1) << programmer::Report_Text();
  EXPECT_EQ(g_flashEnd, 0x3FFFF);
  for (int t = 0; t < kGangTargets; ++t) {
    EXPECT_EQ(g_gangState.serial[t], 1) << t + 1;
    EXPECT_EQ(Flash(t + 1)[0x30000], 0x10 + t) << t + 1;
  }
  run_.Finish(31);
}

}  // namespace
}  // namespace gang
