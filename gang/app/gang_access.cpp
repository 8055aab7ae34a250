#include "gang/app/gang_access.h"

#include <algorithm>

#include "engine/adapter/adapter.h"
#include "engine/ccdebug/flash.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/flash_data.h"
#include "engine/target/loops.h"
#include "engine/util/errors.h"
#include "gang/app/gang_serial.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/gang_pins.h"
#include "gang/engine/gang_state.h"
#include "gang/engine/transfer.h"
#include "job/gang_rows.h"
#include "job/observer.h"

namespace gang {

namespace {

// The gang's targets as the run reaches them: the gang engine's rows, with
// the programmer's pins, entry and IEEE read. The targets taking part are
// the enabled ones whose lines are active.
uint8_t Taking_Part() {
  uint8_t targets = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (Gang_Active(t)) targets |= 1 << t;
  }
  return targets;
}

void Init_Port() {
  Adapter_Init_Port(kGangPins);
}

void Release_Pins() {
  Adapter_Release_Pins(g_setup.ReleaseIOstate, kGangPins);
}

int32_t Enter(uint8_t states[6]) {
  const int32_t r = Tgt_Connect(kGangAccess);
  std::copy(g_gangState.connect, g_gangState.connect + kGangTargets, states);
  return r;
}

int32_t Read_Ieee(uint64_t values[6]) {
  const int32_t r = Tgt_Ieee_Read(kGangAccess);
  std::copy(g_gangDebug.ieeeRead, g_gangDebug.ieeeRead + kGangTargets, values);
  return r == 1 ? 1 : 4;
}

// The engine's rows as the gang programmer keeps them: each step's
// per-target result stays in the engine's rows (set for every target at a
// run's start, not before each step), which the over-all result reads.
job::TargetMask Row_Passed(const uint8_t (&row)[kGangTargets]) {
  return static_cast<job::TargetMask>(job::gang::RowOk(row) & Taking_Part());
}

uint8_t Enabled_Targets() {
  uint8_t targets = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (g_gangState.enable[t] == 1) targets |= 1 << t;
  }
  return targets;
}

// An erase passes or fails every target alike.
int32_t Erased(int32_t r, uint8_t* ok) {
  for (int t = 0; t < kGangTargets; ++t) g_gangState.erase[t] = r == kResultOk ? 1 : 0;
  *ok = r == kResultOk ? Taking_Part() : 0;
  return r == kResultOk ? 1 : 0;
}

int32_t Erase_Chip(uint8_t* ok) {
  return Erased(Tgt_Erase_All(kGangAccess), ok);
}

int32_t Erase_Pages(uint8_t* ok) {
  return Erased(Tgt_Erase_Pages(kGangAccess), ok);
}

int32_t Blank_All(uint8_t* blank) {
  Tgt_Blank_Check_All(kGangAccess);
  *blank = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (Gang_Active(t) && g_gangState.blank[t] == 1) *blank |= 1 << t;
  }
  return 1;
}

// The gang checks each used page again, whatever the whole check found.
int32_t Blank_Used(int32_t /*known*/, uint8_t* blank) {
  Tgt_Blank_Check_Used(0, kGangAccess);
  *blank = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (Gang_Active(t) && (g_gangState.blank[t] & 1) != 0) *blank |= 1 << t;
  }
  return 1;
}

int32_t Write_Range(int32_t addr, int32_t len, uint8_t* ok) {
  const int32_t r = Tgt_Write_Range(addr, len, kGangAccess);
  *ok = Row_Passed(g_gangState.program);
  return r == kResultOk ? 1 : r == kResultOutOfRange ? 2 : 0;
}

int32_t Verify_Sums(uint8_t* ok) {
  const int32_t r = Tgt_Verify_Checksum(kGangAccess);
  *ok = Row_Passed(g_gangState.verify);
  return r == kResultOk ? 1 : 0;
}

// Each target that differs is marked in its verify row.
int32_t Verify_Read_Back(uint8_t* ok) {
  const int32_t r = Tgt_Verify_Read_Back(0, g_flashEnd + 1, kGangAccess);
  *ok = Row_Passed(g_gangState.verify);
  return r == kResultOk ? 1 : 0;
}

int32_t Write_Lock(uint8_t* ok) {
  const int32_t r = Tgt_Dbg_Write_Lock_Bits(kGangAccess);
  *ok = Row_Passed(g_gangState.lock);
  return r;
}

int32_t Restore_Retain(uint8_t* ok) {
  const int32_t r = Tgt_Restore_Retain_Data(kGangAccess);
  *ok = Row_Passed(g_gangState.retain);
  return r == kResultOk ? 1 : 0;
}

uint8_t Retained() {
  return Row_Passed(g_gangState.retain);
}

constexpr job::Access Programmer_Access() {
  job::Access a = job::gang::Table({Taking_Part, Init_Port, Release_Pins, Enter, Read_Ieee});
  a.massErase = Erase_Chip;
  a.erasePages = Erase_Pages;
  a.blankAll = Blank_All;
  a.blankUsed = Blank_Used;
  a.writeRange = Write_Range;
  a.verifySums = Verify_Sums;
  a.verifyReadBack = Verify_Read_Back;
  a.writeLock = Write_Lock;
  a.retainRestore = Restore_Retain;
  a.retained = Retained;
  a.enabled = Enabled_Targets;
  // The gang's read-back image only; a target without a measured clock is
  // written with 16 MHz timing and marked failed by the engine.
  a.clearReadBack = Gang_Clear_Read_Back;
  a.badClock = nullptr;
  return a;
}

}  // namespace

constinit const job::Access kGangProgrammerAccess = Programmer_Access();

}  // namespace gang
