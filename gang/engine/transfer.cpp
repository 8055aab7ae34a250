/*
 * Moves bytes between the host and several targets on one gang adapter at once, and gathers these
 * transfers, with the hooks that record per-target results, into kGangAccess for the engine's code
 * to call through. Data common to the targets goes out as plain bytes, while differing data is
 * turned into clock bytes by Tgt_Gang_Spread_Byte; answers come back through Tgt_Gang_Split_Bytes.
 * Both directions depend on g_targetLineBits, which must be set before a transfer. Long transfers
 * are cut into pieces sized by the edition. A read clears the adapter's result buffer, queues its
 * command, then receives and splits the answer.
 */
#include "gang/engine/transfer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/target/dispatch.h"
#include "engine/target/family_ops.h"
#include "engine/target/loops.h"
#include "engine/target/power.h"
#include "engine/util/errors.h"
#include "gang/engine/boot_channel_gang.h"
#include "gang/engine/debug_gang.h"
#include "protocol/ccdebug.h"
#include "protocol/gang_opcodes.h"

namespace dbg = protocol::ccdebug;

namespace {

// With g_newGeneration set, bit 15 is dropped, so 0xF080 goes out as 0x7080; otherwise the address
// passes unchanged. Callers check the range on the full address first and convert it afterwards.
int32_t XdataAddress(int32_t addr) {
  return g_newGeneration != 0 ? addr & 0x7FFF : addr;
}

// Appends a per-target command: its head, then eight clock bytes for each
// of `count` records from `first`.
void AddSpread(const uint8_t* head, int32_t headLength, const uint8_t* records, int32_t first,
               int32_t count) {
  LinkCommand command(head[0]);
  for (int32_t i = 1; i < headLength; ++i) command.U8(head[i]);
  for (int32_t i = 0; i < count; ++i) {
    GangByteRecord record;
    // One copy takes the whole record, which requires the bytes of all targets for one element to
    // lie side by side from target 0 on.
    std::memcpy(record.data(), records + Gang_Index(first + i, 0), kGangTargets);
    uint8_t clocks[8];
    // The active mask is applied here, while the command is being built, so a later change of mask
    // does not alter clock bytes already queued.
    Tgt_Gang_Spread_Byte(record, clocks);
    command.Bytes(clocks, 8);
  }
  command.Add();
}

// Reads `n` answer bytes of every target (n * 8 reply bytes) after the
// queued read command and splits them into out from element `at`; false
// when the answer did not come whole.
bool ReadSplit(int32_t n, uint8_t* out, int32_t at) {
  std::vector<uint8_t> raw(static_cast<size_t>(n) * 8);
  // A short answer leaves this piece of `out` untouched, but pieces stored by earlier calls stay
  // there. Callers must therefore take a 0 result as a partly filled buffer.
  if (Link_Read_Bytes(0, n * 8, raw.data()) != 1) return false;
  for (int32_t i = 0; i < n; ++i) {
    // Reply bytes 8 * i to 8 * i + 7 belong to element i. With `at` 64 and i 1, raw bytes 8 to 15
    // become record 65.
    const GangByteRecord r = Tgt_Gang_Split_Bytes(raw.data() + 8 * i);
    std::memcpy(out + Gang_Index(at + i, 0), r.data(), kGangTargets);
  }
  return true;
}

int32_t ReadPiece() {
  // The lower limit keeps the callers' loops advancing. The upper one bounds a piece to 120 * 8 =
  // 960 reply bytes and lets the count fit the command's single byte.
  return std::clamp(Engine_Edition().readPiece, 1, 120);
}

// Sends what is queued and splits reply bytes 1..8; false without them.
bool ReceiveRecord(GangByteRecord& out) {
  uint8_t reply[protocol::kPacketSize];
  // Nine bytes are byte 0, which is skipped, and the eight that make up one record. On a shorter
  // reply `out` is not written.
  if (Link_Send_Receive(protocol::kPacketSize, reply) < 9) return false;
  out = Tgt_Gang_Split_Bytes(reply + 1);
  return true;
}

}  // namespace

int32_t Adapter_Set_Target_Mask(uint8_t lines) {
  // The mask is stored before the command goes out and stays stored whatever the flush returns, so
  // per-target data spread from here on uses the new lines.
  g_targetLineBits.activeMask = lines;
  Link_Add_Command({protocol::GANG_TARGET_MASK, lines});
  return Link_Flush(1);
}

