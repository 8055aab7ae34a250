// The CC debug-interface family: debug commands carried by the adapter,
// 8051 instructions run on the halted chip, memory access built from them
// and the connect sequence. Flash operations build on this (flash.h).
//
// Flat flash addresses a (0..0x3FFFF) reach the CPU as a & 0x7FFF, plus
// 0x8000 when a is 0x8000 or above, in bank a >> 15. The interface's own
// facts (command bytes, status bits, registers) are in protocol/ccdebug.h.
#pragma once

#include <cstdint>

#include "engine/target/access.h"

// The probe leaves the chip's ID, revision and debug status in
// g_targetChipId, g_targetRevision and g_targetStatus (target_state.h).
// The CODE addresses that show the target's RAM; flash there cannot be
// summed by a target routine and is read directly.
extern int32_t g_ramWindowStart;
extern int32_t g_ramWindowEnd;

// CPU address and bank of a flat flash address.
constexpr int32_t Cpu_Address(int32_t a) {
  return (a & 0x7FFF) | (a >= 0x8000 ? 0x8000 : 0);
}
constexpr int32_t Cpu_Bank(int32_t a) {
  return a >> 15;
}

// Commands appended to the current packet. keep 1: the chip's answer (its
// accumulator) goes into the adapter's result buffer.
void Tgt_Dbg_Instr1(int32_t keep, uint8_t b);
void Tgt_Dbg_Instr2(int32_t keep, uint8_t b1, uint8_t b2);
void Tgt_Dbg_Instr3(int32_t keep, uint8_t b1, uint8_t b2, uint8_t b3);
// MOV DPTR,#addr, queued.
void Tgt_Dbg_Mov_Dptr(int32_t addr);
// Bytes left in the current packet.
int32_t Tgt_Dbg_Packet_Room();
// An instruction of `length` bytes (1 to 3; other lengths queue nothing).
void Tgt_Dbg_Instr(int32_t keep, const uint8_t* instr, int32_t length);
void Tgt_Dbg_Command(int32_t keep, uint8_t command);
void Tgt_Dbg_Command_Arg(int32_t keep, uint8_t command, uint8_t arg);
// Clears the adapter's result buffer (command 124).
void Tgt_Dbg_Result_Clear();
// The adapter's delay command, kept whole within its packet.
void Tgt_Dbg_Add_Delay(int32_t us);
void Tgt_Dbg_Port_Attach();
void Tgt_Dbg_Port_Detach();
// The debug status byte, or 0 when no reply came.
int32_t Tgt_Dbg_Read_Status();
// The same, -1 when no reply came. nop: a NOP instruction first, which only
// a halted CPU takes; without it the status is read in any state, locked
// or running.
int32_t Tgt_Dbg_Read_Status_Checked(bool nop = true);
// Clears the result buffer and queues a debug command whose two-byte answer
// is kept (GET_CHIP_ID, GET_PC).
void Tgt_Dbg_Command_Word(uint8_t command);
void Tgt_Dbg_Select_Bank(int32_t flag, int32_t bank);
void Tgt_Dbg_Run_From(int32_t flag, int32_t address);
void Tgt_Dbg_Run_From_Flagged(int32_t address);
// The adapter waits until line (spec & 7) is high (bit 7 of spec set) or
// low, or us microseconds have passed.
void Adapter_Wait_Line(int32_t spec, int32_t us);

