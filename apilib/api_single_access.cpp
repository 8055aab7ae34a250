// The single-target build's target access: the engine's debug-interface
// family on the one target, its outcome standing for target 0.
#include "apilib/api_single_access.h"

#include <algorithm>
#include <cstring>

#include "apilib/api_buffers.h"
#include "engine/adapter/adapter.h"
#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/code/code_image.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/flash_data.h"
#include "engine/target/loops.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "protocol/opcodes.h"

namespace {

uint8_t g_open = 0;

uint8_t Active() {
  return g_open;
}

void SetActive(uint8_t targets) {
  g_open = targets & 1;
}

int32_t CheckFirmware() {
  return Adapter_Check_Firmware() == kResultOk ? 1 : 0;
}

void InitPort() {
  Link_New_Packet();
  Link_Add_Command({protocol::ADP_PORT_INIT, protocol::ADP_RESET_RELEASED,
                    protocol::ADP_DEBUG_ATTACH_1, protocol::ADP_DEBUG_ATTACH_2,
                    protocol::ADP_IO_D_LOW, protocol::ADP_IO_B_HIGH});
  Link_Flush(1);
}

void ReleasePins() {
  Link_Add_Command({protocol::ADP_DEBUG_DETACH_1, protocol::ADP_DEBUG_ATTACH_1,
                    protocol::ADP_IO_E_LOW, protocol::ADP_IO_A_LOW, protocol::ADP_IO_B_LOW,
                    protocol::ADP_DEBUG_CLOCK_LOW, protocol::ADP_IO_F_HIGH, protocol::ADP_IO_C_HIGH,
                    protocol::ADP_IO_D_HIGH});
  Link_Flush(1);
}

int32_t Enter(uint8_t states[6]) {
  std::fill(states, states + 6, 0);
  g_unblockPermission = 1;
  const int32_t r = Tgt_Connect();
  states[0] = static_cast<uint8_t>(r == kResultOk ? 1 : g_debugAccess == 2 ? 2 : 0);
  g_open = r == kResultOk ? 1 : 0;
  return g_open;
}

int32_t Ok(int32_t r, uint8_t* ok) {
  *ok = r == kResultOk ? g_open : 0;
  return r == kResultOk ? 1 : 0;
}

int32_t MassErase(uint8_t* ok) {
  return Ok(Tgt_Erase_All(), ok);
}

int32_t ErasePage(int32_t addr) {
  return Tgt_Dbg_Erase_Page(addr) == kResultOk ? 1 : 0;
}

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
  return r == kErrFlashVerify ? 0 : 4;
}

int32_t ReadPiece(int32_t addr, int32_t len) {
  if (Tgt_Dbg_Quick_Fill_Kbyte(addr, len) == 1) return 1;
  return Tgt_Read_Kbyte(addr, len) == kResultOk ? 1 : 4;
}

uint8_t ReadBack(int32_t /*t*/, int32_t addr) {
  return g_code.readBack[addr];
}

int32_t ReadCode(int32_t addr, uint8_t* out, int32_t len) {
  return Tgt_Read_Block(addr, out, len) == kResultOk ? 1 : 0;
}

int32_t ReadLock(uint8_t bytes[6]) {
  std::fill(bytes, bytes + 6, 0xFF);
  bytes[0] = static_cast<uint8_t>(Tgt_Read_Lock_Bits());
  return 1;
}

int32_t WriteLock(uint8_t* ok) {
  Tgt_Write_Lock_Bits();
  return Ok(g_lockVerified == 1 ? kResultOk : 0, ok);
}

int32_t IeeeRead(uint64_t values[6]) {
  std::fill(values, values + 6, 0);
  uint8_t bytes[8];
  if (ReadCode(Api_Ieee_Location(), bytes, 8) != 1) return 4;
  const bool lsbFirst = g_setup.IEEEAddrLSBfirst == 1;
  for (int i = 0; i < 8; ++i) values[0] |= uint64_t{bytes[i]} << (lsbFirst ? 8 * i : 8 * (7 - i));
  return 1;
}

// The engine's numbers as the IEEE step reports them; a write that
// answered nothing is a failed write.
int32_t IeeeCode(int32_t r) {
  return r == 0 ? 20 : Tgt_Ieee_Step_Result(r);
}

int32_t IeeeWrite(const uint64_t values[6], bool combined) {
  const auto low = static_cast<uint32_t>(values[0]);
  const auto high = static_cast<uint32_t>(values[0] >> 32);
  return IeeeCode(combined ? Tgt_Write_Ieee_Page(low, high) : Tgt_Ieee_Write(low, high));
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

}  // namespace

const job::Access kApiSingleAccess = {
    1,           Active,        SetActive,  CheckFirmware, InitPort,   ReleasePins,
    Enter,       MassErase,     ErasePage,  BlankRange,    WriteRange, VerifySums,
    VerifyPiece, ReadPiece,     ReadBack,   ReadCode,      ReadLock,   WriteLock,
    IeeeRead,    IeeeWrite,     RetainRead, RetainRestore, WriteFlash, BadClock,
    Enabled,     ClearReadBack,
};
