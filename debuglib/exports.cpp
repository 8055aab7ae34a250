// The library's 31 exports. Exports that only send report whether the
// transfer reached an adapter; exports that read write 0 into their
// outputs and return 0 without a valid reply. A null pointer argument
// answers 0 before anything is sent or changed.
#include <cstring>

#include "debuglib/hil_adapter.h"
#include "debuglib/hil_debug.h"
#include "debuglib/hil_flash.h"
#include "debuglib/hil_session.h"
#include "debuglib/include/ccYQDhil.h"
#include "engine/ccdebug/debug.h"
#include "engine/link/link.h"
#include "protocol/ccdebug.h"
#include "protocol/opcodes.h"

// C linkage keeps the names unmangled, so that dlsym finds them as written; default visibility
// exports them even when the library is built with hidden symbols.
#define HIL_EXPORT extern "C" __attribute__((visibility("default")))

namespace dbg = protocol::ccdebug;

namespace {

// Common ending of the exports that queue commands and take no reply.
int Sent() {
  return Hil_Flush_Sent() ? 1 : 0;
}

// Changes the pointer's type only; the buffer stays the caller's and nothing is copied.
uint8_t* Bytes(char* p) {
  return reinterpret_cast<uint8_t*>(p);
}
const uint8_t* Bytes(const char* p) {
  return reinterpret_cast<const uint8_t*>(p);
}

// The link's profile goes in place at the first call, once every global
// of the library is built; unloading lets go of the adapter's USB claim.
struct Session {
  // The destructor is registered when the constructor finishes, so a library that was loaded but
  // never used has no link to close.
  Session() { Hil_Link_Setup(); }
  ~Session() { Link_Close(); }
};
// Must come before an export touches g_hil or the link. The local static is built once, on the
// first call, and later calls only pass through.
void Ready() {
  static Session session;
}

}  // namespace

HIL_EXPORT int F_DLLTypeVer(void) {
  return HIL_DLL_TYPE_VERSION;
}

HIL_EXPORT int F_set_yqd_cfg(const int* cfg) {
  if (cfg == nullptr) return 0;
  Ready();
  // Only the first integer of cfg is read: 0 selects mode 1, anything else mode 2.
  g_hil.firmwareMode = cfg[0] != 0 ? 2 : 1;
  return 1;
}

HIL_EXPORT int F_InitYQD(const char* serial) {
  if (serial == nullptr) return 0;
  Ready();
  // Dropped before the open, so that data read through an earlier adapter cannot answer for the
  // new one.
  Hil_Clear_Cache();
  return Hil_Open(serial);
}

HIL_EXPORT int F_set_Vcc(int millivolts) {
  Ready();
  Hil_Set_Vcc(millivolts);
  return Hil_Sent() ? 1 : 0;
}

HIL_EXPORT int F_get_Vcc(int* millivolts) {
  if (millivolts == nullptr) return 0;
  Ready();
  // A negative result marks a failed measurement, so a supply of 0 mV still answers 1.
  const int mv = Hil_Measure_Vcc();
  *millivolts = mv < 0 ? 0 : mv;
  return mv < 0 ? 0 : 1;
}

HIL_EXPORT int F_get_target_device(TargetDeviceInfo* info) {
  if (info == nullptr) return 0;
  Ready();
  return Hil_Identify(info);
}

HIL_EXPORT int F_device_info(int index, int field) {
  Ready();
  // A negative index reads the selected record: record 0 until a device
  // is named, as the identification leaves it for an empty name.
  if (index < 0) index = g_hil.selectedDevice;
  return Hil_Device_Field(index, field);
}

HIL_EXPORT int F_close_target(void) {
  Ready();
  Hil_Clear_Cache();
  // The lines are released before the supply-off command is queued; keep this order.
  Hil_Release_Lines();
  Link_New_Packet();
  Link_Add_Command({protocol::ADP_SUPPLY_OFF});
  return Sent();
}

HIL_EXPORT int F_closeYQD(void) {
  Ready();
  Hil_Clear_Cache();
  Hil_Release_Lines();
  // Unlike F_close_target, this sets the supply to 0 through Hil_Set_Vcc. Link_Close is not called
  // here; that is left to the Session destructor.
  Hil_Set_Vcc(0);
  return Hil_Sent() ? 1 : 0;
}

// ---- run control ------------------------------------------------------------------

HIL_EXPORT int F_CPU_debug_init(void) {
  Ready();
  // The entry resets the chip: nothing read before holds.
  Hil_Clear_Cache();
  Tgt_Dbg_Enter_Debug(kHilEntryRules);
  // mayRun tells F_Rd_MCU_Status whether the CPU could be running; debug entry leaves it halted.
  g_hil.mayRun = false;
  return Hil_Sent() ? 1 : 0;
}

