// Clock measurement per target, flash timing and the loading of the
// flash-write routine.
#include <algorithm>
#include <cmath>

#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/ccdebug/ram_routines.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/debug_gang_internal.h"
#include "gang/engine/transfer.h"
#include "protocol/ccdebug.h"

namespace dbg = protocol::ccdebug;

using gangdbg::IsNewer;
using gangdbg::LoadRoutine;
using gangdbg::WordSize;

// c2 af        CLR EA
// 75 92 00     MOV DPS,#0
// 90 62 70     MOV DPTR,#FCTL
// e0 20 e7 fc  wait while FCTL.BUSY
// 90 62 72 78 20 e6 f0      FADDRH = @0x20
// 08 e6 90 62 71 f0         FADDRL = @0x21
// 08 e6 f9 08               R1 = word count (@0x22), R0 -> data
// 90 62 70 74 02 f0         FCTL = WRITE
// 90 62 73 (e6 f0 08) x4    four bytes into FWDATA
// 90 62 70 e0 20 e6 fc      wait while FCTL.FULL
// d9 e8                     DJNZ R1, next word
// 74 00 f0 a5 00            FCTL = 0, halt
const uint8_t kGangWriteRoutineNewer[64] = {
    0xc2, 0xaf, 0x75, 0x92, 0x00, 0x90, 0x62, 0x70, 0xe0, 0x20, 0xe7, 0xfc, 0x90, 0x62, 0x72, 0x78,
    0x20, 0xe6, 0xf0, 0x08, 0xe6, 0x90, 0x62, 0x71, 0xf0, 0x08, 0xe6, 0xf9, 0x08, 0x90, 0x62, 0x70,
    0x74, 0x02, 0xf0, 0x90, 0x62, 0x73, 0xe6, 0xf0, 0x08, 0xe6, 0xf0, 0x08, 0xe6, 0xf0, 0x08, 0xe6,
    0xf0, 0x08, 0x90, 0x62, 0x70, 0xe0, 0x20, 0xe6, 0xfc, 0xd9, 0xe8, 0x74, 0x00, 0xf0, 0xa5, 0x00};

int32_t Tgt_Dbg_Measure_Clock_Gang(int32_t clocks[kGangTargets]) {
  GangDebugInfo& d = g_gangDebug;
  Tgt_Dbg_Command(0, dbg::CommandByte(dbg::kHalt));
  LoadRoutine(kClockCountRoutine, sizeof kClockCountRoutine, kRoutineClock);
  uint8_t counts[2][2 * kGangTargets] = {};
  bool read[2] = {false, false};
  const int32_t runUs[2] = {50, 5050};
  for (int i = 0; i < 2; ++i) {
    Tgt_Dbg_Run_From_Flagged(g_ramRunAddr);
    Link_Add_Delay(static_cast<uint32_t>(runUs[i]));
    Tgt_Dbg_Command(0, dbg::CommandByte(dbg::kHalt));
    Link_Flush(1);
    read[i] = Tgt_Dbg_Read_Data_Gang(dbg::reg::kDpl, counts[i], 2) == 1;
  }
  d.clockMin = 999999;
  d.clockMax = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    clocks[t] = 0;
    g_gangRun.clockValid[t] = 1;
    if (!Target_Line_Active(t)) continue;
    int32_t khz = 0;
    if (read[0] && read[1]) {
      const auto value = [&](int i) {
        return counts[i][Gang_Index(0, t)] | counts[i][Gang_Index(1, t)] << 8;
      };
      const int32_t count = (value(1) - value(0)) & 0xFFFF;
      khz = count * 1000 * 20 / 5000;
    }
    d.clockMin = std::min(d.clockMin, khz);
    d.clockMax = std::max(d.clockMax, khz);
    if (khz < 10000 || khz > 33000) {
      khz = 16000;
      g_gangRun.clockValid[t] = 0;
    }
    clocks[t] = khz;
  }
  return 1;
}

void Tgt_Dbg_Set_Flash_Timing_Gang() {
  Tgt_Dbg_Measure_Clock_Gang(g_gangDebug.clockKhz);
  if (IsNewer()) return;
  GangByteRecord fwt{};
  for (int t = 0; t < kGangTargets; ++t) {
    const double v = std::clamp(g_gangDebug.clockKhz[t] * 21.0 / 16000.0, 12.0, 50.0) + 0.5;
    fwt[t] = static_cast<uint8_t>(std::trunc(v));
  }
  Tgt_Gang_Write_Data_Per_Target_Flush(dbg::reg::kFwt, 0, fwt.data(), 1);
}

int32_t Tgt_Dbg_Load_Flash_Routine_Gang(int32_t value) {
  if (g_targetFamily != kFamilyDebug && g_targetFamily != kFamilyNone) return value;
  Tgt_Dbg_Set_Flash_Timing_Gang();
  if (WordSize() == 2) {
    LoadRoutine(kWriteRoutineW2, sizeof kWriteRoutineW2, kRoutineWriteW2);
  } else if (IsNewer()) {
    LoadRoutine(kGangWriteRoutineNewer, sizeof kGangWriteRoutineNewer, kRoutineWriteW4);
  } else {
    LoadRoutine(kWriteRoutineW4, sizeof kWriteRoutineW4, kRoutineWriteW4);
  }
  return 1;
}
