// The dialog's start with an adapter on the simulated bench: the target
// supply is switched off and measured, and the adapter's serial text read.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/adapter/adapter.h"
#include "engine/adapter/supply.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/power.h"
#include "platform/ui/headless.h"
#include "platform/usb/bench.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/command_line.h"
#include "programmer/edition/edition.h"
#include "programmer/startup/startup.h"
#include "programmer/tests/recording_actions.h"
#include "programmer/tests/test_main_dialog.h"
#include "sim/adapter/adapter_hardware.h"
#include "sim/bench/bench.h"

namespace programmer {
namespace {

// Runs the main dialog's start against a simulated adapter and checks the result on the simulated
// hardware as well as in the program's globals. Start parses the bench text, installs the bench
// and only then constructs the link. The destructor closes the link while the bench is still
// installed, then turns each rule breach the bench recorded into a test failure.
class StartupBench : public ::testing::Test {
 protected:
  StartupBench() : useUi_(ui_) { App_State_Reset(); }
  ~StartupBench() override {
    Link_Close();
    if (bench_) {
      for (const auto& b : bench_->Breaches()) ADD_FAILURE() << b.rule << ": " << b.detail;
    }
    scoped_.reset();
    App_State_Reset();
  }
  void Start(const std::string& benchText) {
    std::string error;
    bench_ = sim::Bench::Parse(benchText, &error);
    ASSERT_TRUE(bench_) << error;
    scoped_ = std::make_unique<platform::usb::ScopedBench>(bench_);
    Link_Construct();
    Adapter_Reset_State();
    g_setup.PowerFromPODEnable = 1;
    g_setup.Vcc_in_mV = 3300;
  }

  platform::ui::HeadlessBackend ui_;
  platform::ui::ScopedBackend useUi_;
  std::shared_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::usb::ScopedBench> scoped_;
};

TEST_F(StartupBench, AnOpenAdapterLeavesTheTargetUnpowered) {
  Start("adapter serial=20041234 type=8\n");
  sim::TargetSupply& supply = bench_->FindAdapter(20041234)->Part<sim::AdapterHardware>().supply;

  g_commandLine = "-sf b.cfg";
  testing::TestMainDialog dialog;
  ui_.Open(dialog);
  testing::RecordingActions actions;
  // Called from within Main_Dialog_Start when it connects the adapter. It switches the supply on
  // and asserts that it is on, so the check for off below can't pass merely because nothing was
  // ever powered.
  actions.onConnect = [&] {
    Adapter_Enumerate();
    ASSERT_EQ(Adapter_Open_Index(0), 1);
    Tgt_Power(1);  // left powered by an earlier session
    ASSERT_TRUE(supply.on());
  };
  Main_Dialog_Start(actions, dialog, kQuelvaneEdition);

  EXPECT_EQ(g_link.openFlag, 1);
  EXPECT_FALSE(supply.on());
  // In units of 10 mV the 3300 mV supply would read about 330; a value below 20 means less than
  // 200 mV.
  EXPECT_LT(g_targetVoltage10mV, 20);  // measured after the switch-off
  // Position 0 means the text begins with the serial number; more may follow it.
  EXPECT_EQ(std::string(g_link.serialText).find("20041234"), 0u) << g_link.serialText;
  EXPECT_EQ(g_app.dialogUp.load(), 1);
}

}  // namespace
}  // namespace programmer
