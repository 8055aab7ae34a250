// A gang run (GangRun) on the gang bench as the gang programmer drives it:
// six targets behind the gang adapter, opened as the programmer's
// connection leaves the adapter, and the program's run state reset.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "engine/adapter/adapter.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "gang/app/gang_edition.h"
#include "gang/app/gang_run.h"
#include "gang/app/gang_serial.h"
#include "gang/engine/tests/gang_bench.h"
#include "programmer/run/frame.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/edition/report.h"
#include "programmer/serial/serial_number.h"

namespace gang::testing {

// The program's serial-number, used-list and report state as a new
// process has it.
inline void Reset_Run_State() {
  programmer::Serial_State_Reset();
  programmer::Ieee_Sn_State_Reset();
  programmer::Report_Clear_All();
  Gang_Serial_Reset();
}

class GangRunBench : public gangtest::GangBench {
 protected:
  // Six targets of `part` (`extra[p - 1]` adds keys to port p) on
  // `adapter`, the targets of `enabled` selected; the adapter as the
  // programmer's connection leaves it (identified and remembered by its
  // serial text) and the supply from it at 3.3 V.
  void Connect(const std::vector<std::string>& extra = {}, const char* part = "CC2530F256",
               TargetMask enabled = kAllTargets,
               const std::string& adapter = gangtest::kGangAdapterLine) {
    Gang_Edition_Install();
    Start(gangtest::Targets(6, part, extra), part, enabled, adapter);
    std::memcpy(g_link.rememberedSerialText, g_link.serialText, sizeof g_link.serialText);
    g_adapterType = 8;
    g_setup.PowerFromPODEnable = 1;
    g_setup.Vcc_in_mV = 3300;
  }
  // Erase of the used pages, verify by read-back, and random code over
  // 30 % of the flash.
  static void Code() {
    g_setup.FlashEraseModeIndex = 1;
    g_setup.VerifyModeIndex = 2;
    LoadRandomCodeImage(0.3, 11);
  }

  GangRun run_;
};

}  // namespace gang::testing