void Tgt_Gang_Spread_Byte(const GangByteRecord& record, uint8_t clocks[8]) {
  // The shifting below consumes the bytes, so it works on a copy and leaves the caller's record
  // intact.
  GangByteRecord work = record;
  const uint8_t active = g_targetLineBits.activeMask;
  for (int j = 0; j < 8; ++j) {
    uint8_t clock = 0;
    for (int t = 0; t < kGangTargets; ++t) {
      // Bit 7 is tested and the byte then moved up, so a target holding 0xA5 raises its line in
      // clocks 0, 2, 5 and 7. The mask keeps an inactive target's line at 0 whatever its data.
      if (work[t] & 0x80) clock |= active & g_targetLineBits.lineBit[t];
      work[t] = static_cast<uint8_t>(work[t] << 1);
    }
    clocks[j] = clock;
  }
}

GangByteRecord Tgt_Gang_Split_Bytes(const uint8_t reply[8]) {
  GangByteRecord out{};
  for (int k = 0; k < 8; ++k) {
    for (int t = 0; t < kGangTargets; ++t) {
      // Each step pushes the earlier bits up by one, so the bit from reply[0] ends as bit 7 and
      // the one from reply[7] as bit 0. A line that is high in just those two gives 0x81.
      out[t] = static_cast<uint8_t>(out[t] << 1 |
                                    ((reply[k] & g_targetLineBits.lineBit[t]) != 0 ? 1 : 0));
    }
  }
  return out;
}

void Tgt_Gang_Split_Reply(int32_t offset, GangByteRecord& out) {
  // An offset outside the buffer is moved to the nearest place where eight bytes still fit, not
  // refused.
  offset = std::clamp(offset, 0, static_cast<int32_t>(protocol::kReplyMax) - 8);
  out = Tgt_Gang_Split_Bytes(g_link.replyBuffer + offset);
}

int32_t Tgt_Dbg_Write_Data_Gang(int32_t addr, const uint8_t* data, int32_t len) {
  // The range must stay within one 256-byte space, because the command carries a single address
  // byte: 16 bytes at 0xF0 fit, 17 are refused. Address bits above the low eight are ignored.
  if (len < 1 || (addr & 0xFF) + len > 256) return 0;
  const int32_t piece = Engine_Edition().dataPiece;
  for (int32_t done = 0; done < len;) {
    const int32_t n = std::min(piece, len - done);
    // Earlier pieces are flushed before the next is queued, but the last one stays in the packet,
    // so the caller can add commands behind it or must flush it.
    if (done > 0) Link_Flush(0);
    const uint8_t head[3] = {protocol::ADP_DATA_WRITE, static_cast<uint8_t>(addr + done),
                             static_cast<uint8_t>(n)};
    Link_Add_Command(head, 3, data + done, n);
    done += n;
  }
  // The minimum of 1 keeps a full packet from looking like the 0 that means a refused write.
  return std::max(Tgt_Dbg_Packet_Room(), 1);
}

int32_t Tgt_Dbg_Write_Xdata_Gang(int32_t addr, const uint8_t* data, int32_t len) {
  if (!dbg::XdataRangeFits(addr, len)) return 0;
  // The address is set once for the whole range. The write commands carry just a count, so each
  // piece continues where the one before ended, and nothing that moves DPTR may be queued between
  // them.
  Tgt_Dbg_Mov_Dptr(XdataAddress(addr));
  const int32_t piece = Engine_Edition().dataPiece;
  for (int32_t done = 0; done < len;) {
    const int32_t n = std::min(piece, len - done);
    if (done > 0) Link_Flush(0);
    const uint8_t head[2] = {protocol::ADP_XDATA_WRITE, static_cast<uint8_t>(n)};
    Link_Add_Command(head, 2, data + done, n);
    done += n;
  }
  Link_Flush(1);
  return 1;
}

int32_t Tgt_Dbg_Write_Xdata_Byte_Gang(int32_t addr, uint8_t value) {
  if (!dbg::XdataRangeFits(addr, 1)) return 0;
  // DPTR and the accumulator must both be loaded before the MOVX, which stores A at the address in
  // DPTR. There is no Link_Flush call here, unlike in the range write.
  Tgt_Dbg_Mov_Dptr(XdataAddress(addr));
  Tgt_Dbg_Instr2(0, dbg::op::kMovA, value);
  Tgt_Dbg_Instr1(0, dbg::op::kMovxWrite);
  return 1;
}

int32_t Tgt_Gang_Write_Data_Per_Target(int32_t addr, int32_t first, const uint8_t* records,
                                       int32_t count) {
  // `count` is in records, so it equals the bytes written to each target. Ten records take ten
  // addresses but 80 clock bytes on the link.
  if (count < 1 || (addr & 0xFF) + count > 256) return 0;
  const int32_t piece = Engine_Edition().perTargetPiece;
  for (int32_t done = 0; done < count;) {
    const int32_t n = std::min(piece, count - done);
    if (done > 0) Link_Flush(0);
    const uint8_t head[3] = {protocol::GANG_DATA_WRITE_PER_TARGET,
                             static_cast<uint8_t>(addr + done), static_cast<uint8_t>(n)};
    // `first` moves through the source buffer alone; the target address starts at `addr` whatever
    // record is taken first.
    AddSpread(head, 3, records, first + done, n);
    done += n;
  }
  return std::max(Tgt_Dbg_Packet_Room(), 1);
}

