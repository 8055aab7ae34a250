/*
 * Turns debug operations on the chip into adapter commands, and builds debug entry, chip detection
 * and connection on top of them. Simple operations only queue commands in the link's packet; reads
 * clear the adapter's result buffer, queue commands that keep their answer, then send and collect.
 * CODE and XDATA accesses run instructions on the target and so change its DPTR, and the
 * single-byte ones its accumulator as well. The generation flag selects the entry command, banking
 * and XDATA addressing, so it must be settled before memory is touched. Connecting goes through
 * entry, detection and sizing before the device is matched and the flash timing set.
 */
#include "engine/ccdebug/debug.h"

#include <algorithm>
#include <cstring>

#include "engine/adapter/supply.h"
#include "engine/ccdebug/access_link.h"
#include "engine/ccdebug/flash.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/power.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "protocol/ccdebug.h"
#include "protocol/opcodes.h"

namespace dbg = protocol::ccdebug;

// The window starts out with the older chips' figures; Tgt_Dbg_Detect_Sizes resets it on each
// connect and switches it for newer chips.
int32_t g_ramWindowStart = dbg::kRamWindowOlder.first;
int32_t g_ramWindowEnd = dbg::kRamWindowOlder.last;

namespace {

// Opcodes of the adapter commands that carry debug commands.
// One-byte debug command, and a command with one to three bytes (+4 each);
// +1 keeps the answer.
constexpr uint8_t kCmd = protocol::ADP_DBG_CMD;
constexpr uint8_t kCmdArg1 = protocol::ADP_DBG_CMD_ARG;
constexpr uint8_t kCmdArg2 = protocol::ADP_DBG_CMD_ARG + 4;
constexpr uint8_t kCmdArg3 = protocol::ADP_DBG_CMD_ARG + 8;
// A debug command with a kept 2-byte answer.
constexpr uint8_t kCmdWord = protocol::ADP_DBG_CMD_WORD;
constexpr uint8_t kXdataWrite = protocol::ADP_XDATA_WRITE;
constexpr uint8_t kXdataRead = protocol::ADP_XDATA_READ;
constexpr uint8_t kCodeRead = protocol::ADP_CODE_READ;
constexpr uint8_t kResultClear = protocol::ADP_RESULT_CLEAR;
constexpr uint8_t kWaitLine = protocol::ADP_WAIT_LINE;
constexpr uint8_t kDataRead = protocol::ADP_DATA_READ;
constexpr uint8_t kDataWrite = protocol::ADP_DATA_WRITE;
constexpr uint8_t kEntryOlder = protocol::ADP_DEBUG_ENTRY;
constexpr uint8_t kEntryNewer = protocol::ADP_DEBUG_ENTRY + 1;
constexpr uint8_t kRaw = protocol::ADP_DBG_RAW;

constexpr int32_t kPacketMax = static_cast<int32_t>(protocol::kPacketMax);
// Data bytes per write command and bytes per CODE or XDATA read command:
// the edition's figures (52 and 512 for the programmer).
int32_t DataPiece() {
  // The lower limit of 1 keeps the piece loops advancing even if the edition's figure is 0.
  return std::clamp(Engine_Edition().dataPiece, 1, 52);
}
int32_t ReadPiece() {
  return std::clamp(Engine_Edition().readPiece, 1, 896);
}

// Bulk reads collect into the adapter's result buffer, from which the word
// fetch takes them from the start: each read clears the buffer first, so
// that answers kept by earlier commands never shift its data.

// Sends what is queued and reads the reply; false when no valid reply came.
bool Receive(uint8_t* reply) {
  // Two bytes are the least that counts, because answers start at reply[1].
  return Link_Send_Receive(protocol::kPacketSize, reply) >= 2;
}

bool IsNewer() {
  return g_newGeneration != 0;
}

// A command's head and its `n` data bytes, queued whole in one packet.
void AddWithData(const uint8_t* head, int32_t headLen, const uint8_t* data, int32_t n) {
  Link_Add_Command(head, headLen, data, n);
}

// Reads len consecutive CODE or XDATA bytes from DPTR on, in pieces that
// the word fetch carries; false at the first piece without a valid reply.
bool ReadFromDptr(uint8_t opcode, uint8_t* buffer, int32_t len) {
  // DPTR is not set again between pieces: each read command carries on where the last one stopped.
  // The count goes out high byte first, so 512 is sent as 0x02, 0x00.
  for (int32_t done = 0; done < len;) {
    const int32_t n = std::min(ReadPiece(), len - done);
    Link_Add_Command({kResultClear, opcode, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    if (Link_Read_Bytes(0, n, buffer + done) != 1) return false;
    done += n;
  }
  return true;
}

}  // namespace

int32_t Tgt_Dbg_Packet_Room() {
  return kPacketMax - g_link.packetLength;
}

// Only the low 16 bits of the address are used; for flash beyond them the bank must be selected as
// well.
void Tgt_Dbg_Mov_Dptr(int32_t addr) {
  Tgt_Dbg_Instr3(0, dbg::op::kMovDptr, static_cast<uint8_t>(addr >> 8), static_cast<uint8_t>(addr));
}

void Tgt_Dbg_Instr1(int32_t keep, uint8_t b) {
  Link_Add_Command(
      {static_cast<uint8_t>(kCmdArg1 | (keep ? 1 : 0)), dbg::CommandByte(dbg::kDebugInstr, 1), b});
}

void Tgt_Dbg_Instr2(int32_t keep, uint8_t b1, uint8_t b2) {
  Link_Add_Command({static_cast<uint8_t>(kCmdArg2 | (keep ? 1 : 0)),
                    dbg::CommandByte(dbg::kDebugInstr, 2), b1, b2});
}

void Tgt_Dbg_Instr3(int32_t keep, uint8_t b1, uint8_t b2, uint8_t b3) {
  Link_Add_Command({static_cast<uint8_t>(kCmdArg3 | (keep ? 1 : 0)),
                    dbg::CommandByte(dbg::kDebugInstr, 3), b1, b2, b3});
}

// Other lengths queue nothing and report nothing, so a caller that waits for an answer must check
// the length first.
void Tgt_Dbg_Instr(int32_t keep, const uint8_t* instr, int32_t length) {
  if (length == 1) Tgt_Dbg_Instr1(keep, instr[0]);
  if (length == 2) Tgt_Dbg_Instr2(keep, instr[0], instr[1]);
  if (length == 3) Tgt_Dbg_Instr3(keep, instr[0], instr[1], instr[2]);
}

void Tgt_Dbg_Command(int32_t keep, uint8_t command) {
  Link_Add_Command({static_cast<uint8_t>(kCmd | (keep ? 1 : 0)), command});
}

void Tgt_Dbg_Command_Arg(int32_t keep, uint8_t command, uint8_t arg) {
  Link_Add_Command({static_cast<uint8_t>(kCmdArg1 | (keep ? 1 : 0)), command, arg});
}

void Tgt_Dbg_Result_Clear() {
  Link_Add_Command({kResultClear});
}

// A negative time becomes 0; cast to unsigned as it is, it would turn into an enormous delay.
void Tgt_Dbg_Add_Delay(int32_t us) {
  Link_Add_Delay(static_cast<uint32_t>(std::max(us, 0)));
}

void Tgt_Dbg_Port_Attach() {
  Link_Add_Command({protocol::ADP_DEBUG_ATTACH_1, protocol::ADP_DEBUG_ATTACH_2});
}
void Tgt_Dbg_Port_Detach() {
  Link_Add_Command({protocol::ADP_DEBUG_DETACH_1, protocol::ADP_DEBUG_DETACH_2});
}

// The buffer is cleared in the same step, so the two answer bytes are the first in it. Nothing is
// sent until the caller flushes or receives.
void Tgt_Dbg_Command_Word(uint8_t command) {
  Link_Add_Command({kResultClear, kCmdWord, command});
}

// Returns the status, or -1 without a reply, in which case g_targetStatus keeps its old value.
// With nop set, the chip executes one instruction before the status is read.
int32_t Tgt_Dbg_Read_Status_Checked(bool nop) {
  if (nop) Tgt_Dbg_Instr1(0, dbg::op::kNop);
  Tgt_Dbg_Result_Clear();
  Tgt_Dbg_Command(1, dbg::CommandByte(dbg::kReadStatus));
  uint8_t reply[protocol::kPacketSize];
  if (!Receive(reply)) return -1;
  g_targetStatus = reply[1];
  return reply[1];
}

// A missing reply reads as 0 here, the same as a real status of 0; callers that must tell them
// apart need the checked form.
int32_t Tgt_Dbg_Read_Status() {
  int32_t status = Tgt_Dbg_Read_Status_Checked();
  return status < 0 ? 0 : status;
}

// Maps a 32 KB flash bank into the upper half of CODE space. The flag also makes RAM visible
// there, which running a routine from RAM needs. On older chips the bank sits in bits 4 and 5 of
// MEMCTR: bank 2 without the flag gives 0x21. Newer chips have a separate bank register and take
// bank numbers up to 7.
void Tgt_Dbg_Select_Bank(int32_t flag, int32_t bank) {
  if (IsNewer()) {
    Tgt_Dbg_Instr3(0, dbg::op::kMovDirect, dbg::reg::kFmap, static_cast<uint8_t>(bank & 7));
    Tgt_Dbg_Instr3(0, dbg::op::kMovDirect, dbg::reg::kMemctr,
                   static_cast<uint8_t>((bank & 7) | (flag ? dbg::memctr::kXmap : 0)));
  } else {
    Tgt_Dbg_Instr3(
        0, dbg::op::kMovDirect, dbg::reg::kMemctr,
        static_cast<uint8_t>(((bank & 3) << 4) | 0x01 | (flag ? dbg::memctr::kMunif : 0)));
  }
}

// The bank is set before the jump so that the target address is already mapped, and the resume
// comes last. Address 0xF000 gives bank 1 and a jump to 0xF000. Everything is only queued, so a
// caller can add a delay or a wait behind it.
void Tgt_Dbg_Run_From(int32_t flag, int32_t address) {
  Tgt_Dbg_Select_Bank(flag, (address >> 15) & 0xF);
  Tgt_Dbg_Instr3(0, dbg::op::kLjmp, static_cast<uint8_t>(address >> 8),
                 static_cast<uint8_t>(address));
  Tgt_Dbg_Command(0, dbg::CommandByte(dbg::kResume));
}

void Tgt_Dbg_Run_From_Flagged(int32_t address) {
  Tgt_Dbg_Run_From(1, address);
}

void Adapter_Wait_Line(int32_t spec, int32_t us) {
  // Adding 1 keeps the count above 0 for short times, and the cap keeps it within the two bytes
  // sent. The low three bits of spec become a line mask and bit 7 the byte after it: 0x82 sends
  // 0x04 and 0xFF.
  const int32_t count = std::min(us / Engine_Edition().lineWaitDivisor + 1, 0xFFFF);
  Link_Add_Command({kWaitLine, static_cast<uint8_t>(1 << (spec & 7)),
                    static_cast<uint8_t>((spec & 0x80) ? 0xFF : 0x00),
                    static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)});
}

// The command carries a one-byte address, so a range that would run past 0xFF is refused: 16 bytes
// at 0xF0 fit, 17 do not. Success returns the room left in the packet, but at least 1, so that a
// full packet is not mistaken for the 0 of a refused range. The last piece stays queued.
int32_t Tgt_Dbg_Write_Data(int32_t addr, const uint8_t* data, int32_t len) {
  if (len < 1 || (addr & 0xFF) + len > 256) return 0;
  for (int32_t done = 0; done < len;) {
    const int32_t n = std::min(DataPiece(), len - done);
    if (done > 0) Link_Flush(0);
    const uint8_t head[3] = {kDataWrite, static_cast<uint8_t>(addr + done),
                             static_cast<uint8_t>(n)};
    AddWithData(head, 3, data + done, n);
    done += n;
  }
  return std::max(Tgt_Dbg_Packet_Room(), 1);
}

int32_t Tgt_Dbg_Write_Data_Flush(int32_t addr, const uint8_t* data, int32_t len) {
  if (Tgt_Dbg_Write_Data(addr, data, len) == 0) return 0;
  Link_Flush(1);
  return 1;
}

int32_t Tgt_Dbg_Write_Sfr(int32_t addr, uint8_t value) {
  return Tgt_Dbg_Write_Data(addr, &value, 1);
}

// Takes the same ranges as Tgt_Dbg_Write_Data, but sends at once and returns only when the bytes
// are there. A failure in the second piece leaves the first one's bytes in the buffer.
int32_t Tgt_Dbg_Read_Data(int32_t addr, uint8_t* buffer, int32_t len) {
  if (len < 1 || (addr & 0xFF) + len > 256) return 0;
  // The count is one byte: reads of 256 bytes go in two commands.
  for (int32_t done = 0; done < len;) {
    const int32_t n = std::min(128, len - done);
    Link_Add_Command(
        {kResultClear, kDataRead, static_cast<uint8_t>(addr + done), static_cast<uint8_t>(n)});
    if (Link_Read_Bytes(0, n, buffer + done) != 1) return 0;
    done += n;
  }
  return 1;
}

int32_t Tgt_Dbg_Read_Data_Byte(int32_t addr) {
  uint8_t b = 0;
  return Tgt_Dbg_Read_Data(addr, &b, 1) == 1 ? b : -1;
}

// MOVC reads from A plus DPTR, so A must be cleared first. The result buffer is cleared right
// before the one instruction whose answer is kept, which puts the byte at reply[1].
void Tgt_Dbg_Add_Code_Byte_Read(int32_t addr) {
  Tgt_Dbg_Select_Bank(0, Cpu_Bank(addr));
  Tgt_Dbg_Mov_Dptr(Cpu_Address(addr));
  Tgt_Dbg_Instr1(0, dbg::op::kClrA);
  Tgt_Dbg_Result_Clear();
  Tgt_Dbg_Instr1(1, dbg::op::kMovcA);
}

int32_t Tgt_Dbg_Read_Code_Byte_Checked(int32_t addr) {
  if (addr < 0 || addr > 0x3FFFF) return -1;
  Tgt_Dbg_Add_Code_Byte_Read(addr);
  uint8_t reply[protocol::kPacketSize];
  return Receive(reply) ? reply[1] : -1;
}

// Failure reads as 0 and cannot be told from a stored 0; the checked form returns -1 for it.
int32_t Tgt_Dbg_Read_Code_Byte(int32_t addr) {
  return std::max(Tgt_Dbg_Read_Code_Byte_Checked(addr), 0);
}

int32_t Tgt_Dbg_Read_Block(int32_t addr, uint8_t* buffer, int32_t len) {
  if (addr < 0 || len < 0 || addr + len > 0x40000) return 0;
  // Each 32 KB bank is read on its own: a read running on past the end of
  // a bank would see another part of the flash.
  for (int32_t done = 0; done < len;) {
    const int32_t a = addr + done;
    // Cuts the read at the next multiple of 0x8000: 0x20 bytes from 0x7FF0 become 0x10 in bank 0
    // and 0x10 in bank 1.
    const int32_t inBank = std::min(len - done, 0x8000 - (a & 0x7FFF));
    Tgt_Dbg_Select_Bank(0, Cpu_Bank(a));
    Tgt_Dbg_Mov_Dptr(Cpu_Address(a));
    if (!ReadFromDptr(kCodeRead, buffer + done, inBank)) return 0;
    done += inBank;
  }
  return 1;
}

// The caller must have set DPTR, either itself or through an earlier read that stopped where this
// one starts.
int32_t Tgt_Dbg_Read_Xdata_At_Dptr(uint8_t* buffer, int32_t len) {
  return ReadFromDptr(kXdataRead, buffer, len) ? 1 : 0;
}

int32_t Tgt_Dbg_Read_Xdata(int32_t addr, uint8_t* buffer, int32_t len) {
  if (!dbg::XdataRangeFits(addr, len)) return 0;
  // Drops bit 15 on newer chips, so 0x8070 and 0x0070 reach the same byte.
  if (IsNewer()) addr &= 0x7FFF;
  Tgt_Dbg_Mov_Dptr(addr);
  return Tgt_Dbg_Read_Xdata_At_Dptr(buffer, len);
}

// Checks no range and masks no address bits, so the caller must pass an address that is right for
// the chip's generation.
void Tgt_Dbg_Add_Xdata_Byte_Read(int32_t addr) {
  Tgt_Dbg_Mov_Dptr(addr);
  Tgt_Dbg_Result_Clear();
  Tgt_Dbg_Instr1(1, dbg::op::kMovxRead);
}

int32_t Tgt_Dbg_Read_Xdata_Byte(int32_t addr) {
  if (!dbg::XdataRangeFits(addr, 1)) return -1;
  Tgt_Dbg_Add_Xdata_Byte_Read(addr);
  uint8_t reply[protocol::kPacketSize];
  return Receive(reply) ? reply[1] : -1;
}

// DPTR must already point to the start. The pieces follow one another without setting it again, so
// no other command that moves DPTR may come between them.
void Tgt_Dbg_Add_Xdata_At_Dptr(const uint8_t* data, int32_t len) {
  for (int32_t done = 0; done < len;) {
    const int32_t n = std::min(DataPiece(), len - done);
    if (done > 0) Link_Flush(0);
    const uint8_t head[2] = {kXdataWrite, static_cast<uint8_t>(n)};
    AddWithData(head, 2, data + done, n);
    done += n;
  }
}

// 0 means only that the range was refused. After the flush the result is 1, with no answer from
// the target checked.
int32_t Tgt_Dbg_Write_Xdata(int32_t addr, const uint8_t* data, int32_t len) {
  if (!dbg::XdataRangeFits(addr, len)) return 0;
  if (IsNewer()) addr &= 0x7FFF;
  Tgt_Dbg_Mov_Dptr(addr);
  Tgt_Dbg_Add_Xdata_At_Dptr(data, len);
  Link_Flush(1);
  return 1;
}

// The value passes through the accumulator, so A and DPTR are both changed. Nothing is flushed,
// which lets several writes share a packet.
void Tgt_Dbg_Write_Xdata_Byte(int32_t addr, uint8_t value) {
  Tgt_Dbg_Mov_Dptr(addr);
  Tgt_Dbg_Instr2(0, dbg::op::kMovA, value);
  Tgt_Dbg_Instr1(0, dbg::op::kMovxWrite);
}

int32_t Tgt_Dbg_Write_Xdata_Byte_Flush(int32_t addr, uint8_t value) {
  Tgt_Dbg_Write_Xdata_Byte(addr, value);
  Link_Flush(1);
  return 1;
}

// Sends the block straight to the chip's debug data register, from where the DMA channel stores
// it. The descriptor must already be in place, see Tgt_Dbg_Set_Dma_Descriptor. Like
// Tgt_Dbg_Write_Data, it returns at least 1 on success and leaves the tail queued.
int32_t Tgt_Dbg_Burst_Write(const uint8_t* data, int32_t len) {
  if (len < 1 || len > dbg::kBurstMax) return 0;
  // Descriptor at XDATA 0x0070, arm channel 0.
  const uint8_t dmaStart[3] = {0x70, 0x00, 0x01};
  // The last byte is held back, so at most len - 1 go out first. For 256 bytes with a first piece
  // of 38 and pieces of 52, this sends 38, four times 52 and 9, then the last byte alone.
  const int32_t first = std::min(len - 1, std::clamp(Engine_Edition().burstFirst, 1, 38));
  // Reserves room for the DMA start write (3 + 3 bytes), the configuration command (3), the raw
  // head (4) and the first data, so that the burst's start is not split between packets.
  Link_Make_Room(6 + 3 + 4 + first);
  Tgt_Dbg_Write_Data(dbg::reg::kDma0CfgL, dmaStart, 3);
  Tgt_Dbg_Command_Arg(0, dbg::CommandByte(dbg::kWrConfig), 0x22);
  // The raw count is first + 2 because the two bytes of the burst command itself travel in the
  // same run as the data.
  const uint8_t head[4] = {kRaw, static_cast<uint8_t>(first + 2),
                           dbg::CommandByte(dbg::kBurstWrite, len), static_cast<uint8_t>(len)};
  AddWithData(head, 4, data, first);
  for (int32_t done = first; done < len - 1;) {
    const int32_t n = std::min(DataPiece(), len - 1 - done);
    Link_Flush(0);
    const uint8_t piece[2] = {kRaw, static_cast<uint8_t>(n)};
    AddWithData(piece, 2, data + done, n);
    done += n;
  }
  // The last byte completes the burst; then the DMA channel is disarmed.
  // These 9 bytes stay together, in the next packet of the frame when the
  // last piece left no room for them.
  Link_Make_Room(9);
  // The 9 bytes reserved are 2 for this byte, 3 for the configuration command and 4 for the write
  // that disarms the channel.
  Tgt_Dbg_Command(0, data[len - 1]);
  Tgt_Dbg_Command_Arg(0, dbg::CommandByte(dbg::kWrConfig), 0x26);
  const uint8_t dmaAbort = 0x81;
  Tgt_Dbg_Write_Data(dbg::reg::kDmaArm, &dmaAbort, 1);
  return std::max(Tgt_Dbg_Packet_Room(), 1);
}

// Writes to the address that the start bytes in Tgt_Dbg_Burst_Write point to, so the two must
// change together. Passing 0 overwrites the descriptor with zeros.
void Tgt_Dbg_Set_Dma_Descriptor(int32_t on) {
  // Source DBGDATA 0x6260, destination 0x0080, length 0x2A0, trigger 31
  // (debug burst write), destination incremented.
  const uint8_t descriptor[8] = {
      dbg::reg::kXDbgData >> 8, dbg::reg::kXDbgData & 0xFF, 0x00, 0x80, 0x02, 0xA0, 0x1F, 0x12};
  const uint8_t zeros[8] = {};
  Tgt_Dbg_Write_Xdata(0x0070, on ? descriptor : zeros, 8);
}

const DebugEntryRules kSetupEntryRules = {
    .resetLine = Reset_Line_Opcode,
    .resetWait = Tgt_Reset_Delay,
    .applyMap = [] { Devtable_Apply_Target(); },
};

// Gives two clock pulses while reset is held, which is how these chips are told to start in debug
// mode, then releases reset. The flushes make each reset change reach the adapter before the host
// waits for it to settle.
void Tgt_Dbg_Enter_Debug(const DebugEntryRules& rules) {
  Link_Add_Command({rules.resetLine(0)});
  Link_Flush(1);
  rules.resetWait(0);
  Link_Add_Command({protocol::ADP_DEBUG_CLOCK_HIGH, protocol::ADP_DEBUG_CLOCK_LOW,
                    protocol::ADP_DEBUG_CLOCK_HIGH, protocol::ADP_DEBUG_CLOCK_LOW});
  Tgt_Dbg_Add_Delay(20);
  Link_Add_Command({rules.resetLine(1)});
  Link_Flush(1);
  rules.resetWait(1);
  // The map is applied before the generation test below, which chooses the entry command.
  rules.applyMap();
  if (IsNewer()) {
    Link_Add_Command({kEntryNewer});
  } else {
    Link_Add_Command({kEntryOlder});
    Tgt_Dbg_Instr1(0, dbg::op::kNop);
  }
  Tgt_Dbg_Command_Word(dbg::CommandByte(dbg::kGetChipId));
  Link_Flush(1);
}

// Puts the lines into a defined state with reset released before Tgt_Dbg_Enter_Debug starts its
// sequence. The flush makes sure this has been sent before the caller's reset delay.
void Tgt_Dbg_Entry_Pins(const DebugEntryRules& rules) {
  Link_Add_Command({rules.resetLine(1), protocol::ADP_IO_C_LOW, protocol::ADP_DEBUG_CLOCK_LOW,
                    protocol::ADP_IO_D_LOW, protocol::ADP_IO_B_HIGH, protocol::ADP_IO_A_LOW});
  Tgt_Dbg_Port_Attach();
  Link_Add_Command({protocol::ADP_IO_E_LOW});
  Link_Flush(1);
}

// Queues the questions that follow an entry. The answers come back as status, chip id, revision
// and a second status; Tgt_Dbg_Entry takes the first three.
void Tgt_Dbg_Add_Entry_Answers() {
  constexpr uint8_t kStatus = dbg::CommandByte(dbg::kReadStatus);
  Link_Add_Command({kResultClear, kCmd + 1, kStatus, kCmdWord, dbg::CommandByte(dbg::kGetChipId),
                    kCmd + 1, kStatus});
}

// Tries to enter debug mode at most twice and sorts each target into absent (0), open (1) or
// locked (2). Returns 0 as soon as all active targets are open, otherwise the last attempt's
// result: 1 when replies came but some target was not open, -1 when there was no reply.
int32_t Tgt_Dbg_Entry(const TargetAccess& access, TargetBytes& states) {
  const DeviceRecord* record = Devtable_Selected_Record();
  if (record != nullptr) g_targetFamily = record->family;
  EntryAnswers answers;
  answers.status.fill(0xFF);
  access.keepEntry(answers);
  states.fill(0);
  access.entrySetUp();
  Tgt_Reset_Delay(1);
  int32_t result = 1;
  for (int32_t attempt = 0; attempt < 2; ++attempt) {
    Tgt_Dbg_Enter_Debug();
    Tgt_Dbg_Add_Entry_Answers();
    TargetBytes reply[3];
    // No reply is no chip: a silent adapter never counts as an answer.
    if (access.receiveAnswers(reply, 3) != 1) {
      states.fill(0);
      if (access.silentEntryIsFailedTry) access.keepEntryStates(states);
      result = -1;
      continue;
    }
    answers = {.status = reply[0], .chipId = reply[1], .revision = reply[2]};
    access.keepEntry(answers);
    const uint8_t active = access.active();
    bool allOpen = true;
    for (int32_t t = 0; t < Target_Count(access); ++t) {
      uint8_t& state = states[static_cast<size_t>(t)];
      state = 0;
      // Inactive targets keep state 0 but do not spoil allOpen, so they cannot force another
      // attempt.
      if ((active & (1 << t)) == 0) continue;
      // Chip and revision bytes of 0x00 or 0xFF are what a line stuck low or high would deliver,
      // so either value in either byte means no chip. The lock bit is looked at only after that
      // test.
      const uint8_t chip = answers.chipId[static_cast<size_t>(t)];
      const uint8_t revision = answers.revision[static_cast<size_t>(t)];
      if (chip != 0x00 && chip != 0xFF && revision != 0x00 && revision != 0xFF)
        state = (answers.status[static_cast<size_t>(t)] & dbg::status::kDebugLocked) ? 2 : 1;
      if (state != 1) allOpen = false;
    }
    access.keepEntryStates(states);
    if (allOpen) return 0;
    result = 1;
  }
  return result;
}

int32_t Tgt_Dbg_Probe() {
  TargetBytes states;
  return Tgt_Dbg_Entry(kLinkAccess, states) == 0 ? 0 : 1;
}

// Finds the targets that can be debugged and fills ids, with 0 for those that are absent or fail
// the RAM check. Returns the ids combined with OR: with one target that is its id, with several it
// only tells whether there is a chip at all.
int32_t Tgt_Dbg_Detect(const TargetAccess& access, uint16_t ids[kMaxTargets]) {
  std::fill(ids, ids + kMaxTargets, 0);
  const auto tryAgain = [&](int32_t r) {
    return r == 1 || (r < 0 && access.silentEntryIsFailedTry);
  };
  TargetBytes states{};
  uint8_t targets = 0;
  for (int32_t pass = 0; pass < 2; ++pass) {
    int32_t r = Tgt_Dbg_Entry(access, states);
    if (tryAgain(r)) r = Tgt_Dbg_Entry(access, states);
    // Unblocking is tried only after two failed entries. r still holds the old failure afterwards,
    // so the loop enters again at least once if the access allows any further tries.
    if (tryAgain(r) && Tgt_Unblock(access) == 1) {
      for (int32_t k = 0; k < access.entryTriesAfterUnblock && tryAgain(r); ++k)
        r = Tgt_Dbg_Entry(access, states);
    }
    const uint8_t active = access.active();
    uint8_t open = 0;
    for (int32_t t = 0; t < Target_Count(access); ++t) {
      if ((active & (1 << t)) != 0 && states[static_cast<size_t>(t)] == 1)
        open |= static_cast<uint8_t>(1 << t);
    }
    // A first pass that opens none or only some of the active targets is repeated. The second pass
    // is final: its open targets are taken, and if there are none the detection fails, whatever
    // the first pass found.
    if (open == 0) {
      if (pass == 1) return 0;
      continue;
    }
    targets = open;
    if (open == active || pass == 1) break;
  }
  access.narrow(targets);
  access.takeChips(targets, ids);
  // takeChips receives the mask by reference and may remove targets, so the selection is narrowed
  // again to what is left.
  access.narrow(targets);
  if (targets == 0) return 0;
  Link_Add_Command({IsNewer() ? kEntryNewer : kEntryOlder});
  if (access.ramCheckFlushes) Link_Flush(1);
  // Internal RAM must hold what is written: the chip is really there.
  constexpr int32_t kRamCheckAddr = 0x70;
  access.writeDataEach(kRamCheckAddr, 0, access.ramCheckPattern.data(), 1);
  if (access.ramCheckFlushes) Link_Flush(1);
  TargetBytes back{};
  const bool read = access.readData(kRamCheckAddr, back.data(), 1) == 1;
  int32_t all = 0;
  for (int32_t t = 0; t < Target_Count(access); ++t) {
    const size_t i = static_cast<size_t>(t);
    // A failed read drops all targets, a wrong byte only the one it came from. A dropped target's
    // id is cleared so that it does not count in the result.
    if ((targets & (1 << t)) != 0 && (!read || back[i] != access.ramCheckPattern[i]))
      targets &= static_cast<uint8_t>(~(1 << t));
    if ((targets & (1 << t)) == 0) ids[t] = 0;
    all |= ids[t];
  }
  access.narrow(targets);
  return targets == 0 ? 0 : all;
}

// Finds RAM and flash sizes in one of three ways: from the device record for a known family, from
// the information registers on newer chips, or by probing RAM on older ones. Entries that cannot
// be determined stay 0; the probe fills only the RAM sizes.
void Tgt_Dbg_Detect_Sizes(const TargetAccess& access, int32_t id, int32_t ram[kMaxTargets],
                          int32_t flash[kMaxTargets]) {
  std::fill(ram, ram + kMaxTargets, 0);
  std::fill(flash, flash + kMaxTargets, 0);
  g_ramWindowStart = dbg::kRamWindowOlder.first;
  g_ramWindowEnd = dbg::kRamWindowOlder.last;
  const DeviceRecord* record = Devtable_Selected_Record();
  if (g_targetFamily != kFamilyDebug && g_targetFamily != 0) {
    std::fill(ram, ram + Target_Count(access), record != nullptr ? record->ramSize : 0);
    std::fill(flash, flash + Target_Count(access), record != nullptr ? record->flashSize : 0);
    return;
  }
  const int32_t chip = id >> 8;
  if (IsNewer()) {
    g_ramWindowStart = dbg::kRamWindowNewer.first;
    g_ramWindowEnd = dbg::kRamWindowNewer.last;
    uint8_t info[2 * kMaxTargets] = {};
    // A failed read leaves all sizes at 0, but the RAM window has already been switched to the
    // newer one.
    if (access.readXdata(dbg::reg::kXChipInfo0, info, 2) != 1) return;
    for (int32_t t = 0; t < Target_Count(access); ++t) {
      flash[t] = dbg::FlashSize(chip, info[Target_Index(access, 0, t)]);
      ram[t] = dbg::RamSize(info[Target_Index(access, 1, t)]);
    }
    return;
  }
  // Older chips: a smaller RAM shows again at the higher addresses, so the
  // last of four written bytes that reads back tells the size.
  static const int32_t kProbe[4] = {0xE000, 0xF800, 0xF400, 0xF000};
  static const uint8_t kMark[4] = {0x88, 0x44, 0x22, 0x11};
  TargetBytes saved[4] = {};
  bool savedOk[4];
  // The old bytes are saved before the first mark is written, because at mirrored addresses one
  // mark overwrites several of them.
  for (int32_t i = 0; i < 4; ++i) savedOk[i] = access.readXdataByte(kProbe[i], saved[i]) == 1;
  // The order matters: 0xE000 is marked first and 0xF000 last, so in a small RAM the later marks
  // replace the earlier ones. With 4 KB, 0xE000 falls on 0xF000 and reads back 0x11 where 0x88 was
  // written.
  for (int32_t i = 0; i < 4; ++i) access.writeXdataByte(kProbe[i], kMark[i]);
  Link_Flush(1);
  // The marks read back, 0xF400's (2 KB) first; a failed read ends the
  // reading and the marks not read count as lost.
  TargetBytes back[3] = {};
  bool held[3] = {false, false, false};
  // True while at least one target still shows mark k, which is when reading the next mark can
  // still change a size.
  const auto holds = [&](int32_t k) {
    if (!held[k]) return false;
    for (int32_t t = 0; t < Target_Count(access); ++t) {
      if (back[k][static_cast<size_t>(t)] == kMark[2 - k]) return true;
    }
    return false;
  };
  if (access.ramProbeEachTarget) {
    // Reads from the largest size down. Since the doubling below starts at held[0], a failed read
    // at any step leaves all targets at 1024 bytes.
    for (int32_t k = 2; k >= 0; --k) {
      held[k] = access.readXdataByte(kProbe[2 - k], back[k]) == 1;
      if (!held[k]) break;
    }
  } else {
    for (int32_t k = 0; k < 3 && (k == 0 || holds(k - 1)); ++k) {
      held[k] = access.readXdataByte(kProbe[2 - k], back[k]) == 1;
    }
  }
  for (int32_t t = 0; t < Target_Count(access); ++t) {
    int32_t size = 1024;
    // Doubles for each mark in turn and stops at the first one lost: none held gives 1 KB, 0xF400
    // alone 2 KB, 0xF800 as well 4 KB, and all three 8 KB.
    for (int32_t k = 0; k < 3 && held[k] && back[k][static_cast<size_t>(t)] == kMark[2 - k]; ++k)
      size *= 2;
    ram[t] = size;
  }
  for (int32_t i = 3; i >= 0; --i) {
    // Only a byte that was read successfully has a value to put back.
    if (!savedOk[i]) continue;
    if (access.ramProbeEachTarget) {
      access.writeXdataEach(kProbe[i], 0, saved[i].data(), 1);
    } else {
      access.writeXdataByte(kProbe[i], saved[i][0]);
    }
  }
  // The single-byte writes are only queued, so they need this flush to reach the target.
  if (!access.ramProbeEachTarget) Link_Flush(1);
}

// Brings the engine from no known chip to a matched device with page table and flash timing. It
// returns the access's own error when nothing is detected; the later steps do not change the
// result.
int32_t Tgt_Dbg_Connect(const TargetAccess& access) {
  Tgt_Refresh_Reset();
  // Sums cached so far may belong to another chip, so they go before detection starts.
  Tgt_Clear_Sum_Cache();
  uint16_t ids[kMaxTargets];
  if (Tgt_Dbg_Detect(access, ids) == 0) return access.failedConnect();
  const uint8_t detected = access.active();
  // Becomes the lowest active target, whose id and sizes stand for all. The search stops at the
  // last index, so it stays within the arrays even when the mask is empty.
  int32_t first = 0;
  while (first < Target_Count(access) - 1 && (detected & (1 << first)) == 0) ++first;
  const int32_t id = ids[first];
  g_targetInitialised = 1;
  int32_t ram[kMaxTargets];
  int32_t flash[kMaxTargets];
  Tgt_Dbg_Detect_Sizes(access, id, ram, flash);
  // A target whose sizes differ from the first one's is another chip.
  uint8_t dropped = 0;
  for (int32_t t = 0; t < Target_Count(access); ++t) {
    // Sizes are compared only for detected targets; the first one always matches itself and so is
    // never dropped.
    if ((detected & (1 << t)) != 0 && (ram[t] != ram[first] || flash[t] != flash[first]))
      dropped |= static_cast<uint8_t>(1 << t);
  }
  if (dropped != 0) access.narrow(static_cast<uint8_t>(detected & ~dropped));
  access.keepConnected(ids, detected, dropped);
  // The device is matched before the page table is built, so that the table and its flags are made
  // for the chip just found. The timing comes last and leaves the clock-counting routine in RAM,
  // so a write routine has to be loaded before flash is written.
  Devtable_Match_Chip(id, ram[first], flash[first]);
  Code_Build_Page_Table();
  Code_Update_Page_Flags();
  Tgt_Dbg_Set_Flash_Timing(access);
  return kResultOk;
}

int32_t Tgt_Dbg_Connect() {
  return Tgt_Dbg_Connect(kLinkAccess);
}
