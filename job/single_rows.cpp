// The one-target engine's answers as a run's access asks for them: the
// engine's debug-interface family on the one target, its outcome standing
// for target 0.
#include "job/single_rows.h"

#include <algorithm>
#include <cstring>

#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/code/code_image.h"
#include "engine/target/dispatch.h"
#include "engine/target/flash_data.h"
#include "engine/target/loops.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"

namespace job::single {

namespace {

// The one target's mask, 1 while open and 0 otherwise; it is also the value a successful step
// stores in the caller's result byte.
uint8_t g_open = 0;

// Gives the engine's result twice: as the return, 1 or 0, and as a target mask in *ok. Success
// while the target is not open returns 1 with an empty mask.
int32_t Ok(int32_t r, uint8_t* ok) {
  *ok = r == kResultOk ? g_open : 0;
  return r == kResultOk ? 1 : 0;
}

}  // namespace

uint8_t Active() {
  return g_open;
}

void SetActive(uint8_t targets) {
  // Bits of other targets are dropped: 0x3F opens target 0, 0x2E closes it.
  g_open = targets & 1;
}

void SetOpen(bool open) {
  g_open = open ? 1 : 0;
}

int32_t Enter(uint8_t states[6]) {
  std::fill(states, states + 6, 0);
  const int32_t r = Tgt_Connect();
  // g_debugAccess counts only once the connect has failed, to tell a blocked target (2) from an
  // absent one (0).
  states[0] = static_cast<uint8_t>(r == kResultOk ? 1 : g_debugAccess == 2 ? 2 : 0);
  SetOpen(r == kResultOk);
  return Active();
}

int32_t MassErase(uint8_t* ok) {
  return Ok(Tgt_Erase_All(), ok);
}

int32_t ErasePage(int32_t addr) {
  return Tgt_Dbg_Erase_Page(addr) == kResultOk ? 1 : 0;
}

// Returns 1 even when the range is not blank; the answer is in *blank alone.
int32_t BlankRange(int32_t addr, int32_t len, uint8_t* blank) {
  *blank = Tgt_Range_Blank(addr, len) == kResultOk ? g_open : 0;
  return 1;
}

int32_t WriteRange(int32_t addr, int32_t len, uint8_t* ok) {
  return Ok(Tgt_Write_Range(addr, len), ok);
}

int32_t VerifySums(uint8_t* ok) {
  return Ok(Tgt_Verify_Checksum(), ok);
}

int32_t VerifyPiece(int32_t addr, int32_t len, uint8_t* ok) {
  const int32_t r = Tgt_Verify_Block(addr, len);
  *ok = r == kResultOk ? g_open : 0;
  if (r == kResultOk) return 1;
  // A mismatch gives 0, while any other engine error gives 4, so callers can tell wrong contents
  // from a failed check.
  return r == kErrFlashVerify ? 0 : 4;
}

int32_t ReadPiece(int32_t addr, int32_t len) {
  // The ordinary read runs only when the quick fill does not answer 1.
  if (Tgt_Dbg_Quick_Fill_Kbyte(addr, len) == 1) return 1;
  return Tgt_Read_Kbyte(addr, len) == kResultOk ? 1 : 4;
}

uint8_t ReadBack(int32_t /*t*/, int32_t addr) {
  // Unchecked index: addr must lie within 0 to kImageSize - 1.
  return g_code.readBack[addr];
}

int32_t ReadCode(int32_t addr, uint8_t* out, int32_t len) {
  return Tgt_Read_Block(addr, out, len) == kResultOk ? 1 : 0;
}

int32_t ReadLock(uint8_t bytes[6]) {
  // Only the first byte is read from the target; the other five stay 0xFF.
  std::fill(bytes, bytes + 6, 0xFF);
  bytes[0] = static_cast<uint8_t>(Tgt_Read_Lock_Bits());
  return 1;
}

int32_t WriteLock(uint8_t* ok) {
  Tgt_Write_Lock_Bits();
  // The write's outcome is taken from g_lockVerified, so this must follow the call above.
  return Ok(g_lockVerified == 1 ? kResultOk : 0, ok);
}

// The engine's numbers as the IEEE step reports them; a write that
// answered nothing is a failed write.
int32_t IeeeWrite(const uint64_t values[6], bool combined) {
  // 0x1122334455667788 splits into low 0x55667788 and high 0x11223344.
  const auto low = static_cast<uint32_t>(values[0]);
  const auto high = static_cast<uint32_t>(values[0] >> 32);
  const int32_t r = combined ? Tgt_Write_Ieee_Page(low, high) : Tgt_Ieee_Write(low, high);
  return r == 0 ? 20 : Tgt_Ieee_Step_Result(r);
}

int32_t RetainRead() {
  return Tgt_Read_Retain_Data() == kResultOk ? 1 : 0;
}

int32_t RetainRestore(uint8_t* ok) {
  return Ok(Tgt_Restore_Retain_Data(), ok);
}

int32_t WriteFlash(int32_t addr, const uint8_t* data, int32_t len) {
  return Tgt_Write_Block(addr, data, len) == kResultOk ? 1 : 0;
}

uint8_t BadClock() {
  return 0;
}

uint8_t Enabled() {
  return 1;
}

void ClearReadBack() {
  std::memset(g_code.readBack, 0xFF, kImageSize);
}

}  // namespace job::single
