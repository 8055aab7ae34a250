#include "debuglib/hil_flash.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "debuglib/hil_adapter.h"
#include "debuglib/hil_debug.h"
#include "debuglib/hil_session.h"
#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/ccdebug/ram_routines.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/util/timing.h"
#include "protocol/ccdebug.h"
#include "protocol/opcodes.h"

namespace dbg = protocol::ccdebug;

namespace {

int ReadDptr() {
  uint8_t bytes[2] = {};
  Hil_Clear_Cache();
  if (Hil_Read(kZoneDirect, dbg::reg::kDpl, bytes, 2) != 1) return 0;
  return bytes[1] << 8 | bytes[0];
}

// The library's own routine loading: its clock measurement, and FWT written
// by an instruction; the write routine itself is loaded by the engine.
void LoadRoutines() {
  g_hil.clockKhz = Hil_Measure_Clock();
  if (!g_hil.map.banked) {
    const uint8_t fwt = static_cast<uint8_t>(Tgt_Dbg_Flash_Timing(g_hil.clockKhz));
    Hil_Write_Direct(dbg::reg::kFwt, &fwt, 1);
  }
  Tgt_Dbg_Load_Write_Routine();
  g_hil.routine = g_hil.map.wordSize == 2 ? kHilRoutineWordTwo : kHilRoutineWordFour;
}

}  // namespace

// Not the engine's measurement: the library enters debug mode and sets
// CLKCON first, and reads DPTR with the SFR read of its memory access.
int Hil_Measure_Clock() {
  Tgt_Dbg_Enter_Debug(kHilEntryRules);
  Tgt_Dbg_Instr3(0, dbg::op::kMovDirect, dbg::reg::kClkcon, 0x40);
  Link_Add_Delay(1500);
  Link_Flush(kFlushNow);
  Delay_Us(1500);
  Tgt_Dbg_Command(0, dbg::CommandByte(dbg::kHalt));
  Link_Flush(kFlushNow);
  Tgt_Dbg_Write_Xdata(g_ramLoadAddr, kClockCountRoutine, sizeof kClockCountRoutine);
  g_hil.routine = kHilRoutineClock;
  Hil_Run_To(g_ramRunAddr);
  Link_Add_Delay(5050);
  Tgt_Dbg_Command(0, dbg::CommandByte(dbg::kHalt));
  Link_Flush(kFlushNow);
  Delay_Us(5000);
  const int first = ReadDptr();
  Hil_Run_To(g_ramRunAddr);
  Link_Add_Delay(50);
  Tgt_Dbg_Command(0, dbg::CommandByte(dbg::kHalt));
  Link_Flush(kFlushNow);
  const int second = ReadDptr();
  const int khz = static_cast<int>(static_cast<int64_t>(first - second) * 1000 * 20 / 5000);
  return khz < 10000 || khz > 33000 ? 16000 : khz;
}

// Not the engine's chip erase: no flash timing first, the library's poll
// and a debug entry at the end.
int Hil_Erase_Mass() {
  g_hil.routine = kHilRoutineNone;
  Hil_Clear_Cache();
  Tgt_Dbg_Start_Chip_Erase();
  // 30 polls of 12 ms, with their status reads over 400 ms, cover twice
  // the slowest chip erase of the device table (CC2430/CC2431, 200 ms).
  // An end never seen answers failure: the chip may not be blank.
  bool ended = false;
  for (int poll = 0; poll < 30 && !ended; ++poll) {
    Delay_Ms(12);
    const int status = Tgt_Dbg_Read_Status_Checked();
    if (status < 0) continue;
    ended = Tgt_Dbg_Chip_Erase_Ended(status);
  }
  Delay_Ms(12);
  Tgt_Dbg_Enter_Debug(kHilEntryRules);
  return ended ? 1 : 0;
}

// Not the engine's block write: the library's chunks, its routine state
// and its status read after the last chunk, one call at a time.
int Hil_Write_Flash(int addr, const uint8_t* data, int n) {
  if (n <= 0) return 1;
  const int start = addr & 0x3FFFF;
  if (static_cast<int64_t>(start) + n - 1 > static_cast<int64_t>(g_hil.map.flashEnd)) return 16;
  g_hil.flashWriting = true;
  Hil_Clear_Cache();
  const int word = static_cast<int>(g_hil.map.wordSize);
  const int needed = word == 2 ? kHilRoutineWordTwo : kHilRoutineWordFour;
  if (g_hil.routine != needed) LoadRoutines();

  const int chunk = g_hil.map.banked ? 256 : 64;
  const int lead = (addr & 3) & (word - 1);
  const int total = n + lead;
  std::vector<uint8_t> bytes(static_cast<size_t>(total), 0xFF);
  std::memcpy(bytes.data() + lead, data, static_cast<size_t>(n));
  const int first = start - lead;

  auto blank = [&](int off, int len) {
    return std::all_of(bytes.begin() + off, bytes.begin() + off + len,
                       [](uint8_t b) { return b == 0xFF; });
  };
  int lastSent = -1;
  for (int off = 0; off < total; off += chunk) {
    if (!blank(off, std::min(chunk, total - off))) lastSent = off;
  }

  int result = 1;
  for (int off = 0; off < total; off += chunk) {
    const int len = std::min(chunk, total - off);
    if (blank(off, len)) continue;
    const int words = (len + word - 1) / word;
    const int wordAddress = (first + off) / word;
    std::vector<uint8_t> block(static_cast<size_t>(3 + words * word + 4), 0xFF);
    block[0] = static_cast<uint8_t>(wordAddress >> 8);
    block[1] = static_cast<uint8_t>(wordAddress);
    block[2] = static_cast<uint8_t>(words);
    std::memcpy(block.data() + 3, bytes.data() + off, static_cast<size_t>(len));
    const int length = word * words + 3;
    // The engine's block data: by burst write and DMA on banked chips, else
    // into internal RAM at 0x20; the packet goes into the frame.
    kLinkAccess.writeBlockData(block.data(), length, false);
    Hil_Run_To(g_ramRunAddr);
    Link_Add_Delay(static_cast<uint32_t>((len / word) * 18 + 100));
    Adapter_Wait_Line(dbg::kHaltedLine, (len / word) * 60 + 100);
    if (off != lastSent) {
      Link_Flush(kFlushNow);
      if (!Hil_Sent()) result = 0;
      continue;
    }
    // The last chunk's own transfer asks whether the CPU came back halted.
    Tgt_Dbg_Result_Clear();
    Tgt_Dbg_Command(1, dbg::CommandByte(dbg::kReadStatus));
    uint8_t status = 0;
    if (!Hil_Receive(1, &status) || (status & dbg::status::kCpuHalted) == 0) result = 0;
  }
  g_hil.flashWriting = false;
  Hil_Clear_Cache();
  return result;
}