int32_t Tgt_Gang_Write_Data_Per_Target_Flush(int32_t addr, int32_t first, const uint8_t* records,
                                             int32_t count) {
  // A refused write returns before the flush, so commands queued earlier stay queued.
  if (Tgt_Gang_Write_Data_Per_Target(addr, first, records, count) == 0) return 0;
  Link_Flush(1);
  return 1;
}

int32_t Tgt_Gang_Write_Xdata_Per_Target(int32_t addr, int32_t first, const uint8_t* records,
                                        int32_t count) {
  if (count < 1 || !dbg::XdataRangeFits(addr, count)) return 0;
  // As in the common-data write, DPTR is set once and the pieces rely on following one another
  // without another address.
  Tgt_Dbg_Mov_Dptr(XdataAddress(addr));
  const int32_t piece = Engine_Edition().perTargetPiece;
  for (int32_t done = 0; done < count;) {
    const int32_t n = std::min(piece, count - done);
    if (done > 0) Link_Flush(0);
    const uint8_t head[2] = {protocol::GANG_XDATA_WRITE_PER_TARGET, static_cast<uint8_t>(n)};
    AddSpread(head, 2, records, first + done, n);
    done += n;
  }
  Link_Flush(1);
  return 1;
}

int32_t Tgt_Gang_Write_Xdata_Byte_Per_Target(int32_t addr, const GangByteRecord& record) {
  // A single record already has the interleaved layout of a one-element buffer, so its storage can
  // be passed on directly.
  return Tgt_Gang_Write_Xdata_Per_Target(addr, 0, record.data(), 1);
}

// Every read clears the adapter's result buffer first, so that answers kept
// by earlier commands never shift its data.
int32_t Tgt_Dbg_Read_Data_Gang(int32_t addr, uint8_t* out, int32_t count) {
  if (count <= 0 || (addr & 0xFF) + count > 256) return 0;
  // Internal RAM reads are capped at 64 bytes even if the edition allows more: with a readPiece of
  // 120, a read of 100 bytes goes as 64 and then 36.
  const int32_t piece = std::min(ReadPiece(), 64);
  for (int32_t done = 0; done < count;) {
    const int32_t n = std::min(piece, count - done);
    // The address travels with every piece here, so no pointer has to survive from one piece to
    // the next.
    Link_Add_Command({protocol::ADP_RESULT_CLEAR, protocol::ADP_DATA_READ,
                      static_cast<uint8_t>(addr + done), static_cast<uint8_t>(n)});
    if (!ReadSplit(n, out, done)) return 0;
    done += n;
  }
  return 1;
}

int32_t Tgt_Dbg_Read_Xdata_Gang(int32_t addr, uint8_t* out, int32_t count) {
  if (count <= 0 || !dbg::XdataRangeFits(addr, count)) return 0;
  // The read commands below have no address of their own and continue from DPTR, so this must come
  // before the first piece and is not repeated.
  Tgt_Dbg_Mov_Dptr(XdataAddress(addr));
  const int32_t piece = ReadPiece();
  for (int32_t done = 0; done < count;) {
    const int32_t n = std::min(piece, count - done);
    Link_Add_Command(
        {protocol::ADP_RESULT_CLEAR, protocol::GANG_XDATA_READ, static_cast<uint8_t>(n)});
    if (!ReadSplit(n, out, done)) return 0;
    done += n;
  }
  return 1;
}

int32_t Tgt_Dbg_Read_Block_Gang(int32_t addr, int32_t first, uint8_t* out, int32_t count) {
  // This checks the image's limits but not the end of the bank. The caller must keep the range
  // inside one 32 KB bank, since bank and DPTR are set once for all pieces; Tgt_Dbg_Read_Code_Gang
  // does that splitting.
  if (addr < 0 || count <= 0 || addr + count > kImageSize) return 0;
  Tgt_Dbg_Select_Bank(0, Cpu_Bank(addr));
  Tgt_Dbg_Mov_Dptr(Cpu_Address(addr));
  const int32_t piece = ReadPiece();
  for (int32_t done = 0; done < count;) {
    const int32_t n = std::min(piece, count - done);
    Link_Add_Command(
        {protocol::ADP_RESULT_CLEAR, protocol::GANG_CODE_READ, static_cast<uint8_t>(n)});
    // The place in `out` comes from `first`, independent of `addr`, so consecutive blocks can be
    // joined in one buffer.
    if (!ReadSplit(n, out, first + done)) return 0;
    done += n;
  }
  return 1;
}

