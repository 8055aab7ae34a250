// Clock measurement, flash timing and the loading of the flash-write
// routine, on every target of an access at once.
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
using ccflash::WordSize;

namespace {

// The routines share one load address, so each load replaces the one before; g_ramRoutine records
// which is there now.
void LoadRoutine(const TargetAccess& access, const uint8_t* routine, int32_t size, int32_t kind) {
  access.writeXdata(g_ramLoadAddr, routine, size);
  g_ramRoutine = kind;
}

// The clock-counting routine counts 20 cycles a loop in DPTR; the two
// runs differ by 5000 us.
TargetClocks MeasureClocks(const TargetAccess& access) {
  Tgt_Dbg_Command(0, dbg::CommandByte(dbg::kHalt));
  LoadRoutine(access, kClockCountRoutine, sizeof(kClockCountRoutine), kRoutineClock);
  constexpr int32_t kLongUs = 5050;
  constexpr int32_t kShortUs = 50;
  const int32_t runUs[2] = {access.clockShortRunFirst ? kShortUs : kLongUs,
                            access.clockShortRunFirst ? kLongUs : kShortUs};
  uint8_t counts[2][2 * kMaxTargets] = {};
  bool read[2] = {false, false};
  for (int32_t i = 0; i < 2; ++i) {
    Tgt_Dbg_Run_From_Flagged(g_ramRunAddr);
    // The delay is queued between resume and halt, so the length of the run does not depend on
    // when the host sends its next packet.
    Tgt_Dbg_Add_Delay(runUs[i]);
    Tgt_Dbg_Command(0, dbg::CommandByte(dbg::kHalt));
    Link_Flush(1);
    if (i == 0 && !access.clockShortRunFirst) Delay_Us(5000);
    read[i] = access.readData(dbg::reg::kDpl, counts[i], 2) == 1;
  }
  const int32_t longRun = access.clockShortRunFirst ? 1 : 0;
  TargetClocks clocks;
  const uint8_t active = access.active();
  for (int32_t t = 0; t < Target_Count(access); ++t) {
    if ((active & (1 << t)) == 0) continue;
    // The counter arrives low byte first. Subtracting the short run cancels the start and stop
    // overhead, and 20 cycles over 5000 us make each loop of difference worth 4 kHz: 8000 loops
    // more give 32000 kHz.
    const auto count = [&](int32_t run) {
      return counts[run][Target_Index(access, 0, t)] | counts[run][Target_Index(access, 1, t)] << 8;
    };
    // A long run that counted fewer loops than the short one measured
    // nothing: the figure falls outside the range.
    const int32_t khz = read[0] && read[1] ? 4 * (count(longRun) - count(1 - longRun)) : 0;
    // The raw extremes are taken before the range check, so they include figures that are then
    // replaced by 16000 kHz.
    clocks.rawMin = std::min(clocks.rawMin, khz);
    clocks.rawMax = std::max(clocks.rawMax, khz);
    const bool valid = khz >= 10000 && khz <= 33000;
    clocks.khz[t] = valid ? khz : 16000;
    clocks.measured[t] = valid ? 1 : 0;
  }
  access.keepClocks(clocks);
  return clocks;
}

}  // namespace

// Scales 21 at 16 MHz in proportion and rounds to the nearest whole number within 12 to 50: 32000
// kHz gives 42, and 10000 kHz gives 13.125 and so 13.
int32_t Tgt_Dbg_Flash_Timing(int32_t clockKhz) {
  const double v = std::clamp(clockKhz * 21.0 / 16000.0, 12.0, 50.0) + 0.5;
  return static_cast<int32_t>(std::trunc(v));
}

int32_t Tgt_Dbg_Measure_Clock(const TargetAccess& access) {
  return MeasureClocks(access).khz[0];
}

// Newer chips are measured too, so that the clocks are kept, but no FWT value is written for them.
// Measuring leaves the counting routine in RAM.
void Tgt_Dbg_Set_Flash_Timing(const TargetAccess& access) {
  const TargetClocks clocks = MeasureClocks(access);
  if (IsNewer()) return;
  TargetBytes fwt{};
  for (int32_t t = 0; t < Target_Count(access); ++t) {
    fwt[static_cast<size_t>(t)] = static_cast<uint8_t>(Tgt_Dbg_Flash_Timing(clocks.khz[t]));
  }
  access.writeDataEach(dbg::reg::kFwt, 0, fwt.data(), 1);
  Link_Flush(1);
}

// Timing must come first: its measurement loads the counting routine over whatever is at the load
// address, and would wipe out a write routine loaded earlier.
void Tgt_Dbg_Load_Flash_Routine(const TargetAccess& access) {
  Tgt_Dbg_Set_Flash_Timing(access);
  Tgt_Dbg_Load_Write_Routine(access);
}

// The word size is tested before the generation, so 2-byte words always select the W2 routine. The
// newer routine goes through the access hook, which bypasses LoadRoutine, so its kind is recorded
// here.
void Tgt_Dbg_Load_Write_Routine(const TargetAccess& access) {
  if (WordSize() == 2) {
    LoadRoutine(access, kWriteRoutineW2, sizeof(kWriteRoutineW2), kRoutineWriteW2);
  } else if (IsNewer()) {
    access.loadNewerWriteRoutine();
    g_ramRoutine = kRoutineWriteW4;
  } else {
    LoadRoutine(access, kWriteRoutineW4, sizeof(kWriteRoutineW4), kRoutineWriteW4);
  }
}
