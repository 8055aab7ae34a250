// The gang build's target access: the gang engine's bit-parallel
// operations on up to six targets, their per-target outcomes read from the
// engine's result rows.
#include "apilib/api_gang_access.h"

#include <algorithm>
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
#include "protocol/gang_opcodes.h"
#include "protocol/opcodes.h"

namespace {

uint8_t Active() { return Gang_Targets_Of_Lines(g_targetLineBits.activeMask); }

// The active targets whose byte in `row` is 1.
uint8_t RowOk(const uint8_t (&row)[kGangTargets]) {
  uint8_t ok = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (Target_Line_Active(t) && row[t] == 1) ok |= 1 << t;
  }
  return ok;
}

void Preset(uint8_t (&row)[kGangTargets], uint8_t value) { std::fill(row, row + kGangTargets, value); }

void SetActive(uint8_t targets) { Adapter_Set_Target_Mask(Gang_Lines_Of_Targets(targets)); }

int32_t CheckFirmware() { return Adapter_Check_Firmware(kGangAdapterFirmware) == 1 ? 1 : 0; }

void InitPort() { Adapter_Init_Port(); }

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

int32_t MassErase(uint8_t* ok) {
  Preset(g_gangState.erase, 1);
  const int32_t r = Tgt_Dbg_Erase_Chip(0, kGangAccess);
  *ok = r == kResultOk ? RowOk(g_gangState.erase) : 0;
  return r == kResultOk ? 1 : 0;
}

int32_t ErasePage(int32_t addr) {
  return Tgt_Dbg_Erase_Page(addr, kGangAccess) == kResultOk ? 1 : 0;
}

int32_t BlankRange(int32_t addr, int32_t len, uint8_t* blank) {
  TargetBytes results{};
  Tgt_Range_Blank(addr, len, kGangAccess, &results);
  *blank = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (Target_Line_Active(t) && results[t] == 1) *blank |= 1 << t;
  }
  return 1;
}

int32_t WriteRange(int32_t addr, int32_t len, uint8_t* ok) {
  const int32_t r = Tgt_Write_Range(addr, len, kGangAccess);
  *ok = r == kResultOk ? RowOk(g_gangState.program) : 0;
  return r == kResultOk ? 1 : 0;
}

int32_t VerifySums(uint8_t* ok) {
  const uint8_t active = Active();
  for (int attempt = 0; attempt < 2; ++attempt) {
    Preset(g_gangState.verify, 1);
    Tgt_Verify_Sum(kGangAccess);
    *ok = RowOk(g_gangState.verify);
    if (*ok == active) return 1;
  }
  return 0;
}

int32_t VerifyPiece(int32_t addr, int32_t len, uint8_t* ok) {
  uint8_t differing = 0;
  const int32_t r = Tgt_Verify_Block(addr, len, kGangAccess, &differing);
  *ok = static_cast<uint8_t>(Active() & ~differing);
  if (r == kResultOk) return 1;
  if (r == kErrFlashVerify) return 0;
  *ok = 0;
  return 4;
}

int32_t ReadPiece(int32_t addr, int32_t len) {
  return Tgt_Read_Kbyte(addr, len, kGangAccess) == kResultOk ? 1 : 4;
}

uint8_t ReadBack(int32_t t, int32_t addr) { return g_gangReadBack[Gang_Index(addr, t)]; }

int32_t ReadCode(int32_t addr, uint8_t* out, int32_t len) {
  return Tgt_Read_Block(addr, out, len, kGangAccess) == kResultOk ? 1 : 0;
}

int32_t ReadLock(uint8_t bytes[6]) {
  GangByteRecord record{};
  Tgt_Dbg_Read_Lock_Bits(record, kGangAccess);
  std::copy(record.begin(), record.end(), bytes);
  return 1;
}

int32_t WriteLock(uint8_t* ok) {
  Preset(g_gangState.lock, 0);
  Tgt_Dbg_Write_Lock_Bits(kGangAccess);
  *ok = RowOk(g_gangState.lock);
  return *ok == Active() ? 1 : 0;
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

int32_t IeeeWrite(const uint64_t values[6], bool combined) {
  return combined ? Tgt_Write_Ieee_Page(values, kGangAccess) : Tgt_Ieee_Write(values, kGangAccess);
}

int32_t RetainRead() { return Tgt_Read_Retain_Data(kGangAccess) == kResultOk ? 1 : 0; }

int32_t RetainRestore(uint8_t* ok) {
  Preset(g_gangState.retain, 1);
  const int32_t r = Tgt_Restore_Retain_Data(kGangAccess);
  *ok = r == kResultOk ? RowOk(g_gangState.retain) : 0;
  return r == kResultOk ? 1 : 0;
}

int32_t WriteFlash(int32_t addr, const uint8_t* data, int32_t len) {
  return Tgt_Dbg_Write_Flash(addr, data, len, kGangAccess) == kResultOk ? 1 : 0;
}

uint8_t BadClock() {
  uint8_t bad = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (Target_Line_Active(t) && g_gangRun.clockValid[t] == 0) bad |= 1 << t;
  }
  return bad;
}

}  // namespace

const ApiAccess kApiGangAccess = {
    kGangTargets, Active,     SetActive,   CheckFirmware, InitPort,  ReleasePins, Enter,
    MassErase,    ErasePage,  BlankRange,  WriteRange,    VerifySums, VerifyPiece, ReadPiece,
    ReadBack,     ReadCode,   ReadLock,    WriteLock,     IeeeRead,  IeeeWrite,   RetainRead,
    RetainRestore, WriteFlash, BadClock,
};

void Api_Gang_Init() {
  Engine_Set_Edition(kGangLibraryEdition);
  Tgt_Select_Family_Ops(kGangAccess);
}
