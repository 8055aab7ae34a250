// The gang programmer's window on the simulated gang bench: one gang
// adapter with up to six targets, a code file written from a random
// image, the window of the gang edition opened (it connects the adapter
// and loads the code file), and procedure buttons pressed and run to their
// end on the worker thread. Everything runs in simulated time.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "gang/app/gang_edition.h"
#include "gang/app/gang_ids.h"
#include "gang/app/gang_run.h"
#include "gang/app/gang_serial.h"
#include "gang/app/gang_setup.h"
#include "gang/app/gang_window.h"
#include "gang/engine/gang_state.h"
#include "programmer/tests/procedure_bench.h"
#include "sim/cc/chip.h"
#include "sim/ports/gang_port.h"

namespace gang::testing {

class GangWindowBench : public programmer::testing::ProcedureBench {
 protected:
  ~GangWindowBench() override {
    programmer::Procedure_Shutdown();
    window_.reset();
    programmer::g_app.mainDialog = nullptr;
    TearDownBench();
    Gang_Serial_Reset();
    g_targetLineBits.activeMask = 0x3F;
    g_gangRun = GangRunState{};
    g_setup.TargetsEnableMask = kAllTargets;
    Gang_Enable_Flags_From_Mask();
    programmer::g_app.writtenSinceErase = 3;
  }

  // The gang bench: `adapter` and one line per target; the gang edition
  // installed with the setup the tests start from.
  void GangBench(const std::string& targets, const std::string& adapter =
                                                 "adapter serial=20041234 type=8 firmware=gang "
                                                 "vtarget=3300") {
    Gang_Edition_Install();
    Bench(adapter + "\n" + targets, "CC2530F256");
    g_setup.PowerFromPODEnable = 1;
    g_setup.Vcc_in_mV = 3300;
    g_setup.FlashEraseModeIndex = 1;
    g_setup.VerifyModeIndex = 2;
  }

  // Enables the targets of `mask` (bit t: target t + 1).
  void Enable(TargetMask mask) {
    g_setup.TargetsEnableMask = mask;
    Gang_Enable_Flags_From_Mask();
  }

  // Opens the gang window with `codeFile` on the command line (empty:
  // none).
  void OpenGang(const std::string& codeFile) {
    if (!codeFile.empty()) programmer::g_commandLine = "-cf " + codeFile;
    programmer::WriteSetupFile(programmer::Config_Ini_Path(),
                               programmer::kSetupFlagsBase | programmer::kSetupConfigIni);
    ui_.OnModal(programmer::StartUp2View::kDialogId,
                [](platform::ui::Dialog& d) { d.EndDialog(platform::ui::IDOK); });
    window_ = std::make_unique<GangWindow>(kTervanxEdition);
    ui_.Open(*window_);
    ui_.Pump();
    ASSERT_EQ(g_link.openFlag, 1);
  }

  // The gang window the program opens.
  GangWindow& Dlg() { return *window_; }

  // Presses a procedure button and runs the procedure to its end.
  void Press(int button) {
    programmer::Result_Calls_Reset();
    ASSERT_TRUE(ui_.Click(Dlg(), button));
    ASSERT_TRUE(ui_.PumpUntil([] { return !programmer::Procedure_Busy(); }, 600000));
  }

  // What the window shows on lamp `lamp` (0 the banner, 2..31 the grid).
  int Shown(int lamp) { return Dlg().PictureOf(ids::Lamp_Control(lamp)); }
  // The lamp of `row` for target t (1..6).
  int Shown(int row, int t) { return Shown(row + t - 1); }

  // The flash of port p holds the code file, erased elsewhere.
  void ExpectProgrammed(int p) {
    const std::vector<uint8_t>& flash = Flash(p);
    int differing = 0;
    for (size_t a = 0; a < flash.size(); ++a) differing += flash[a] != Expected(a) ? 1 : 0;
    EXPECT_EQ(differing, 0) << "target " << p;
  }

  std::unique_ptr<GangWindow> window_;
};

}  // namespace gang::testing