HIL_EXPORT int F_HaltCPU(void) {
  Ready();
  // The program may have changed memory while it ran, so earlier reads no longer count.
  Hil_Clear_Cache();
  Tgt_Dbg_Command(0, dbg::CommandByte(dbg::kHalt));
  g_hil.mayRun = false;
  return Sent();
}

HIL_EXPORT int F_ResumeCPU(void) {
  Ready();
  Hil_Clear_Cache();
  // One instruction is executed on its own before the CPU runs freely, which carries it past a
  // breakpoint on the current PC.
  Tgt_Dbg_Command(0, dbg::CommandByte(dbg::kStepInstr));
  Tgt_Dbg_Command(0, dbg::CommandByte(dbg::kResume));
  g_hil.mayRun = true;
  return Sent();
}

HIL_EXPORT int F_SingleStep(void) {
  Ready();
  Hil_Clear_Cache();
  // The CPU is halted again after the step, so mayRun stays as it was.
  Tgt_Dbg_Command(0, dbg::CommandByte(dbg::kStepInstr));
  return Sent();
}

HIL_EXPORT int F_SetPC(int pc) {
  Ready();
  Hil_Clear_Cache();
  // The PC is set by making the CPU execute an LJMP, high byte first: 0x1234 goes out as 0x12,
  // 0x34. Bits above the low 16 are dropped.
  Tgt_Dbg_Instr3(0, dbg::op::kLjmp, static_cast<uint8_t>(pc >> 8), static_cast<uint8_t>(pc));
  return Sent();
}

HIL_EXPORT int F_GetPC(int* pc) {
  if (pc == nullptr) return 0;
  Ready();
  // Reading the PC changes nothing on the target, so the cache is kept. The reply comes high byte
  // first: 0x12, 0x34 gives 0x1234.
  Tgt_Dbg_Command_Word(dbg::CommandByte(dbg::kGetPc));
  uint8_t reply[2] = {};
  const bool ok = Hil_Receive(2, reply);
  *pc = ok ? reply[0] << 8 | reply[1] : 0;
  return ok ? 1 : 0;
}

HIL_EXPORT int F_GetChipID(char* id, char* rev) {
  if (id == nullptr || rev == nullptr) return 0;
  Ready();
  Hil_Clear_Cache();
  Tgt_Dbg_Command_Word(dbg::CommandByte(dbg::kGetChipId));
  uint8_t reply[2] = {};
  const bool ok = Hil_Receive(2, reply);
  *id = static_cast<char>(ok ? reply[0] : 0);
  *rev = static_cast<char>(ok ? reply[1] : 0);
  return ok ? 1 : 0;
}

HIL_EXPORT int F_Rd_MCU_Status(char* status) {
  if (status == nullptr) return 0;
  Ready();
  // A negative value means no valid reply; a status byte of 0 is a good answer and returns 1.
  const int s = Tgt_Dbg_Read_Status_Checked(!g_hil.mayRun);
  // Notices a CPU that stopped by itself, for example at a breakpoint. The flag is only lowered
  // here; among these exports F_ResumeCPU alone raises it.
  if (s >= 0 && (s & dbg::status::kCpuHalted) != 0) g_hil.mayRun = false;
  *status = static_cast<char>(s < 0 ? 0 : s);
  return s < 0 ? 0 : 1;
}

HIL_EXPORT int F_Rd_MCU_Config(char* cfg) {
  if (cfg == nullptr) return 0;
  Ready();
  Tgt_Dbg_Result_Clear();
  // The first argument is 1 where a result byte is read back afterwards, and 0 in the commands
  // that expect none.
  Tgt_Dbg_Command(1, dbg::CommandByte(dbg::kRdConfig));
  uint8_t value = 0;
  const bool ok = Hil_Receive(1, &value);
  *cfg = static_cast<char>(ok ? value : 0);
  return ok ? 1 : 0;
}

HIL_EXPORT int F_Wr_MCU_Config(int cfg) {
  Ready();
  // The configuration may map the information page over the flash.
  Hil_Clear_Cache();
  Link_Add_Command(
      {protocol::ADP_DBG_CMD_ARG, dbg::CommandByte(dbg::kWrConfig), static_cast<uint8_t>(cfg)});
  return Sent();
}

HIL_EXPORT int F_CPU_debug_instr(int length, char* acc, int b1, int b2, int b3) {
  // Checked before Ready, so a refused call leaves everything as it was.
  if (acc == nullptr || length < 1 || length > 3) return 0;
  Ready();
  // Any instruction may change what was read.
  Hil_Clear_Cache();
  const uint8_t b[3] = {static_cast<uint8_t>(b1), static_cast<uint8_t>(b2),
                        static_cast<uint8_t>(b3)};
  Tgt_Dbg_Result_Clear();
  // All three bytes are packed, but length says how many belong to the instruction.
  Tgt_Dbg_Instr(1, b, length);
  uint8_t value = 0;
  const bool ok = Hil_Receive(1, &value);
  *acc = static_cast<char>(ok ? value : 0);
  return ok ? 1 : 0;
}

