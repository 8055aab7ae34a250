/*
 * Drives the target chip through adapter commands queued on the shared link: it enters debug mode,
 * identifies the chip, and reads and writes its memory by zone. Queued commands wait until a flush
 * or Hil_Receive sends them. Hil_Identify applies the chip's memory map, and that map then decides
 * which XDATA addresses Hil_Read treats as registers. Hil_Read serves short reads from one
 * 128-byte slot per zone in g_hil and passes the rest to the uncached readers. The writers share
 * g_hil.routine and g_hil.flashWriting with the flash code.
 */
#include "debuglib/hil_debug.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "debuglib/hil_adapter.h"
#include "debuglib/hil_session.h"
#include "engine/ccdebug/debug.h"
#include "engine/link/link.h"
#include "engine/util/timing.h"
#include "protocol/ccdebug.h"
#include "protocol/opcodes.h"

namespace {

using namespace protocol;
namespace dbg = protocol::ccdebug;

// With its three head bytes, a full piece in Hil_Write_Idata takes 53 command bytes, under the 62
// a packet holds.
constexpr int kPieceWrite = 50;
constexpr int kPieceDirectRead = 128;  // the count is one byte

uint8_t Lo(int v) {
  return static_cast<uint8_t>(v);
}

// Both lo and hi belong to the range, and n must be at least 1. 16 bytes at 0x5FF0 end at 0x5FFF
// and miss a range that starts at 0x6000; 17 bytes hit it.
bool Overlaps(int a, int n, int lo, int hi) {
  return a <= hi && a + n - 1 >= lo;
}

// ---- uncached readers -------------------------------------------------------

int Fail(uint8_t* buffer, int n) {
  // The count turns unsigned here, so a negative one would become huge; the range checks therefore
  // pass max(n, 0).
  std::memset(buffer, 0, static_cast<size_t>(n));
  return 0;
}

int ReadDirectBytes(int addr, uint8_t* buffer, int n);

// Loads the byte into A with the 8051's MOV A,direct and takes A as the answer. Hil_Receive sends
// the queued opening, instruction and closing.
int ReadDirectByte(int addr, uint8_t* out) {
  Link_Add_Command({ADP_OPEN_SFR});
  Tgt_Dbg_Instr2(1, 0xE5, Lo(addr));
  Link_Add_Command({ADP_CLOSE_SFR});
  return Hil_Receive(1, out) ? 1 : Fail(out, 1);
}

// Not the engine's data read: each piece goes between the SFR opening and
// closing commands, and ACC is read on its own.
int ReadDirectBytes(int addr, uint8_t* buffer, int n) {
  if (addr < 0 || n <= 0 || addr + n > 256) return Fail(buffer, std::max(n, 0));
  if (n == 1) return ReadDirectByte(addr, buffer);
  for (int done = 0; done < n;) {
    const int piece = std::min(kPieceDirectRead, n - done);
    Link_Add_Command(
        {ADP_OPEN_SFR, ADP_RESULT_CLEAR, ADP_DATA_READ, Lo(addr + done), Lo(piece), ADP_CLOSE_SFR});
    // A failed second piece zeroes the first one as well, so the buffer is not left half filled.
    if (Link_Read_Bytes(0, piece, buffer + done) != 1) return Fail(buffer, n);
    done += piece;
  }
  // The bulk read passes ACC through A itself: ACC comes from a read of
  // its own.
  if (addr <= dbg::reg::kAcc && addr + n > dbg::reg::kAcc) {
    if (ReadDirectByte(dbg::reg::kAcc, buffer + (dbg::reg::kAcc - addr)) != 1)
      return Fail(buffer, n);
  }
  return 1;
}

int ReadIdata(int addr, uint8_t* buffer, int n) {
  if (addr < 0 || n <= 0 || addr + n > 256) return Fail(buffer, std::max(n, 0));
  // Below 128, direct and indirect addressing reach the same RAM. From 128 up a direct address
  // means an SFR, so a range that passes 127 stays on the indirect path as a whole.
  if (addr + n <= 128) return ReadDirectBytes(addr, buffer, n);
  const bool bracket = !g_hil.flashWriting;
  if (n == 1) {
    Link_Add_Command({ADP_OPEN_IDATA});
    Tgt_Dbg_Instr2(0, 0x78, Lo(addr));
    Tgt_Dbg_Instr1(1, 0xE6);
    Link_Add_Command({ADP_CLOSE_IDATA});
    return Hil_Receive(1, buffer) ? 1 : Fail(buffer, 1);
  }
  if (bracket) Link_Add_Command({ADP_OPEN_IDATA});
  Link_Add_Command({ADP_RESULT_CLEAR, ADP_IDATA_READ, Lo(addr), Lo(n)});
  if (bracket) Link_Add_Command({ADP_CLOSE_IDATA});
  return Link_Read_Bytes(0, n, buffer) == 1 ? 1 : Fail(buffer, n);
}

// XDATA and CODE reads are the engine's, between the opening and closing
// commands of memory access.
int ReadXdata(int addr, uint8_t* buffer, int n) {
  if (addr < 0 || n <= 0 || addr + n > 0x10000) return Fail(buffer, std::max(n, 0));
  Link_Add_Command({ADP_OPEN_MEMORY});
  if (n == 1) {
    Tgt_Dbg_Add_Xdata_Byte_Read(addr);
    // Closing is queued before the send, so Hil_Receive carries it along. The longer read below
    // receives its data first and needs a flush of its own after closing.
    Link_Add_Command({ADP_CLOSE_MEMORY});
    return Hil_Receive(1, buffer) ? 1 : Fail(buffer, 1);
  }
  Tgt_Dbg_Mov_Dptr(addr);
  const bool ok = Tgt_Dbg_Read_Xdata_At_Dptr(buffer, n) == 1;
  // Runs after a failed read too, so that memory access is closed on either outcome.
  Link_Add_Command({ADP_CLOSE_MEMORY});
  Link_Flush(kFlushNow);
  return ok ? 1 : Fail(buffer, n);
}

// CODE through the window 0x8000..0xFFFF for every bank but the first; a
// read that crosses a bank's end goes on in the next bank.
int ReadCode(int addr, uint8_t* buffer, int n) {
  if (addr < 0 || n <= 0 || addr + n > 0x40000) return Fail(buffer, std::max(n, 0));
  Link_Add_Command({ADP_OPEN_MEMORY});
  if (n == 1) {
    Tgt_Dbg_Add_Code_Byte_Read(addr);
    Link_Add_Command({ADP_CLOSE_MEMORY});
    return Hil_Receive(1, buffer) ? 1 : Fail(buffer, 1);
  }
  const bool ok = Tgt_Dbg_Read_Block(addr, buffer, n) == 1;
  Link_Add_Command({ADP_CLOSE_MEMORY});
  Link_Flush(kFlushNow);
  return ok ? 1 : Fail(buffer, n);
}

int ReadUncached(int zone, int addr, uint8_t* buffer, int n) {
  switch (zone) {
    case kZoneIdata:
      return ReadIdata(addr, buffer, n);
    case kZoneDirect:
      return ReadDirectBytes(addr, buffer, n);
    case kZoneXdata:
      return ReadXdata(addr, buffer, n);
    default:
      return ReadCode(addr, buffer, n);
  }
}

// Ranges that hold registers: read exactly as asked, never through a slot.
bool TouchesRegisters(int zone, int addr, int n) {
  // With 128-byte windows on 64-byte steps, only the direct window at 0 passes this test; the one
  // at 64 would run to 191, into the SFRs.
  if (zone == kZoneDirect) return addr + n > 0x80;
  if (zone == kZoneXdata) return Hil_Xdata_Touches_Registers(addr, n);
  return false;
}

}  // namespace