int32_t Tgt_Dbg_Read_Code_Gang(int32_t addr, uint8_t* out, int32_t count) {
  if (addr < 0 || count <= 0 || addr + count > kImageSize) return 0;
  for (int32_t done = 0; done < count;) {
    const int32_t a = addr + done;
    // A block ends at the next 32 KB boundary at the latest. Reading 0x20 bytes from 0x7FF0 gives
    // 0x10 bytes up to 0x7FFF and then 0x10 from 0x8000, the second with its own bank selection.
    const int32_t n = std::min(count - done, 0x8000 - (a & 0x7FFF));
    if (Tgt_Dbg_Read_Block_Gang(a, done, out, n) != 1) return 0;
    done += n;
  }
  return 1;
}

int32_t Tgt_Dbg_Read_Code_Byte_Gang(int32_t addr, GangByteRecord& out) {
  if (addr < 0 || addr >= kImageSize) return 0;
  Tgt_Dbg_Select_Bank(0, Cpu_Bank(addr));
  Tgt_Dbg_Mov_Dptr(Cpu_Address(addr));
  // MOVC reads from A + DPTR, so A has to be 0 for the byte at DPTR itself to be fetched.
  Tgt_Dbg_Instr1(0, dbg::op::kClrA);
  // Clearing comes after the set-up instructions and directly before the reading one, so the first
  // record in the reply is that of the MOVC.
  Tgt_Dbg_Result_Clear();
  Tgt_Dbg_Instr1(1, dbg::op::kMovcA);
  return ReceiveRecord(out) ? 1 : 0;
}

int32_t Tgt_Dbg_Read_Xdata_Byte_Gang(int32_t addr, GangByteRecord& out) {
  if (!dbg::XdataRangeFits(addr, 1)) return 0;
  // MOVX takes its address from DPTR alone, so A needs no clearing here as it does for a code
  // byte.
  Tgt_Dbg_Mov_Dptr(XdataAddress(addr));
  Tgt_Dbg_Result_Clear();
  Tgt_Dbg_Instr1(1, dbg::op::kMovxRead);
  return ReceiveRecord(out) ? 1 : 0;
}

int32_t Tgt_Dbg_Read_Status_Gang(GangByteRecord& out) {
  Tgt_Dbg_Instr1(0, dbg::op::kNop);
  Tgt_Dbg_Result_Clear();
  Tgt_Dbg_Command(1, dbg::CommandByte(dbg::kReadStatus));
  if (!ReceiveRecord(out)) {
    // Unlike the byte reads, which leave `out` as it was, a missing reply zeroes the record, so
    // stale status bits cannot be taken for new ones.
    out.fill(0);
    return 0;
  }
  for (int t = 0; t < kGangTargets; ++t) {
    // Splitting does not apply the active mask, so whatever an inactive line carried has to be
    // removed here.
    if (!Target_Line_Active(t)) out[t] = 0;
  }
  return 1;
}

void Adapter_Wait_Line_Gang(int32_t spec, int32_t us) {
  // Negative times count as 0, and the added 1 keeps the count from being 0. With a divisor of 10,
  // 1000 us gives 101; large values stop at 0xFFFF because the command has two count bytes, high
  // byte first.
  const int32_t count = std::min(std::max(us, 0) / Engine_Edition().lineWaitDivisor + 1, 0xFFFF);
  // The mask 0x87 keeps the level in bit 7 and the line number in bits 0 to 2. The command is
  // queued here, not flushed.
  Link_Add_Command({protocol::GANG_WAIT_LINE, static_cast<uint8_t>(spec & 0x87),
                    static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)});
}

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