HIL_EXPORT int F_StepReplace(int length, int b1, int b2, int b3) {
  Ready();
  if (length < 1 || length > 3) return 0;
  Hil_Clear_Cache();
  // The opcode grows by 4 for each argument byte after the first: lengths 1, 2 and 3 give +0, +4
  // and +8. For length 2, four bytes are queued (opcode, command, b1, b2) and b3 is left out.
  uint8_t bytes[5] = {static_cast<uint8_t>(protocol::ADP_DBG_CMD_ARG + 4 * (length - 1)),
                      dbg::CommandByte(dbg::kStepReplace, length), static_cast<uint8_t>(b1),
                      static_cast<uint8_t>(b2), static_cast<uint8_t>(b3)};
  Link_Add_Command(bytes, length + 2);
  return Sent();
}

HIL_EXPORT int F_SetHwBreakpoint(const HwBreakpointSlot* table) {
  if (table == nullptr) return 0;
  Ready();
  const bool banked = g_hil.map.banked != 0;
  // The identified device's breakpoint count sets how many rows are read, so the caller's table
  // must hold at least that many. The commands are queued here and sent together at the end.
  for (uint32_t i = 0; i < g_hil.map.breakpoints; ++i) {
    const HwBreakpointSlot& slot = table[i];
    // The row number sits above the enable bit and the bank. Row 2, enabled, bank 3 gives 0x20 |
    // 0x08 | 3 = 0x2B on a banked device and 0x10 | 0x04 | 3 = 0x17 on the others.
    const uint8_t control =
        banked ? static_cast<uint8_t>((slot.enabled ? 0x08 : 0) | (slot.bank & 7) | (i << 4))
               : static_cast<uint8_t>((slot.enabled ? 0x04 : 0) | (slot.bank & 3) | (i << 3));
    Link_Add_Command({static_cast<uint8_t>(protocol::ADP_DBG_CMD_ARG + 8),
                      dbg::CommandByte(dbg::kSetHwBrkpnt), control,
                      static_cast<uint8_t>(slot.address >> 8), static_cast<uint8_t>(slot.address)});
  }
  return Sent();
}

// ---- memory -------------------------------------------------------------------------

HIL_EXPORT int F_read_idirect_bytes(int addr, char* buf, int n) {
  if (buf == nullptr) return 0;
  Ready();
  return Hil_Read(kZoneIdata, addr, Bytes(buf), n);
}

HIL_EXPORT int F_read_direct_bytes(int addr, char* buf, int n) {
  if (buf == nullptr) return 0;
  Ready();
  return Hil_Read(kZoneDirect, addr, Bytes(buf), n);
}

HIL_EXPORT int F_read_xdata_memory(int addr, char* buf, int n) {
  if (buf == nullptr) return 0;
  Ready();
  return Hil_Read(kZoneXdata, addr, Bytes(buf), n);
}

HIL_EXPORT int F_read_flash_memory(int addr, char* buf, int n) {
  if (buf == nullptr) return 0;
  Ready();
  return Hil_Read(kZoneCode, addr, Bytes(buf), n);
}

HIL_EXPORT int F_write_direct_bytes(int addr, const char* buf, int n) {
  if (buf == nullptr) return 0;
  Ready();
  // Dropped before the write and whatever its result: a write that fails midway may already have
  // changed some bytes.
  Hil_Clear_Cache();
  return Hil_Write_Direct(addr, Bytes(buf), n);
}

HIL_EXPORT int F_write_idirect_bytes(int addr, const char* buf, int n) {
  if (buf == nullptr) return 0;
  Ready();
  Hil_Clear_Cache();
  return Hil_Write_Idata(addr, Bytes(buf), n);
}

HIL_EXPORT int F_write_xdata_memory(int addr, const char* buf, int n) {
  if (buf == nullptr) return 0;
  Ready();
  Hil_Clear_Cache();
  return Hil_Write_Xdata(addr, Bytes(buf), n);
}

HIL_EXPORT int F_erase_mass_memory(void) {
  Ready();
  // Flash contents read before the erase must not be served after it.
  Hil_Clear_Cache();
  return Hil_Erase_Mass();
}

HIL_EXPORT int F_write_flash_memory(int addr, const char* buf, int n) {
  if (buf == nullptr) return 0;
  Ready();
  // Without this, reading back to verify could return bytes from before the write.
  Hil_Clear_Cache();
  return Hil_Write_Flash(addr, Bytes(buf), n);
}
