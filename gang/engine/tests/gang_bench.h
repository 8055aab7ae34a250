// A gang adapter on the simulated bench for the gang engine's end-to-end
// tests: a bench file's adapter line and up to six targets, opened through
// the link as a programming run opens it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/family_ops.h"
#include "engine/target/loops.h"
#include "engine/target/target_state.h"
#include "engine/tests/write_image_helpers.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/gang_state.h"
#include "gang/engine/transfer.h"
#include "sim/cc/chip.h"
#include "sim/ports/gang_port.h"
#include "testsupport/bench_session.h"
#include "testsupport/engine_session.h"
#include "testsupport/gang_session.h"

namespace gangtest {

using testsupport::Targets;

// The gang adapter of the tests: the gang firmware, the targets powered.
inline constexpr const char* kGangAdapterLine =
    "adapter serial=20041234 type=8 firmware=gang vtarget=3300";

class GangBench : public ::testing::Test, public testsupport::BenchSession {
 protected:
  void TearDown() override {
    Stop();
    testsupport::Reset_Gang_Engine_State();
    g_setup.VccSettleTime = 0;
    Setup_Reset_Defaults();
  }

  // Opens the adapter of `targets` with device `device` selected and the
  // targets of `enabled` (a TargetMask) selected on the adapter.
  void Start(
      const std::string& targets, const char* device, TargetMask enabled = kAllTargets,
      const std::string& adapter = kGangAdapterLine) {
    ASSERT_TRUE(ParseBench(adapter + "\n" + targets));
    Engine_Set_Edition(kGangProgramEdition);
    const int32_t record = Devtable_Find_By_Name(device);
    ASSERT_GT(record, 0) << device;
    ASSERT_NO_FATAL_FAILURE(testsupport::OpenAdapterAndSelect(adapter_->hwVersion(), record));
    Gang_State_Start_Run();
    g_setup.TargetsEnableMask = enabled;
    Gang_State_Take_Enable_Mask();
    Adapter_Set_Target_Mask(Gang_Lines_Of_Targets(enabled));
  }

  // Closes the adapter and checks that its bench saw no breach.
  void Stop() {
    Link_Close();
    LeaveBench();
    CheckBreaches();
    DropBench();
  }

  sim::GangPort& Gang() { return adapter_->Part<sim::GangPort>(); }

  // Builds the gang write image and masks, erases as the setup says and
  // writes the whole flash.
  int32_t Program() {
    int32_t r = Code_Build_Masks(1, 0);
    if (r != 1) return r;
    r = Tgt_Erase_Pages(kGangAccess);
    if (r != 1) return r;
    return Tgt_Write_Range(0, g_flashEnd + 1, kGangAccess);
  }
};

}  // namespace gangtest