// c2 af 75 92 00           CLR EA, MOV DPS,#0
// 90 f0 80 e0 44 41 f5 c7  MEMCTR = bank byte | 0x41 (parameters at 0xF080)
// a3 e0 f5 85 a3 e0 f5 84  DPH1/DPL1 = code address
// a3 e0 fe a3 e0 ff        R6 = words per block, R7 = blocks
// 78 20                    R0 = 0x20, the first sum
// 75 92 01 e4 f9 fa fb     DPS = 1, sum R1:R2:R3 = 0
// 75 92 01 ee fc           R4 = words
// e4 93 29 f9 e4 3a fa e4 3b fb a3   add the low byte with carry through
// e4 93 2a fa e4 3b fb a3            add the high byte
// dc eb                    DJNZ R4, next word
// e9 f6 08 ea f6 08 eb f6 08         store the 24-bit sum, low byte first
// df d7 a5 00              DJNZ R7, next block; halt
const uint8_t kGangBlockSumRoutineOlder[75] = {
    0xc2, 0xaf, 0x75, 0x92, 0x00, 0x90, 0xf0, 0x80, 0xe0, 0x44, 0x41, 0xf5, 0xc7, 0xa3, 0xe0,
    0xf5, 0x85, 0xa3, 0xe0, 0xf5, 0x84, 0xa3, 0xe0, 0xfe, 0xa3, 0xe0, 0xff, 0x78, 0x20, 0x75,
    0x92, 0x01, 0xe4, 0xf9, 0xfa, 0xfb, 0x75, 0x92, 0x01, 0xee, 0xfc, 0xe4, 0x93, 0x29, 0xf9,
    0xe4, 0x3a, 0xfa, 0xe4, 0x3b, 0xfb, 0xa3, 0xe4, 0x93, 0x2a, 0xfa, 0xe4, 0x3b, 0xfb, 0xa3,
    0xdc, 0xeb, 0xe9, 0xf6, 0x08, 0xea, 0xf6, 0x08, 0xeb, 0xf6, 0x08, 0xdf, 0xd7, 0xa5, 0x00};