// The answer follows g_hil.map, so the same address can change sides with the chip: 0xDF00 is a
// register on an unbanked map and cacheable memory on a banked one.
bool Hil_Xdata_Touches_Registers(int addr, int n) {
  if (g_hil.map.banked) {
    return Overlaps(addr, n, 0x6000, 0x63FF) || Overlaps(addr, n, 0x7080, 0x70FF);
  }
  return Overlaps(addr, n, 0xDF00, 0xDFFF);
}

// Running code can change the memory the slots mirror, so they are dropped before the CPU starts.
void Hil_Run_To(int addr) {
  Hil_Clear_Cache();
  Tgt_Dbg_Run_From_Flagged(addr);
}

// The reply is one byte longer than the answers, which start at its byte 1. Without a reply `out`
// stays untouched, so callers zero it themselves.
bool Hil_Receive(int n, uint8_t* out) {
  if (Link_Send_Receive(1 + n, nullptr) <= 0) return false;
  for (int i = 0; i < n; ++i) out[i] = Link_Reply_Byte(1 + i);
  return true;
}

// Hil_Port_Setup hands resetLine to the port set-up as well, so a change to it reaches beyond
// debug entry.
const DebugEntryRules kHilEntryRules = {
    .resetLine = [](int32_t level) { return ResetLineOpcode(false, level != 0); },
    .resetWait = [](int32_t) { Delay_Ms(10); },
    .applyMap = Hil_Apply_Entry_Map,
};