// Memory access: 1 on success, 0 when refused or when no valid reply came.
// Internal RAM and SFRs. The write returns the bytes still free in the
// current packet (nonzero on success).
int32_t Tgt_Dbg_Write_Data(int32_t addr, const uint8_t* data, int32_t len);
int32_t Tgt_Dbg_Write_Data_Flush(int32_t addr, const uint8_t* data, int32_t len);
int32_t Tgt_Dbg_Write_Sfr(int32_t addr, uint8_t value);
int32_t Tgt_Dbg_Read_Data(int32_t addr, uint8_t* buffer, int32_t len);
// The byte, or -1 when no valid reply came.
int32_t Tgt_Dbg_Read_Data_Byte(int32_t addr);
// Queues the read of one CODE byte at a flat flash address (its answer
// kept); the address is not checked.
void Tgt_Dbg_Add_Code_Byte_Read(int32_t addr);
// Queues the read of one XDATA byte (its answer kept).
void Tgt_Dbg_Add_Xdata_Byte_Read(int32_t addr);
// Reads len XDATA bytes from DPTR on, DPTR loaded by the caller: 1, or 0 at
// the first piece without a valid reply.
int32_t Tgt_Dbg_Read_Xdata_At_Dptr(uint8_t* buffer, int32_t len);
// Queues len XDATA bytes written from DPTR on, DPTR loaded by the caller;
// the packet goes out between pieces.
void Tgt_Dbg_Add_Xdata_At_Dptr(const uint8_t* data, int32_t len);
// One CODE byte of flash (slot 7); 0 when no reply came.
int32_t Tgt_Dbg_Read_Code_Byte(int32_t addr);
// The same, -1 when no reply came.
int32_t Tgt_Dbg_Read_Code_Byte_Checked(int32_t addr);
// Reads flash (slot 6).
int32_t Tgt_Dbg_Read_Block(int32_t addr, uint8_t* buffer, int32_t len);
int32_t Tgt_Dbg_Read_Xdata(int32_t addr, uint8_t* buffer, int32_t len);
int32_t Tgt_Dbg_Read_Xdata_Byte(int32_t addr);
int32_t Tgt_Dbg_Write_Xdata(int32_t addr, const uint8_t* data, int32_t len);
void Tgt_Dbg_Write_Xdata_Byte(int32_t addr, uint8_t value);
int32_t Tgt_Dbg_Write_Xdata_Byte_Flush(int32_t addr, uint8_t value);
// Newer chips: len bytes (1 to 1023) into XDATA 0x0080 by the debug burst
// write and DMA channel 0. Returns the bytes still free in the packet.
int32_t Tgt_Dbg_Burst_Write(const uint8_t* data, int32_t len);
void Tgt_Dbg_Set_Dma_Descriptor(int32_t on);

// Connection.
// What a debug entry takes from its caller: the command that drives the
// reset line low (level 0) or high (1), the wait after each, and the
// memory map put in place between the reset and the entry command.
struct DebugEntryRules {
  uint8_t (*resetLine)(int32_t level);
  void (*resetWait)(int32_t which);
  void (*applyMap)();
};
// The setup's reset line and reset times, and the device table's map.
extern const DebugEntryRules kSetupEntryRules;
// Reset with two debug-clock pulses, the map, the entry command and
// GET_CHIP_ID, sent (its answer is not read).
void Tgt_Dbg_Enter_Debug(const DebugEntryRules& rules = kSetupEntryRules);
// The lines set before a target's entry tries: reset high, the debug lines
// low, the debug port attached; sent.
void Tgt_Dbg_Entry_Pins(const DebugEntryRules& rules = kSetupEntryRules);
// Queues what an entry try asks of the chip, kept in this order: the debug
// status, the chip ID and revision, the debug status again.
void Tgt_Dbg_Add_Entry_Answers();
// One debug entry of every target of the access, with the chip ID check:
// 0 when every target taking part answered and is open, 1 when the last of
// two tries found one that is not, -1 when the adapter did not answer it.
// `states` and the access keep each target's entry state.
int32_t Tgt_Dbg_Entry(const TargetAccess& access, TargetBytes& states);
// The same on the link's target: 0 when the chip answered and is open,
// 1 otherwise; g_debugAccess tells why.
int32_t Tgt_Dbg_Probe();
// Brings the targets of the access into debug mode, erasing locked ones
// where the run permits, and keeps those that answer as open chips the
// access takes and whose internal RAM works; the others are narrowed away.
// ids gets each kept target's ID word (chip ID << 8 | revision); the
// result is their bitwise or, 0 when no target is kept.
int32_t Tgt_Dbg_Detect(const TargetAccess& access, uint16_t ids[kMaxTargets]);
// The RAM and flash sizes of every target of the access (bytes; 0 where
// the chip does not tell), for the chip of the ID word `id`.
void Tgt_Dbg_Detect_Sizes(const TargetAccess& access, int32_t id, int32_t ram[kMaxTargets],
                          int32_t flash[kMaxTargets]);
// Connects every target of the access: detection, memory sizes (targets
// whose sizes differ from the first one's are dropped), the chip's memory
// map and the flash timing. 1, or the access's failedConnect result.
int32_t Tgt_Dbg_Connect(const TargetAccess& access);
// Slot 12, on the link's target: 1, 600 (no chip) or 601 (debug access
// blocked).
int32_t Tgt_Dbg_Connect();