namespace {

// Runs one instruction of one to three bytes and returns what each target answered. Any other
// length is refused before something is queued, and `out` is written only when the reply is
// complete.
int32_t InstrAnswer(const uint8_t* instr, int32_t length, TargetBytes& out) {
  if (length < 1 || length > 3) return 0;
  Tgt_Dbg_Result_Clear();
  Tgt_Dbg_Instr(1, instr, length);
  return ReceiveRecord(out) ? 1 : 0;
}

// The active mask is numbered by adapter line, while the bit sets used by the hooks here are
// numbered by target; this converts the former into the latter. Mixing the two would select the
// wrong targets.
uint8_t Active() {
  return Gang_Targets_Of_Lines(g_targetLineBits.activeMask);
}

void KeepClocks(const TargetClocks& clocks) {
  for (int t = 0; t < kGangTargets; ++t) {
    g_gangDebug.clockKhz[t] = clocks.khz[t];
    // KeepWritten reads this flag later: a target whose clock was not measured is not recorded as
    // programmed.
    g_gangRun.clockValid[t] = clocks.measured[t];
  }
  g_gangDebug.clockMin = clocks.rawMin;
  g_gangDebug.clockMax = clocks.rawMax;
}

void LoadNewerWriteRoutine() {
  Tgt_Dbg_Write_Xdata_Gang(g_ramLoadAddr, kGangWriteRoutineNewer, sizeof kGangWriteRoutineNewer);
}

// The gang's entry pins lack lines A and E, unless the edition brings its
// own set-up.
void EntrySetUp() {
  const EngineEdition& e = Engine_Edition();
  // An edition without pins of its own gets the standard sequence. In both cases the pins are
  // queued before the port is attached, and the optional extra commands come after it.
  if (e.gangEntryPins.empty()) {
    Link_Add_Command({Reset_Line_Opcode(1), protocol::ADP_IO_C_LOW, protocol::ADP_DEBUG_CLOCK_LOW,
                      protocol::ADP_IO_D_LOW, protocol::ADP_IO_B_HIGH});
    Tgt_Dbg_Port_Attach();
  } else {
    Link_Add_Command(e.gangEntryPins.data(), static_cast<int>(e.gangEntryPins.size()));
    Tgt_Dbg_Port_Attach();
    if (!e.gangEntryAfterAttach.empty()) {
      Link_Add_Command(e.gangEntryAfterAttach.data(),
                       static_cast<int>(e.gangEntryAfterAttach.size()));
    }
  }
  // The queued pin commands are flushed before the supply hook runs, so the hook must not be moved
  // ahead of this line.
  Link_Flush(1);
  if (e.gangEntrySupplyOn != nullptr) e.gangEntrySupplyOn();
}

int32_t ReceiveAnswers(TargetBytes* out, int32_t count) {
  uint8_t reply[protocol::kPacketSize];
  // The answers must fit one packet behind its byte 0: three of them need 25 bytes. The check also
  // protects the local buffer from being read past its end.
  if (count < 0 || 1 + 8 * count > static_cast<int32_t>(protocol::kPacketSize)) return 0;
  if (Link_Send_Receive(protocol::kPacketSize, reply) < 1 + 8 * count) return 0;
  // Records are taken in the order in which they stand in the reply, so out[i] belongs to the i-th
  // queued command that answers.
  for (int32_t i = 0; i < count; ++i) out[i] = Tgt_Gang_Split_Bytes(reply + 1 + 8 * i);
  return 1;
}

void KeepEntry(const EntryAnswers& answers) {
  g_gangDebug.status = answers.status;
  for (int t = 0; t < kGangTargets; ++t) {
    g_gangDebug.chipId[t] = answers.chipId[t];
    g_gangDebug.version[t] = answers.revision[t];
  }
}

void KeepEntryStates(const TargetBytes& states) {
  for (int t = 0; t < kGangTargets; ++t) g_gangState.connect[t] = states[t];
}

// Takes target bits and converts them to line bits, the reverse of Active. The new mask also takes
// effect in the host's copy, so later per-target writes and status reads leave out the others.
void Narrow(uint8_t targets) {
  Adapter_Set_Target_Mask(Gang_Lines_Of_Targets(targets));
}

int32_t FailedConnect() {
  return kErrTargetInit;
}

bool ChipEraseLocked() {
  return false;
}

// Withdraws the erase mark from active targets that did not finish. It sets no mark, and inactive
// targets keep what they had.
void KeepErased(const TargetBytes& finished) {
  for (int t = 0; t < kGangTargets; ++t) {
    if (Target_Line_Active(t) && !finished[t]) g_gangState.erase[t] = 0;
  }
}

// The block lands at RAM 0x20, where the newer write routine looks for address high, address low,
// word count and then the data, so for that routine it must begin with those three bytes. With
// `perTarget`, `size` counts interleaved records instead of plain bytes.
void WriteBlockData(const uint8_t* block, int32_t size, bool perTarget) {
  if (perTarget) {
    Tgt_Gang_Write_Data_Per_Target_Flush(0x20, 0, block, size);
    return;
  }
  Tgt_Dbg_Write_Data_Gang(0x20, block, size);
  Link_Flush(0);
}

void WriteStatusLead(bool) {}

// The adapter runs what follows the line wait only after it: while a
// range write says more chunks follow, blocks collect into the frame.
int32_t WriteBlockSend(int32_t, bool, bool chunksFollow) {
  Link_Flush(chunksFollow ? kFlushCollect : kFlushNow);
  return kResultOk;
}

// Asks the targets nothing, so its kResultOk is no proof that a block was programmed.
int32_t WriteStatusCheck() {
  return kResultOk;
}

int32_t WriteChunkSize() {
  const EngineEdition& e = Engine_Edition();
  return g_targetFamily == kFamilyBoot ? e.writeChunkBoot : e.writeChunkDebug;
}

// Hands the write to the current family's routine with the gang's table. A family that has no
// writeBlock gives 0.
int32_t WriteFlash(int32_t addr, const uint8_t* data, int32_t len) {
  return g_familyOps.writeBlock != nullptr ? g_familyOps.writeBlock(addr, data, len, kGangAccess)
                                           : 0;
}

// A range's chunk: the gang programs no slave.
int32_t WriteRangeChunk(int32_t addr, const uint8_t* main, const uint8_t*, int32_t len) {
  return WriteFlash(addr, main, len);
}

int32_t WriteFollows(int32_t more) {
  // The engine's step runs first, so that anything it queues is included in the closing flush
  // below.
  const int32_t result = Tgt_Dbg_Write_Follows(more, kGangAccess);
  // What collected in the frame goes out at the range's end.
  if (more < 0 && (g_link.framePackets > 0 || g_link.packetLength > 1)) Link_Flush(kFlushNow);
  return result;
}

// Rewrites the mark of each target, not just the active ones: a failed result turns all to 0, and
// a good one gives 1 where the clock was measured.
void KeepWritten(int32_t result) {
  for (int t = 0; t < kGangTargets; ++t)
    g_gangState.program[t] = result == kResultOk && g_gangRun.clockValid[t] ? 1 : 0;
}

int32_t RangeSums(int32_t addr, int32_t len, uint32_t* sums) {
  return Tgt_Dbg_Range_Sum(0, addr, len, sums, kGangAccess);
}

// A walk starts with a negative page, which sets the overall state to 1 and the page table to 0.
// Later calls record 1 or 2 per page.
void KeepPageBlank(int32_t page, const TargetBytes& blank) {
  if (page < 0) {
    for (int t = 0; t < kGangTargets; ++t) g_gangState.blank[t] = 1;
    std::memset(g_gangPageBlank, 0, sizeof g_gangPageBlank);
    return;
  }
  for (int t = 0; t < kGangTargets; ++t) {
    g_gangPageBlank[page][t] = 1;
    // One page that is not blank turns the overall state to 2, and later blank pages do not turn
    // it back. Inactive targets keep the 1 written above.
    if (Target_Line_Active(t) && !blank[t]) {
      g_gangPageBlank[page][t] = 2;
      g_gangState.blank[t] = 2;
    }
  }
}

int32_t KnownPageBlank(int32_t, TargetBytes&) {
  return 0;
}

// Works on bit 0 of the overall state and leaves the rest alone. A state of 2 becomes 3 at the
// start of a walk and returns to 2 when the target appears in `used`; a state of 0 goes to 1 and
// back to 0. The page table is not cleared at the start, unlike in KeepPageBlank.
void KeepUsedPage(int32_t page, const TargetBytes& blank, uint8_t used) {
  if (page < 0) {
    for (int t = 0; t < kGangTargets; ++t) g_gangState.blank[t] |= 1;
    return;
  }
  for (int t = 0; t < kGangTargets; ++t) {
    g_gangPageBlank[page][t] = blank[t] == 1 ? 1 : 2;
    if (used & (1u << t)) g_gangState.blank[t] &= static_cast<uint8_t>(~1);
  }
}

// The boot-command family erases no single pages.
bool ErasesPages() {
  return g_targetFamily != kFamilyBoot;
}

int32_t ErasePage(int32_t addr) {
  return Tgt_Dbg_Erase_Page(addr, kGangAccess);
}

// Each target's verify row keeps its result only when its sum equals the
// verify mask's.
int32_t KeepVerified(const uint32_t sums[kMaxTargets], uint8_t passed) {
  Code_Word_Sum_Verify_Mask();
  for (int t = 0; t < kGangTargets; ++t) {
    // Sums are kept for all targets, but the verify state below changes for active ones alone.
    g_gangTargetSums[t] = sums[t];
    if (!Target_Line_Active(t)) continue;
    const bool good = (passed & (1u << t)) != 0 && sums[t] == g_code.expectedSum;
    // A good sum preserves bit 0 and cannot set it: an earlier 3 becomes 1, while an earlier 0
    // stays 0 even if the sum matches.
    g_gangState.verify[t] = good ? (g_gangState.verify[t] & 1) : 0;
  }
  return kResultOk;
}

int32_t QuickFillKbyte(int32_t addr, int32_t len) {
  return Tgt_Dbg_Quick_Fill_Kbyte(addr, len, kGangAccess);
}

void KeepVerifyFailed(uint8_t targets) {
  for (int t = 0; t < kGangTargets; ++t) {
    if (targets & (1u << t)) g_gangState.verify[t] = 0;
  }
}

// ERASE FLASH may always erase a locked target; AUTO PROGRAM where the
// setup says so.
int32_t UnblockPermission() {
  switch (g_gangRun.runningProcedure) {
    case kRunningEraseAll:
      return 2;
    case kRunningAutoProgram:
      return 1;
    default:
      return 0;
  }
}

uint8_t LockedTargets() {
  uint8_t locked = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    // The value 2 in the connect state is what counts as locked, so the entry states must be
    // stored before this is asked.
    if (Target_Line_Active(t) && g_gangState.connect[t] == 2) locked |= 1u << t;
  }
  return locked;
}