namespace {

struct Probe {
  int result = 0;  // 1 open, 2 locked, 0 none
  uint8_t status = 0xFF, chipId = 0, revision = 0;
};

// Not the engine's entry tries: a locked chip ends the round, and the
// pins and the two rounds are tried twice; the pins, the entry and its
// answers are the engine's.
Probe ProbeTarget() {
  Probe p;
  // A silent target gets four entries, two rounds for each of two pin set-ups. A locked one gets a
  // single entry per set-up, and the second attempt's findings replace the first's.
  for (int attempt = 0; attempt < 2 && p.result != 1; ++attempt) {
    p = Probe{};
    Tgt_Dbg_Entry_Pins(kHilEntryRules);
    kHilEntryRules.resetWait(1);
    for (int round = 0; round < 2; ++round) {
      Tgt_Dbg_Enter_Debug(kHilEntryRules);
      Tgt_Dbg_Add_Entry_Answers();
      uint8_t reply[4] = {};
      if (!Hil_Receive(4, reply)) continue;
      p.status = reply[0];
      p.chipId = reply[1];
      p.revision = reply[2];
      // An ID or revision of all zeros or all ones counts as no chip, even though a reply arrived.
      if (p.chipId == 0 || p.chipId == 0xFF || p.revision == 0 || p.revision == 0xFF) {
        p.result = 0;
        continue;
      }
      p.result = (p.status & dbg::status::kDebugLocked) ? 2 : 1;
      break;  // a locked chip stays locked
    }
  }
  return p;
}

void FillName(TargetDeviceInfo* info, const char* name) {
  // The field holds up to 15 characters; nameEnd is its terminator.
  std::memset(info->name, 0, sizeof info->name);
  std::memcpy(info->name, name, std::min(std::strlen(name), sizeof info->name));
  info->nameEnd = 0;
  info->zero = 0;
}

}  // namespace

