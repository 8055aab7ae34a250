// Clock measurement, flash timing and the loading of the flash-write
// routine.
#include <algorithm>
#include <cmath>

#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/ccdebug/flash_internal.h"
#include "engine/ccdebug/ram_routines.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/target/target_state.h"
#include "engine/util/timing.h"
#include "protocol/ccdebug.h"

namespace dbg = protocol::ccdebug;

using ccflash::IsNewer;
using ccflash::LoadRoutine;
using ccflash::WordSize;

int32_t Tgt_Dbg_Measure_Clock() {
  Tgt_Dbg_Command(0, dbg::CommandByte(dbg::kHalt));
  LoadRoutine(kClockCountRoutine, sizeof(kClockCountRoutine), kRoutineClock);
  int32_t counts[2] = {-1, -1};
  const int32_t runUs[2] = {5050, 50};
  for (int32_t i = 0; i < 2; ++i) {
    Tgt_Dbg_Run_From_Flagged(g_ramRunAddr);
    Tgt_Dbg_Add_Delay(runUs[i]);
    Tgt_Dbg_Command(0, dbg::CommandByte(dbg::kHalt));
    Link_Flush(1);
    if (i == 0) Delay_Us(5000);
    uint8_t dptr[2];
    if (Tgt_Dbg_Read_Data(dbg::reg::kDpl, dptr, 2) == 1) counts[i] = dptr[0] | (dptr[1] << 8);
  }
  // 20 cycles a loop, counted over the 5000 us between the two runs.
  const int32_t khz = counts[0] >= 0 && counts[1] >= 0 ? 4 * (counts[0] - counts[1]) : 0;
  if (khz >= 10000 && khz <= 33000) {
    g_clockKhz = khz;
    g_clockMeasured = 1;
  } else {
    g_clockKhz = 16000;
    g_clockMeasured = 0;
  }
  return g_clockKhz;
}

void Tgt_Dbg_Set_Flash_Timing() {
  Tgt_Dbg_Measure_Clock();
  if (IsNewer()) return;
  const double fwt = std::clamp(g_clockKhz * 21.0 / 16000.0, 12.0, 50.0) + 0.5;
  Tgt_Dbg_Write_Sfr(dbg::reg::kFwt, static_cast<uint8_t>(std::trunc(fwt)));
  Link_Flush(1);
}

void Tgt_Dbg_Load_Flash_Routine() {
  Tgt_Dbg_Set_Flash_Timing();
  if (WordSize() == 2) {
    LoadRoutine(kWriteRoutineW2, sizeof(kWriteRoutineW2), kRoutineWriteW2);
  } else if (IsNewer()) {
    LoadRoutine(kWriteRoutineNewer, sizeof(kWriteRoutineNewer), kRoutineWriteW4);
    Tgt_Dbg_Set_Dma_Descriptor(1);
  } else {
    LoadRoutine(kWriteRoutineW4, sizeof(kWriteRoutineW4), kRoutineWriteW4);
  }
}