void KeepLockVerified(uint8_t verified, uint8_t judged) {
  for (int t = 0; t < kGangTargets; ++t) {
    // A target outside `judged` keeps its earlier lock state, and its bit in `verified` is
    // ignored.
    if (judged & (1u << t)) g_gangState.lock[t] = (verified & (1u << t)) ? 1 : 0;
  }
}

void KeepIeee(const uint64_t values[kMaxTargets]) {
  std::copy(values, values + kGangTargets, g_gangDebug.ieeeRead);
}

void KeepRetainLost(uint8_t targets) {
  for (int t = 0; t < kGangTargets; ++t) {
    if (targets & (1u << t)) g_gangState.retain[t] = 0;
  }
}

}  // namespace

// Holds one byte per target for up to kGangRetainMax elements; the engine reaches it as
// retainBuffer in the table below.
uint8_t g_gangRetain[kGangRetainMax * kGangTargets];

// The initializers must keep the order in which TargetAccess declares its fields, so a new entry
// belongs at its declared place. The extern declaration in the header gives this const object
// external linkage; without it the name would be private to this translation unit.
const TargetAccess kGangAccess = {
    .name = "gang adapter",
    .targets = kGangTargets,
    .families = 1u << kFamilyDebug | 1u << kFamilyBoot,
    .bootChannel = &kGangBootChannel,
    .programsPairs = false,
    .connectChipMatch = 1,
    .connectResetsMemoryMap = true,
    .connectForgetsIdentity = false,
    .verifyTries = 2,
    .writeData = Tgt_Dbg_Write_Data_Gang,
    .writeXdata = Tgt_Dbg_Write_Xdata_Gang,
    .writeXdataByte = Tgt_Dbg_Write_Xdata_Byte_Gang,
    .writeDataEach = Tgt_Gang_Write_Data_Per_Target,
    .writeXdataEach = Tgt_Gang_Write_Xdata_Per_Target,
    .readData = Tgt_Dbg_Read_Data_Gang,
    .readXdata = Tgt_Dbg_Read_Xdata_Gang,
    .readCode = Tgt_Dbg_Read_Code_Gang,
    .readCodeByte = Tgt_Dbg_Read_Code_Byte_Gang,
    .readXdataByte = Tgt_Dbg_Read_Xdata_Byte_Gang,
    .readStatus = Tgt_Dbg_Read_Status_Gang,
    .instrAnswer = InstrAnswer,
    .waitLine = Adapter_Wait_Line_Gang,
    .active = Active,
    .clockShortRunFirst = true,
    .keepClocks = KeepClocks,
    .loadNewerWriteRoutine = LoadNewerWriteRoutine,
    .ramProbeEachTarget = true,
    .entrySetUp = EntrySetUp,
    .receiveAnswers = ReceiveAnswers,
    .keepEntry = KeepEntry,
    .keepEntryStates = KeepEntryStates,
    .silentEntryIsFailedTry = false,
    .entryTriesAfterUnblock = 4,
    .narrow = Narrow,
    .takeChips = Tgt_Gang_Take_Chips,
    .ramCheckPattern = {0x81, 0x42, 0x24, 0x18, 0x99, 0x66},
    .ramCheckFlushes = true,
    .failedConnect = FailedConnect,
    .keepConnected = Tgt_Gang_Keep_Connected,
    .chipErasePollMs = 12,
    .chipEraseProgressAhead = 0,
    .chipEraseLocked = ChipEraseLocked,
    .readStatusOnly = nullptr,
    .keepErased = KeepErased,
    .writeBlockNewer = 64,
    .writeBlockOlder = 64,
    .writeChecksRange = true,
    .writeBlockData = WriteBlockData,
    .writeTimesPartWord = true,
    .writeEachWithoutDelay = true,
    .writeStatusLead = WriteStatusLead,
    .writeBlockSend = WriteBlockSend,
    .writeStatusCheck = WriteStatusCheck,
    .writeChunkSize = WriteChunkSize,
    .writeRangeChunk = WriteRangeChunk,
    .writeFollowsBlankChunks = true,
    .writeFollows = WriteFollows,
    .keepWritten = KeepWritten,
    .rangeSums = RangeSums,
    .blockSumRoutineOlder = kGangBlockSumRoutineOlder,
    .blockSumRoutineOlderSize = sizeof kGangBlockSumRoutineOlder,
    .blockSumsOneRun = true,
    .sumCacheWalks = true,
    .sumCacheFetchWithinBank = false,
    .keepVerified = KeepVerified,
    .blankSumAcrossBanksOnBlock = true,
    .keepPageBlank = KeepPageBlank,
    .blankCheckShowsItsEnd = true,
    .knownPageBlank = KnownPageBlank,
    .keepUsedPage = KeepUsedPage,
    .usedCheckStopsAtFirst = false,
    .erasesPages = ErasesPages,
    .pageModesEraseChip = true,
    .erasePage = ErasePage,
    .pageEraseOffset = 0,
    .pageWalksShowTheirEnd = true,
    .readBack = g_gangReadBack,
    .quickFillKbyte = QuickFillKbyte,
    .kbyteReadTries = 3,
    .readRangeWithinFlash = true,
    .readOutsideFlash = 0,
    .readNothingSelected = 0,
    .readFailed = kErrDataRead,
    .readBackPasses = 1,
    .verifyWholeWords = false,
    .verifySums = g_gangTargetSums,
    .keepVerifyFailed = KeepVerifyFailed,
    .writeFlash = WriteFlash,
    .writeFlashEach =
        [](int32_t addr, int32_t first, const uint8_t* records, int32_t count) {
          // The field's signature has no room for the access table, so the lambda adds it. It
          // needs no capture because kGangAccess has static storage, and can therefore serve as a
          // plain function pointer.
          return Tgt_Dbg_Write_Flash_Each(addr, first, records, count, kGangAccess);
        },
    .readInfoXdata = Tgt_Dbg_Read_Xdata_Gang,
    .unblockPermission = UnblockPermission,
    .lockedTargets = LockedTargets,
    .unblockRetriesUnlocked = false,
    .lockStatusAfterNop = true,
    .lockByteReadAllLocked = true,
    .lockWriteReloadsRoutine = false,
    .lockWriteEntryLast = false,
    .keepLockVerified = KeepLockVerified,
    .keepIeee = KeepIeee,
    .ieeePageFromTable = true,
    .ieeePageEraseOffset = 0,
    .ieeePageStopsOnFailedErase = false,
    .ieeeStepResults = true,
    .retainBuffer = g_gangRetain,
    .flashDataReadFailed = kErrDataRead,
    .retainEmpty = 0,
    .retainRestoreEachTarget = true,
    .keepRetainLost = KeepRetainLost,
};