// `info` works both ways: its name is the caller's choice on entry and the reported name on
// success. On failure only status, chipId and revision are cleared, and a locked chip counts as
// failure.
int Hil_Identify(TargetDeviceInfo* info) {
  Hil_Clear_Cache();
  char given[17] = {};
  std::memcpy(given, info->name, 15);
  given[15] = static_cast<char>(info->nameEnd);
  g_hil.selectedDevice = Hil_Select_By_Name(given);

  const Probe p = ProbeTarget();
  info->status = 0;
  info->chipId = 0;
  info->revision = 0;
  if (p.result != 1) {
    g_hil.identified = false;
    Hil_Apply_Entry_Map();
    Hil_Clear_Cache();
    return 0;
  }
  g_hil.chipId = p.chipId;
  g_hil.revision = p.revision;
  std::snprintf(g_hil.chipIdText, sizeof g_hil.chipIdText, "0x%2.2X  0x%2.2X", p.chipId,
                p.revision);
  g_hil.matchFlag = 1;
  const int named = g_hil.selectedDevice;
  int record = -1;
  const char* reportedName = nullptr;
  // Chips of different flash sizes share an ID, so a fitting name is what settles the size:
  // CC2430F32 with ID 0x85 keeps its 32 KB record.
  if (named != kHilNoDevice && g_hilDeviceTable[named].chipId == p.chipId) {
    record = named;
    reportedName = g_hilDeviceTable[named].name;
  } else {
    // When the name does not fit, the ID alone decides. CC1110F32 named on a chip with ID 0x85
    // ends at the RC2300 record, is reported as CC2430F128 and clears matchFlag; with no name
    // selected the flag stays 1.
    record = Hil_Find_By_Chip(p.chipId);
    if (record >= 0) {
      reportedName = g_hilDeviceTable[record].matchName;
      if (named != kHilNoDevice) g_hil.matchFlag = 0;
    }
  }
  if (record < 0) {
    g_hil.identified = false;
    Hil_Apply_Entry_Map();
    Hil_Clear_Cache();
    return 0;
  }
  HilMemoryMap map = Hil_Map_Of(record);
  std::snprintf(map.name, sizeof map.name, "%.16s", reportedName);
  Hil_Apply_Map(map);
  g_hil.identified = true;
  // The entry command of the chip found.
  Link_Add_Command({static_cast<uint8_t>(ADP_DEBUG_ENTRY + (map.banked ? 1 : 0))});
  Link_Flush(kFlushNow);

  // Gives 0x11 when the name fitted or none was selected, and 0x01 when the chip was found against
  // the name.
  info->status = static_cast<uint8_t>(1 | (g_hil.matchFlag ? 0x10 : 0));
  info->debugStatus = p.status;
  info->chipId = p.chipId;
  info->revision = p.revision;
  info->wordSize = static_cast<uint8_t>(map.wordSize);
  info->breakpoints = static_cast<uint8_t>(map.breakpoints);
  info->flashStart = map.flashStart;
  info->flashEnd = map.flashEnd;
  info->pageSize = map.pageSize;
  info->ramSize = map.ramSize;
  FillName(info, map.name);
  Hil_Clear_Cache();
  return 1;
}

// The first two checks return with the buffer untouched; failures further down zero it. Upper
// limits for XDATA and CODE are left to the uncached readers.
int Hil_Read(int zone, int addr, uint8_t* buffer, int n) {
  if (n <= 0 || addr < 0) return 0;
  if ((zone == kZoneIdata || zone == kZoneDirect) && addr + n > 256) return 0;
  // The offset limit keeps the 128-byte window inside one 32 KB bank: the last base offset is
  // 0x7F40, whose window ends at 0x7FBF.
  const bool fits = (addr & 0x7FFF) < 0x7F80 && n >= 2 && n <= 64;
  if (fits && !TouchesRegisters(zone, addr, n)) {
    HilCacheSlot& slot = g_hil.cache[zone];
    bool cached = slot.valid && addr >= slot.base && slot.base + 128 >= addr + n;
    if (!cached) {
      // Rounding down to 64 leaves at most 63 bytes before addr, so with n up to 64 the request
      // ends inside the 128-byte window.
      int base = addr & 0x7FFC0;
      if ((zone == kZoneIdata || zone == kZoneDirect) && base > 127) base = 128;
      // The window can hit registers where the request does not. On a banked map, 16 bytes at
      // 0x5FD0 would load 0x5FC0..0x603F, so they are read uncached instead.
      if (!TouchesRegisters(zone, base, 128)) {
        // Invalid until the read succeeds, since a failed one overwrites the slot's data with
        // zeros.
        slot.valid = false;
        if (ReadUncached(zone, base, slot.data, 128) != 1) return Fail(buffer, n);
        slot.base = base;
        slot.valid = true;
        cached = true;
      }
    }
    if (cached) {
      std::memcpy(buffer, slot.data + (addr - slot.base), static_cast<size_t>(n));
      return 1;
    }
  }
  Hil_Clear_Cache();
  return ReadUncached(zone, addr, buffer, n);
}

