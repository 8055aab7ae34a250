// The gang engine's answers as a run's access asks for them: each
// bit-parallel operation on the targets taking part, its per-target
// outcome read from the engine's result rows.
#include "job/gang_rows.h"

#include <algorithm>
#include <cstring>

#include "engine/adapter/adapter.h"
#include "engine/ccdebug/flash.h"
#include "engine/code/code_image.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/flash_data.h"
#include "engine/target/loops.h"
#include "engine/util/errors.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/gang_firmware.h"
#include "gang/engine/gang_state.h"
#include "gang/engine/transfer.h"

namespace job::gang {

// Participation is kept as adapter lines, so it is converted to target numbers here; the other
// rows compare their outcome masks with this value.
uint8_t Active() {
  return Gang_Targets_Of_Lines(g_targetLineBits.activeMask);
}

// The active targets whose byte in `row` is 1.
uint8_t RowOk(const uint8_t (&row)[kGangTargets]) {
  uint8_t ok = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    // An inactive target is skipped, because a row preset to 1 would otherwise make it look
    // passed.
    if (Target_Line_Active(t) && row[t] == 1) ok |= 1 << t;
  }
  return ok;
}

void Preset(uint8_t (&row)[kGangTargets], uint8_t value) {
  std::fill(row, row + kGangTargets, value);
}

void SetActive(uint8_t targets) {
  Adapter_Set_Target_Mask(Gang_Lines_Of_Targets(targets));
}

int32_t CheckFirmware() {
  return Adapter_Check_Firmware(kGangAdapterFirmware) == 1 ? 1 : 0;
}

// The row starts at 1, so a target counts as erased unless the engine changes its byte. That holds
// only when the call as a whole succeeds; any other result clears *ok.
int32_t MassErase(uint8_t* ok) {
  Preset(g_gangState.erase, 1);
  const int32_t r = Tgt_Dbg_Erase_Chip(0, kGangAccess);
  *ok = r == kResultOk ? RowOk(g_gangState.erase) : 0;
  return r == kResultOk ? 1 : 0;
}

int32_t ErasePage(int32_t addr) {
  return Tgt_Dbg_Erase_Page(addr, kGangAccess) == kResultOk ? 1 : 0;
}

// The returned 1 says nothing about blankness: the answer is in *blank. The results start at zero,
// so a target the engine gives no answer for counts as not blank.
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
  // A second attempt is made when some active target did not match. The row is preset again so
  // that a mismatch from the first attempt does not carry over, and *ok holds the last attempt's
  // targets.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Preset(g_gangState.verify, 1);
    Tgt_Verify_Sum(kGangAccess);
    *ok = RowOk(g_gangState.verify);
    if (*ok == active) return 1;
  }
  return 0;
}

// With active targets 0x07 and differing 0x02, *ok becomes 0x05 and the result is 0. An error
// other than a mismatch gives 4 and no target, since the piece could not be judged.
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

uint8_t ReadBack(int32_t t, int32_t addr) {
  return g_gangReadBack[Gang_Index(addr, t)];
}

int32_t ReadCode(int32_t addr, uint8_t* out, int32_t len) {
  return Tgt_Read_Block(addr, out, len, kGangAccess) == kResultOk ? 1 : 0;
}

// The bytes are copied out even when the read failed, so the caller has to look at the result
// before relying on them.
int32_t ReadLock(uint8_t bytes[6]) {
  GangByteRecord record{};
  const int32_t r = Tgt_Dbg_Read_Lock_Bits(record, kGangAccess);
  std::copy(record.begin(), record.end(), bytes);
  return r == kResultOk ? 1 : 0;
}

int32_t WriteLock(uint8_t* ok) {
  // Preset to 0, unlike the erase: a target counts as locked only once its byte has become 1. The
  // outcome is taken from the row and not from the engine's return value.
  Preset(g_gangState.lock, 0);
  Tgt_Dbg_Write_Lock_Bits(kGangAccess);
  *ok = RowOk(g_gangState.lock);
  return *ok == Active() ? 1 : 0;
}

int32_t IeeeWrite(const uint64_t values[6], bool combined) {
  return combined ? Tgt_Write_Ieee_Page(values, kGangAccess) : Tgt_Ieee_Write(values, kGangAccess);
}

int32_t RetainRead() {
  return Tgt_Read_Retain_Data(kGangAccess) == kResultOk ? 1 : 0;
}

int32_t RetainRestore(uint8_t* ok) {
  Preset(g_gangState.retain, 1);
  const int32_t r = Tgt_Restore_Retain_Data(kGangAccess);
  *ok = r == kResultOk ? RowOk(g_gangState.retain) : 0;
  return r == kResultOk ? 1 : 0;
}

int32_t WriteFlash(int32_t addr, const uint8_t* data, int32_t len) {
  return Tgt_Dbg_Write_Flash(addr, data, len, kGangAccess) == kResultOk ? 1 : 0;
}

uint8_t Enabled() {
  return static_cast<uint8_t>(g_setup.TargetsEnableMask & kAllTargets);
}

// There are two read-back images, the shared one and the gang's own, and both are emptied. 0xFF is
// what erased flash reads as, so bytes that are not read later look blank.
void ClearReadBack() {
  std::memset(g_code.readBack, 0xFF, kImageSize);
  Gang_Clear_Read_Back();
}

uint8_t BadClock() {
  uint8_t bad = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (Target_Line_Active(t) && g_gangRun.clockValid[t] == 0) bad |= 1 << t;
  }
  return bad;
}

}  // namespace job::gang
