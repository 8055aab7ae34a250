// The gang build's target access: the gang engine's rows (job/gang_rows.h)
// with the library's own pins, entry and IEEE read.
#include "apilib/api_gang_access.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "apilib/api_buffers.h"
#include "apilib/api_ops.h"
#include "engine/adapter/adapter.h"
#include "engine/ccdebug/flash.h"
#include "engine/code/code_image.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/family_ops.h"
#include "engine/target/flash_data.h"
#include "engine/target/loops.h"
#include "engine/target/power.h"
#include "engine/util/errors.h"
#include "engine/util/timing.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/gang_firmware.h"
#include "gang/engine/gang_state.h"
#include "gang/engine/transfer.h"
#include "job/gang_rows.h"
#include "protocol/gang_opcodes.h"
#include "protocol/opcodes.h"

namespace {

using job::gang::Active;
using job::gang::Preset;
using job::gang::ReadCode;
using job::gang::SetActive;

void InitPort() {
  Adapter_Init_Port();
}

void ReleasePins() {
  Link_Add_Command({protocol::ADP_DEBUG_DETACH_1, protocol::ADP_DEBUG_ATTACH_1,
                    protocol::ADP_SUPPLY2_OFF, protocol::ADP_IO_E_LOW, protocol::GANG_LINE_G_LOW,
                    protocol::ADP_IO_B_LOW, protocol::ADP_DEBUG_CLOCK_LOW});
  Link_Flush(1);
}

// The library's own entry: supply 2 off among the pin set-up, line E low
// after the port attach, and the supply switched on before the first
// round.
constexpr uint8_t kEntryPins[] = {protocol::ADP_RESET_RELEASED,  protocol::ADP_IO_C_LOW,
                                  protocol::ADP_DEBUG_CLOCK_LOW, protocol::ADP_IO_D_LOW,
                                  protocol::ADP_IO_B_HIGH,       protocol::ADP_SUPPLY2_OFF};
constexpr uint8_t kEntryAfterAttach[] = {protocol::ADP_IO_E_LOW};

// The gang library's engine profile with the library's entry. Made at its
// first use, after every part of the loaded library has been initialized.
const EngineEdition& Library_Engine() {
  static const EngineEdition edition = [] {
    EngineEdition e = kGangLibraryEdition;
    e.gangEntryPins = kEntryPins;
    e.gangEntryAfterAttach = kEntryAfterAttach;
    e.gangEntrySupplyOn = &Api_Supply_On;
    return e;
  }();
  return edition;
}

int32_t Enter(uint8_t states[6]) {
  Engine_Set_Edition(Library_Engine());
  // A blocked target is erased when UnblockDebugEn allows it.
  const int32_t running = g_gangRun.runningProcedure;
  g_gangRun.runningProcedure = kRunningAutoProgram;
  Preset(g_gangState.connect, 0);
  const int32_t r = Tgt_Connect(kGangAccess);
  g_gangRun.runningProcedure = running;
  for (int t = 0; t < kGangTargets; ++t) states[t] = g_gangState.connect[t];
  if (r != kResultOk) {
    // Targets left active but not open are not connected either.
    for (int t = 0; t < kGangTargets; ++t) {
      if (states[t] == 1) states[t] = 0;
    }
    return 0;
  }
  // A target whose clock could not be measured would run the flash and
  // checksum routines for an unknown time: it takes no further part.
  uint8_t keep = Active();
  for (int t = 0; t < kGangTargets; ++t) {
    if (Target_Line_Active(t) && g_gangRun.clockValid[t] == 0) keep &= ~(1 << t);
  }
  if (keep != Active()) SetActive(keep);
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Target_Line_Active(t) && states[t] == 1) states[t] = 0;
  }
  return keep != 0 ? 1 : 0;
}

int32_t IeeeRead(uint64_t values[6]) {
  uint8_t bytes[8 * kGangTargets];
  std::fill(values, values + kGangTargets, 0);
  if (ReadCode(Api_Ieee_Location(), bytes, 8) != 1) return 4;
  const bool lsbFirst = g_setup.IEEEAddrLSBfirst == 1;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Target_Line_Active(t)) continue;
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
      value |= uint64_t{bytes[Gang_Index(i, t)]} << (lsbFirst ? 8 * i : 8 * (7 - i));
    values[t] = value;
  }
  return 1;
}

}  // namespace

const job::Access kApiGangAccess =
    job::gang::Table({job::gang::Active, InitPort, ReleasePins, Enter, IeeeRead});

void Api_Gang_Init() {
  Engine_Set_Edition(kGangLibraryEdition);
  Tgt_Select_Family_Ops(kGangAccess);
}