// ---- writers ------------------------------------------------------------------

int Hil_Write_Direct(int addr, const uint8_t* data, int n, bool flush) {
  // With flush false the result 1 means queued, not sent.
  if (n == 1) {
    if (addr < 0 || addr >= 256) return 0;
    // This write may land on the routine loaded in target RAM, so Hil_Write_Flash must load it
    // again. Writes made while flashing leave the note alone.
    if (!g_hil.flashWriting) g_hil.routine = kHilRoutineNone;
    Tgt_Dbg_Instr3(0, dbg::op::kMovDirect, Lo(addr), data[0]);
    return flush ? (Hil_Flush_Sent() ? 1 : 0) : 1;
  }
  if (n <= 0 || addr < 0 || addr + n > 256) return 0;
  if (!g_hil.flashWriting) g_hil.routine = kHilRoutineNone;
  Tgt_Dbg_Write_Data(addr, data, n);
  return flush ? (Hil_Flush_Sent() ? 1 : 0) : 1;
}

int Hil_Write_Idata(int addr, const uint8_t* data, int n) {
  if (n <= 0 || addr < 0 || addr + n > 256) return 0;
  if (!g_hil.flashWriting) g_hil.routine = kHilRoutineNone;
  // Only ranges wholly below 128 go direct; 20 bytes at 120 take the indirect path throughout.
  if (addr + n <= 128) return Hil_Write_Direct(addr, data, n);
  if (n == 1) {
    Link_Add_Command({ADP_OPEN_IDATA});
    Tgt_Dbg_Instr2(0, 0x78, Lo(addr));
    Tgt_Dbg_Instr2(0, 0x76, data[0]);
    Link_Add_Command({ADP_CLOSE_IDATA});
    return Hil_Flush_Sent() ? 1 : 0;
  }
  Link_Add_Command({ADP_OPEN_IDATA});
  // 128 bytes go out as pieces of 50, 50 and 28, all between one opening and one closing command.
  for (int done = 0; done < n;) {
    const int piece = std::min(kPieceWrite, n - done);
    if (done > 0) Link_Flush(kFlushCollect);
    const uint8_t head[3] = {ADP_IDATA_WRITE, Lo(addr + done), Lo(piece)};
    Link_Add_Command(head, 3, data + done, piece);
    done += piece;
  }
  Link_Add_Command({ADP_CLOSE_IDATA});
  return Hil_Flush_Sent() ? 1 : 0;
}

int Hil_Write_Xdata(int addr, const uint8_t* data, int n) {
  if (n <= 0 || addr < 0 || addr + n > 0x10000) return 0;
  if (!g_hil.flashWriting) g_hil.routine = kHilRoutineNone;
  const bool bracket = !g_hil.flashWriting;
  if (bracket) Link_Add_Command({ADP_OPEN_MEMORY});
  if (n == 1) {
    Tgt_Dbg_Write_Xdata_Byte(addr, data[0]);
  } else {
    Tgt_Dbg_Mov_Dptr(addr);
    Tgt_Dbg_Add_Xdata_At_Dptr(data, n);
  }
  if (bracket) Link_Add_Command({ADP_CLOSE_MEMORY});
  return Hil_Flush_Sent() ? 1 : 0;
}
