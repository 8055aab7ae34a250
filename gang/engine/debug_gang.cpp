/*
 * Drives up to six targets over the debug interface at once: debug entry, detection, clock
 * measurement, erase, flash writes, sums, blank check, lock bits and IEEE addresses. A command
 * goes out for the active lines together, while answers come back interleaved by byte and target
 * and are picked apart with Gang_Index. Connecting comes first, because it narrows the active mask
 * to matching chips and sets up the generation, RAM window and page table that later steps read.
 * Target RAM holds one loaded routine at a time, tracked in g_ramRoutine, and block sums are
 * cached until flash changes. Outcomes per target land in g_gangState, so a return value alone may
 * not tell which target failed.
 */
#include "gang/engine/debug_gang.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/adapter/supply.h"
#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/ccdebug/ram_routines.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/loops.h"
#include "engine/target/power.h"
#include "engine/target/progress.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "engine/util/timing.h"
#include "gang/engine/gang_family.h"
#include "gang/engine/transfer.h"
#include "protocol/ccdebug.h"

namespace dbg = protocol::ccdebug;

GangDebugInfo g_gangDebug;
// While this is nonzero, WriteBlocks lets its blocks gather in the frame; at zero each block is
// sent as soon as it is queued.
int32_t g_gangWriteFollows = 0;
// Interleaved by target, since each target keeps its own bytes. Tgt_Read_Retain_Data_Gang fills it
// and Tgt_Restore_Retain_Data_Gang compares and writes it back, so the read has to come before the
// erase that destroys the data.
uint8_t g_gangRetain[kGangRetainMax * kGangTargets];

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

// Sums are taken in blocks of this size. 32 blocks cover 4096 bytes, and their 3-byte results take
// 96 bytes of internal RAM, from 0x20 up to 0x7F.
constexpr int32_t kBlock = 128;
constexpr int32_t kMaxBlocks = 32;
// The sum of a blank kilobyte: 1024 bytes are 512 words of 0xFFFF, which gives 33553920. No other
// content reaches it, as it is the largest sum possible.
constexpr uint32_t kAllFfKbyteSum = 512u * 0xFFFF;

// The cache of block sums: sums of kMaxBlocks blocks of kBlock bytes per
// target from g_cacheAddr on.
int32_t g_cacheAddr = kSumCacheEmpty;
// Element b * kGangTargets + t belongs to block b of target t. The contents count only while
// g_cacheAddr is not kSumCacheEmpty, so code that changes flash has to call Gang_Clear_Sum_Cache.
uint32_t g_cacheSums[kMaxBlocks * kGangTargets];

// Selects between two register layouts: with true the flash registers are reached through XDATA,
// with false as direct addresses through injected instructions.
bool IsNewer() {
  return g_newGeneration != 0;
}
// Any setting other than 2 counts as 4, so the result can be used as a divisor and, less one, as
// an alignment mask.
int32_t WordSize() {
  return g_flashWordSize == 2 ? 2 : 4;
}
uint8_t Active() {
  return g_targetLineBits.activeMask;
}
// Masks are built and tested with this bit, taken from the line table, rather than by shifting the
// target number.
uint8_t Line(int t) {
  return g_targetLineBits.lineBit[t];
}

// Noting the kind lets later callers compare g_ramRoutine and skip a reload. A load replaces
// whatever routine was there, so code that loads by another way must update g_ramRoutine too.
void LoadRoutine(const uint8_t* routine, int32_t size, int32_t kind) {
  Tgt_Dbg_Write_Xdata_Gang(g_ramLoadAddr, routine, size);
  g_ramRoutine = kind;
}

// The address as the CPU sees it, which is what has to be compared with the RAM window and handed
// to the sum routine. The bank travels separately, from Cpu_Bank.
int32_t CodeAddress(int32_t addr) {
  return Cpu_Address(addr);
}

// Word sum of n bytes of target t in an interleaved buffer from element
// `at` (little-endian words).
uint32_t HostSum(const uint8_t* buffer, int32_t at, int32_t n, int t) {
  uint32_t sum = 0;
  // The bytes 34 12 FF FF give 0x1234 + 0xFFFF = 0x11233. An odd last byte has no partner and is
  // left out, as in the target routine, which sums whole words.
  for (int32_t i = 0; i + 1 < n; i += 2)
    sum += buffer[Gang_Index(at + i, t)] | buffer[Gang_Index(at + i + 1, t)] << 8;
  return sum;
}

// The little-endian or big-endian bytes of an IEEE value.
void IeeeBytes(uint64_t value, uint8_t bytes[8]) {
  // For 0x0011223344556677 the first byte is 0x77 with the least significant byte first, and 0x00
  // otherwise. Tgt_Dbg_Read_Ieee_Gang must undo the same order.
  const bool lsbFirst = IEEEAddrLSBfirst == 1;
  for (int i = 0; i < 8; ++i)
    bytes[i] = static_cast<uint8_t>(value >> (lsbFirst ? 8 * i : 8 * (7 - i)));
}

// Range sums with failure reported: false when a routine run or read did
// not come back (sums then 0).
bool RangeSums(int32_t addr, int32_t len, uint32_t sums[kGangTargets]);

// Reads `count` bytes of CODE of every target at addr into `buffer`.
bool ReadCode(int32_t addr, uint8_t* buffer, int32_t count) {
  // The buffer needs count * kGangTargets bytes, because the answer is interleaved for six targets
  // even when fewer are active.
  return Tgt_Read_Block_Gang(addr, buffer, count) == 1;
}

// The line mask of the active targets whose bytes in `buffer` (count
// elements) differ from `expected` (count bytes, the same for all) or,
// with `perTarget`, from their own interleaved bytes.
uint8_t Differing(const uint8_t* buffer, const uint8_t* expected, int32_t count, bool perTarget) {
  // Inactive targets are skipped and so never set a bit: a result of 0 means that all active
  // targets match, not that all six were compared.
  uint8_t lines = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Target_Line_Active(t)) continue;
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t want = perTarget ? expected[Gang_Index(i, t)] : expected[i];
      if (buffer[Gang_Index(i, t)] != want) {
        lines |= Line(t);
        break;
      }
    }
  }
  return lines;
}

// The block write shared by the same-data and the per-target forms: blocks
// of at most 64 bytes from the word-aligned start; `fill(block, first,
// n, out)` puts the block's bytes of every target into `out` (interleaved,
// 0xFF before the requested start) and answers whether any is not 0xFF.
template <typename Fill>
int32_t WriteBlocks(int32_t addr, int32_t len, bool perTarget, Fill fill) {
  // Cleared before any check, so that sums taken before this write cannot be used after it.
  Gang_Clear_Sum_Cache();
  addr &= 0x3FFFF;
  if (len <= 0) return kResultOk;
  // g_flashEnd is the last valid address, not one past it: a write whose last byte falls exactly
  // on it is allowed.
  if (addr + len - 1 > g_flashEnd) return kResultOutOfRange;
  const int32_t w = WordSize();
  const int32_t wanted = w == 2 ? kRoutineWriteW2 : kRoutineWriteW4;
  // Loading also measures the clock and sets the flash timing, which costs time, so it is done
  // only when RAM does not already hold the routine for this word size.
  if (g_ramRoutine != wanted) Tgt_Dbg_Load_Flash_Routine_Gang(0);
  // Flash is written in whole words. With 4-byte words, address 0x1006 and 5 bytes, lead is 2,
  // start is 0x1004 and total is 7, which makes 2 words at word address 0x401. Bytes 0, 1 and 7 of
  // the block are padding of 0xFF, which leaves flash cells as they are.
  const int32_t lead = addr & 3 & (w - 1);
  const int32_t start = addr - lead;
  const int32_t total = len + lead;
  for (int32_t done = 0; done < total;) {
    const int32_t n = std::min(64, total - done);
    const int32_t words = (n + w - 1) / w;
    const int32_t bytes = words * w;
    const int32_t wordAddr = (start + done) / w;
    std::vector<uint8_t> records(static_cast<size_t>(3 + bytes) * kGangTargets, 0xFF);
    // The first argument is the block's offset in the caller's data and is negative when the start
    // was moved back for alignment. The output pointer lies past the three header elements.
    const bool any = fill(done - lead, n, bytes, records.data() + Gang_Index(3, 0));
    // Advanced before the skip below; otherwise a block of nothing but 0xFF would be tried again
    // forever.
    done += n;
    // Programming 0xFF changes nothing in flash, so such a block is not sent at all. This makes
    // sparse images quicker to write.
    if (!any) continue;
    // The order the write routine expects from 0x20 on: high address byte, low address byte, word
    // count, then the data from 0x23.
    const uint8_t header[3] = {static_cast<uint8_t>(wordAddr >> 8), static_cast<uint8_t>(wordAddr),
                               static_cast<uint8_t>(words)};
    if (perTarget) {
      // A per-target write carries a value for each target in every element, so the common header
      // has to be repeated for all six.
      for (int i = 0; i < 3; ++i)
        std::fill_n(records.begin() + Gang_Index(i, 0), kGangTargets, header[i]);
      Tgt_Gang_Write_Data_Per_Target_Flush(0x20, 0, records.data(), 3 + bytes);
    } else {
      std::vector<uint8_t> same(static_cast<size_t>(3 + bytes));
      std::copy(header, header + 3, same.begin());
      // The same-data form fills only the place of target 0, so that column is drawn out into a
      // plain buffer which goes to all targets at once.
      for (int32_t i = 0; i < bytes; ++i) same[3 + i] = records[Gang_Index(3 + i, 0)];
      Tgt_Dbg_Write_Data_Gang(0x20, same.data(), 3 + bytes);
      Link_Flush(0);
    }
    Tgt_Dbg_Run_From_Flagged(g_ramRunAddr);
    // A full 64-byte block of 4-byte words is 16 words: a delay of 16 * 18 + 100 = 388, then a
    // wait limit of 16 * 60 + 100 = 1060. With 2-byte words it is 32 words, giving 676 and 2020.
    if (!perTarget) Link_Add_Delay(static_cast<uint32_t>(words * 18 + 100));
    Adapter_Wait_Line_Gang(dbg::kHaltedLine, words * 60 + 100);
    // The adapter runs what follows the line wait only after it: while a
    // range write says more chunks follow, blocks collect into the frame.
    Link_Flush(g_gangWriteFollows ? kFlushCollect : kFlushNow);
  }
  // This tells that the range was accepted and the blocks were queued or sent. Whether the bytes
  // arrived is for the caller to find out by reading back or summing.
  return kResultOk;
}

}  // namespace

// Drops the gang's cache and the single-target one together, as both describe the same flash.
// Forgetting the address is enough: the old sums stay in memory but can no longer be matched.
void Gang_Clear_Sum_Cache() {
  g_cacheAddr = kSumCacheEmpty;
  Tgt_Clear_Sum_Cache();
}

// ---- debug entry, detection and connect -----------------------------------

int32_t Tgt_Gang_Debug_Entry(GangByteRecord& states) {
  // States are 0 for no chip, 1 for open and 2 for debug locked. The return is 1 when the last
  // attempt was answered but some active target is not open. It is 0 both when all are open and
  // when that attempt brought no full reply, in which case the states are all 0; callers therefore
  // have to look at the states as well.
  GangDebugInfo& d = g_gangDebug;
  d.status.fill(0xFF);
  std::fill(std::begin(d.chipId), std::end(d.chipId), 0);
  std::fill(std::begin(d.version), std::end(d.version), 0);
  states.fill(0);
  const EngineEdition& e = Engine_Edition();
  // An edition may bring its own pin sequence, with an optional follow-up after the port attach.
  // Either way the pins are queued ahead of the attach, and the flush comes before the supply hook
  // and the reset delay.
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
  Link_Flush(1);
  if (e.gangEntrySupplyOn != nullptr) e.gangEntrySupplyOn();
  Tgt_Reset_Delay(1);
  int32_t result = 0;
  // The second attempt runs not only after a short reply but also when some active target was
  // missing or locked, so a target that was slow to answer gets another chance.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Tgt_Dbg_Enter_Debug();
    constexpr uint8_t kStatus = dbg::CommandByte(dbg::kReadStatus);
    Link_Add_Command({protocol::ADP_RESULT_CLEAR, protocol::ADP_DBG_CMD + 1, kStatus,
                      protocol::ADP_DBG_CMD_WORD, dbg::CommandByte(dbg::kGetChipId),
                      protocol::ADP_DBG_CMD + 1, kStatus});
    uint8_t reply[protocol::kPacketSize];
    // The reply is one leading byte followed by records of 8: status at 1, chip id at 9, version
    // at 17. These three need 1 + 3 * 8 = 25 bytes, and a shorter reply is not split at all.
    if (Link_Send_Receive(protocol::kPacketSize, reply) < 25) {
      result = 0;
      states.fill(0);
      continue;
    }
    d.status = Tgt_Gang_Split_Bytes(reply + 1);
    const GangByteRecord ids = Tgt_Gang_Split_Bytes(reply + 9);
    const GangByteRecord versions = Tgt_Gang_Split_Bytes(reply + 17);
    bool allOpen = true;
    for (int t = 0; t < kGangTargets; ++t) {
      d.chipId[t] = ids[t];
      d.version[t] = versions[t];
      states[t] = 0;
      if (!Target_Line_Active(t)) continue;
      // A line that nobody drives reads as all zeros or all ones, so neither value is accepted for
      // the chip id or the version.
      const bool valid = ids[t] != 0 && ids[t] != 0xFF && versions[t] != 0 && versions[t] != 0xFF;
      if (valid) states[t] = (d.status[t] & dbg::status::kDebugLocked) ? 2 : 1;
      if (states[t] != 1) allOpen = false;
    }
    // Kept beyond this call because Tgt_Gang_Erase_Locked picks its targets from these values.
    for (int t = 0; t < kGangTargets; ++t) g_gangState.connect[t] = states[t];
    if (allOpen) return 0;
    result = 1;
  }
  return result;
}

int32_t Tgt_Gang_Erase_Locked() {
  // Unlocking costs the target its whole flash, so it happens only during an erase of everything,
  // or during auto-programming with UnblockDebugEn set. A return of 1 means an erase was carried
  // out, not that it succeeded: the caller has to enter debug mode again to see.
  const int32_t running = g_gangRun.runningProcedure;
  if (!(running == kRunningEraseAll || (running == kRunningAutoProgram && UnblockDebugEn == 1)))
    return 0;
  uint8_t locked = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (Target_Line_Active(t) && g_gangState.connect[t] == 2) locked |= Line(t);
  }
  if (locked == 0) return 0;
  const uint8_t previous = Active();
  // Narrowed to the locked targets so that the chip erase does not reach the open ones, and put
  // back right after. Leaving it narrowed would cut the open targets off from all later commands.
  Adapter_Set_Target_Mask(locked);
  Tgt_Dbg_Erase_Chip_Gang(0);
  Adapter_Set_Target_Mask(previous);
  return 1;
}

int32_t Tgt_Gang_Detect_Targets(uint16_t ids[kGangTargets]) {
  // Each target gets a different byte, so a target that answers with another one's data fails the
  // comparison as surely as one that does not answer.
  static const GangByteRecord kPattern = {0x81, 0x42, 0x24, 0x18, 0x99, 0x66};
  std::fill(ids, ids + kGangTargets, 0);
  GangByteRecord states{};
  uint8_t mask = 0;
  // The first pass is accepted only if all active targets are open. Otherwise the second pass
  // decides: it goes on with those open at that time, and if there are none, nothing is detected,
  // even if the first pass had found some.
  for (int pass = 0; pass < 2; ++pass) {
    int32_t r = Tgt_Gang_Debug_Entry(states);
    if (r == 1) r = Tgt_Gang_Debug_Entry(states);
    if (r == 1) {
      bool anyLocked = false;
      for (int t = 0; t < kGangTargets; ++t) anyLocked |= Target_Line_Active(t) && states[t] == 2;
      // A locked target may take a few entries to show as open after its erase, so up to four more
      // are made, ending early once the result is no longer 1.
      if (anyLocked && Tgt_Gang_Erase_Locked() == 1) {
        for (int k = 0; k < 4 && r == 1; ++k) r = Tgt_Gang_Debug_Entry(states);
      }
    }
    uint8_t good = 0;
    for (int t = 0; t < kGangTargets; ++t) {
      if (Target_Line_Active(t) && states[t] == 1) good |= Line(t);
    }
    if (good == 0) {
      if (pass == 1) return 0;
      continue;
    }
    mask = good;
    if (good == Active() || pass == 1) break;
  }
  if (mask == 0) return 0;
  // From here on commands reach only the targets found open. The mask is narrowed further below
  // and stays so after the return.
  Adapter_Set_Target_Mask(mask);
  // Every target must be the chip the first one is: a target with another
  // chip is dropped, never programmed with the first one's figures.
  int32_t firstChip = -1;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!(mask & Line(t))) continue;
    const int32_t chip = g_gangDebug.chipId[t];
    bool known = false;
    // Entry 0 is not looked at, and the search stops at the first entry without a flash size,
    // which ends the filled part of the table.
    for (int32_t i = 1; i < kDeviceCount && g_deviceTable[i].flashSize != 0; ++i) {
      // With a selected index above 2, a chip 0x95 may not match entry 1 and must be found in a
      // later entry.
      if (i == 1 && chip == 0x95 && SelectedProcessorIndex > 2) continue;
      if (g_deviceTable[i].chipId == chip) {
        known = true;
        break;
      }
    }
    // Only a known chip can become the reference, so an unknown one on the first line is dropped
    // without deciding for the others.
    if (known && firstChip < 0) firstChip = chip;
    if (!known || chip != firstChip) {
      mask &= static_cast<uint8_t>(~Line(t));
      continue;
    }
    // Chip id in the high byte and version in the low one: chip 0x95 with version 0x04 gives
    // 0x9504. Tgt_Dbg_Memory_Sizes_Gang takes the chip back out with a shift by 8.
    ids[t] = static_cast<uint16_t>(chip << 8 | g_gangDebug.version[t]);
  }
  Adapter_Set_Target_Mask(mask);
  if (mask == 0) return 0;
  // Has to come before the next step, where IsNewer() decides which entry command is sent.
  Devtable_Set_Generation(firstChip);
  Link_Add_Command({static_cast<uint8_t>(IsNewer() ? protocol::ADP_DEBUG_ENTRY + 1
                                                   : protocol::ADP_DEBUG_ENTRY)});
  Link_Flush(1);
  // Internal RAM must hold what is written: the chip is really there.
  Tgt_Gang_Write_Data_Per_Target_Flush(0x70, 0, kPattern.data(), 1);
  GangByteRecord back{};
  const bool read = Tgt_Dbg_Read_Data_Gang(0x70, back.data(), 1) == 1;
  for (int t = 0; t < kGangTargets; ++t) {
    // A failed read drops all targets, since then none has proved that its RAM answers.
    if ((mask & Line(t)) && (!read || back[t] != kPattern[t])) {
      mask &= static_cast<uint8_t>(~Line(t));
      ids[t] = 0;
    }
  }
  Adapter_Set_Target_Mask(mask);
  if (mask == 0) return 0;
  // The ids are merged just to tell found from not found. The callers test this value for zero and
  // take a real id from the array.
  int32_t all = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (mask & Line(t)) {
      g_gangState.present[t] = 1;
      all |= ids[t];
    } else {
      ids[t] = 0;
    }
  }
  std::copy(ids, ids + kGangTargets, g_gangDebug.ids);
  return all;
}

int32_t Tgt_Dbg_Memory_Sizes_Gang(int32_t id, int32_t ramSizes[kGangTargets],
                                  int32_t flashSizes[kGangTargets]) {
  std::fill(ramSizes, ramSizes + kGangTargets, 0);
  std::fill(flashSizes, flashSizes + kGangTargets, 0);
  const int32_t chip = id >> 8;
  if (IsNewer()) {
    // The window is needed long after connecting: the sum and read functions use it to tell which
    // code addresses the CPU sees as RAM.
    g_ramWindowStart = dbg::kRamWindowNewer.first;
    g_ramWindowEnd = dbg::kRamWindowNewer.last;
    uint8_t info[2 * kGangTargets];
    // On a failed read the sizes stay 0 and the answer is still 1, so the sizes themselves have to
    // be looked at.
    if (Tgt_Dbg_Read_Xdata_Gang(dbg::reg::kXChipInfo0, info, 2) != 1) return 1;
    for (int t = 0; t < kGangTargets; ++t) {
      flashSizes[t] = dbg::FlashSize(chip, info[Gang_Index(0, t)]);
      ramSizes[t] = dbg::RamSize(info[Gang_Index(1, t)]);
    }
    return 1;
  }
  g_ramWindowStart = dbg::kRamWindowOlder.first;
  g_ramWindowEnd = dbg::kRamWindowOlder.last;
  // A smaller RAM shows again at the higher addresses, so the last of four
  // written bytes that reads back tells the size.
  static const int32_t kProbe[4] = {0xE000, 0xF800, 0xF400, 0xF000};
  static const uint8_t kMark[4] = {0x88, 0x44, 0x22, 0x11};
  GangByteRecord saved[4];
  bool savedOk[4];
  // All four bytes are saved before the first mark is written. Where a small RAM repeats, several
  // addresses then hold the same saved byte, and any order of writing back gives the old contents.
  for (int i = 0; i < 4; ++i) savedOk[i] = Tgt_Dbg_Read_Xdata_Byte_Gang(kProbe[i], saved[i]) == 1;
  // The order matters, with 0xF000 last. In a 2 KB RAM, 0xE000, 0xF800 and 0xF000 are the same
  // cell, so 0xF800 reads 0x11 while 0xF400 still reads 0x22: 2048. With 1 KB all four coincide
  // and 0xF400 reads 0x11. With 4 KB only 0xE000 is overwritten, and with 8 KB each mark survives.
  for (int i = 0; i < 4; ++i) Tgt_Dbg_Write_Xdata_Byte_Gang(kProbe[i], kMark[i]);
  Link_Flush(1);
  GangByteRecord e000{}, f800{}, f400{};
  // If one of the three reads fails, all targets are given the smallest size, 1024.
  const bool ok = Tgt_Dbg_Read_Xdata_Byte_Gang(0xE000, e000) == 1 &&
                  Tgt_Dbg_Read_Xdata_Byte_Gang(0xF800, f800) == 1 &&
                  Tgt_Dbg_Read_Xdata_Byte_Gang(0xF400, f400) == 1;
  for (int t = 0; t < kGangTargets; ++t) {
    int32_t ram = 1024;
    if (ok && f400[t] == 0x22) {
      ram = 2048;
      if (f800[t] == 0x44) {
        ram = 4096;
        if (e000[t] == 0x88) ram = 8192;
      }
    }
    ramSizes[t] = ram;
  }
  for (int i = 3; i >= 0; --i) {
    // A byte that could not be read before is not written back, since its old value is unknown.
    // The saved values differ between targets, hence the per-target write.
    if (savedOk[i]) Tgt_Gang_Write_Xdata_Byte_Per_Target(kProbe[i], saved[i]);
  }
  return 1;
}

int32_t Tgt_Dbg_Connect_Gang() {
  Tgt_Refresh_Reset();
  Gang_Clear_Sum_Cache();
  uint16_t ids[kGangTargets];
  if (Tgt_Gang_Detect_Targets(ids) == 0) return kErrTargetInit;
  // The first active target is the reference for the rest of the connect: its id and sizes select
  // the device, and the others are compared with it.
  int first = 0;
  while (first < kGangTargets && !Target_Line_Active(first)) ++first;
  if (first == kGangTargets) first = 0;
  const int32_t id = ids[first];
  if (id == 0) return kErrTargetInit;
  g_targetInitialised = 1;
  GangDebugInfo& d = g_gangDebug;
  Tgt_Dbg_Memory_Sizes_Gang(id, d.ramSize, d.flashSize);
  // A target whose sizes differ from the first one's is another chip.
  uint8_t mask = Active();
  for (int t = 0; t < kGangTargets; ++t) {
    if ((mask & Line(t)) &&
        (d.ramSize[t] != d.ramSize[first] || d.flashSize[t] != d.flashSize[first])) {
      mask &= static_cast<uint8_t>(~Line(t));
      g_gangState.present[t] = 0;
    }
  }
  if (mask != Active()) Adapter_Set_Target_Mask(mask);
  // The steps build on each other: the device is matched first, then the page table is built, then
  // the flags of its pages are set.
  Devtable_Match_Chip(id, d.ramSize[first], d.flashSize[first]);
  Code_Build_Page_Table();
  Code_Update_Page_Flags();
  // Measuring leaves the clock routine in RAM, so the first flash write after a connect will load
  // its own routine.
  Tgt_Dbg_Set_Flash_Timing_Gang();
  return kResultOk;
}

// ---- clock and flash timing ------------------------------------------------

int32_t Tgt_Dbg_Measure_Clock_Gang(int32_t clocks[kGangTargets]) {
  GangDebugInfo& d = g_gangDebug;
  Tgt_Dbg_Command(0, dbg::CommandByte(dbg::kHalt));
  // Overwrites whatever routine was loaded, so a caller that needs another one has to load it
  // after measuring.
  LoadRoutine(kClockCountRoutine, sizeof kClockCountRoutine, kRoutineClock);
  uint8_t counts[2][2 * kGangTargets] = {};
  bool read[2] = {false, false};
  // Starting and halting add a fixed overhead to each run. Subtracting the short run from the long
  // one cancels it and leaves the counts of exactly 5000 microseconds.
  const int32_t runUs[2] = {50, 5050};
  for (int i = 0; i < 2; ++i) {
    Tgt_Dbg_Run_From_Flagged(g_ramRunAddr);
    Link_Add_Delay(static_cast<uint32_t>(runUs[i]));
    Tgt_Dbg_Command(0, dbg::CommandByte(dbg::kHalt));
    Link_Flush(1);
    read[i] = Tgt_Dbg_Read_Data_Gang(dbg::reg::kDpl, counts[i], 2) == 1;
  }
  // The limits start the wrong way round so that the first active target sets both. Without an
  // active target they stay at 999999 and 0.
  d.clockMin = 999999;
  d.clockMax = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    clocks[t] = 0;
    g_gangRun.clockValid[t] = 1;
    if (!Target_Line_Active(t)) continue;
    int32_t khz = 0;
    if (read[0] && read[1]) {
      const auto value = [&](int i) {
        return counts[i][Gang_Index(0, t)] | counts[i][Gang_Index(1, t)] << 8;
      };
      // The mask keeps the difference right when the 16-bit counter wraps: 0xFFF0 followed by
      // 0x0F90 gives 0x0FA0, which is 4000.
      const int32_t count = (value(1) - value(0)) & 0xFFFF;
      // One count stands for 20 clocks. At 16 MHz, 5 ms are 80000 clocks or 4000 counts, and 4000
      // * 1000 * 20 / 5000 = 16000 kHz. Even a count of 65535 stays within 32 bits before the
      // division.
      khz = count * 1000 * 20 / 5000;
    }
    // Taken before the correction below, so the limits show what was measured. A failed read
    // appears as a minimum of 0.
    d.clockMin = std::min(d.clockMin, khz);
    d.clockMax = std::max(d.clockMax, khz);
    // A figure outside 10 to 33 MHz is taken as a failed measurement: 16000 is used so that the
    // flash timing still gets a workable number, and clockValid records that it was not measured.
    if (khz < 10000 || khz > 33000) {
      khz = 16000;
      g_gangRun.clockValid[t] = 0;
    }
    clocks[t] = khz;
  }
  return 1;
}

void Tgt_Dbg_Set_Flash_Timing_Gang() {
  Tgt_Dbg_Measure_Clock_Gang(g_gangDebug.clockKhz);
  // The newer chips get no timing value, but the measurement above still runs for them because it
  // fills clockKhz.
  if (IsNewer()) return;
  GangByteRecord fwt{};
  for (int t = 0; t < kGangTargets; ++t) {
    // 21 at 16 MHz, in proportion to the clock: 32000 kHz gives 42, and 10000 gives 13.125, which
    // rounds to 13. Adding 0.5 before cutting off rounds to nearest. An inactive target has a
    // clock of 0 and ends at the lower limit, 12.
    const double v = std::clamp(g_gangDebug.clockKhz[t] * 21.0 / 16000.0, 12.0, 50.0) + 0.5;
    fwt[t] = static_cast<uint8_t>(std::trunc(v));
  }
  Tgt_Gang_Write_Data_Per_Target_Flush(dbg::reg::kFwt, 0, fwt.data(), 1);
}

int32_t Tgt_Dbg_Load_Flash_Routine_Gang(int32_t value) {
  // For another target family nothing is loaded and the caller's own value comes back, which lets
  // the caller choose what that case should answer.
  if (g_targetFamily != kFamilyDebug && g_targetFamily != kFamilyNone) return value;
  // Must come before the load: measuring puts the clock routine into the same RAM and would wipe
  // out the write routine.
  Tgt_Dbg_Set_Flash_Timing_Gang();
  if (WordSize() == 2) {
    LoadRoutine(kWriteRoutineW2, sizeof kWriteRoutineW2, kRoutineWriteW2);
  } else if (IsNewer()) {
    // Recorded under the same kind as the older 4-byte routine. WriteBlocks asks only for a word
    // size, and the generation decides here which of the two it gets.
    LoadRoutine(kGangWriteRoutineNewer, sizeof kGangWriteRoutineNewer, kRoutineWriteW4);
  } else {
    LoadRoutine(kWriteRoutineW4, sizeof kWriteRoutineW4, kRoutineWriteW4);
  }
  return 1;
}

// ---- erase -----------------------------------------------------------------

int32_t Tgt_Dbg_Erase_Page_Gang(int32_t addr) {
  // The flash controller counts in words: with 4-byte words, address 0x4000 becomes 0x1000, so the
  // high register gets 0x10 and the low one 0x00.
  const int32_t a = addr / WordSize();
  Gang_Clear_Sum_Cache();
  Tgt_Dbg_Instr1(0, 0x00);
  if (IsNewer()) {
    // The address registers are set before the control register, since writing the erase bit
    // starts the erase at whatever address is there.
    Tgt_Dbg_Write_Xdata_Byte_Gang(dbg::reg::kXFaddrh, static_cast<uint8_t>(a >> 8));
    Tgt_Dbg_Write_Xdata_Byte_Gang(dbg::reg::kXFaddrl, static_cast<uint8_t>(a));
    Tgt_Dbg_Write_Xdata_Byte_Gang(dbg::reg::kXFctl, dbg::fctl::kErase);
  } else {
    // 0x75 is the 8051 instruction MOV direct,#data, run by the target's CPU.
    Tgt_Dbg_Instr3(0, 0x75, dbg::reg::kFaddrh, static_cast<uint8_t>(a >> 8));
    Tgt_Dbg_Instr3(0, 0x75, dbg::reg::kFaddrl, static_cast<uint8_t>(a));
    Tgt_Dbg_Instr3(0, 0x75, dbg::reg::kFctl, dbg::fctl::kErase);
  }
  Link_Flush(1);
  for (int i = 0; i < 30; ++i) {
    Delay_Ms(1);
    GangByteRecord fctl{};
    // A poll without a reply tells nothing: it never ends the wait.
    const bool read = IsNewer() ? Tgt_Dbg_Read_Xdata_Byte_Gang(dbg::reg::kXFctl, fctl) == 1
                                : Tgt_Dbg_Read_Data_Gang(dbg::reg::kFctl, fctl.data(), 1) == 1;
    if (!read) continue;
    // The control bytes of the active targets are ORed, so the page counts as erased only when
    // none of them is busy any more. If that is not seen within 30 polls, the erase is reported as
    // failed.
    uint8_t any = 0;
    for (int t = 0; t < kGangTargets; ++t) {
      if (Target_Line_Active(t)) any |= fctl[t];
    }
    if ((any & dbg::fctl::kBusy) == 0) return kResultOk;
  }
  return kErrEraseFailed;
}

int32_t Tgt_Dbg_Erase_Chip_Gang(int32_t progress) {
  Gang_Clear_Sum_Cache();
  if (progress == 1) Show_Progress(1);
  Tgt_Dbg_Set_Flash_Timing_Gang();
  Tgt_Dbg_Instr1(0, 0x00);
  Tgt_Dbg_Command(0, dbg::CommandByte(dbg::kChipErase));
  Link_Flush(1);
  // Once seen finished, a target stays finished, so a later poll without a reply cannot undo it.
  bool finished[kGangTargets] = {};
  const auto allFinished = [&] {
    for (int t = 0; t < kGangTargets; ++t) {
      if (Target_Line_Active(t) && !finished[t]) return false;
    }
    return true;
  };
  // Up to 30 rounds of 12 ms, at least 360 ms in all, but the loop ends as soon as the last active
  // target is done.
  for (int p = 0; p < 30 && !allFinished(); ++p) {
    if (progress == 1) Show_Progress(p * 100 / 30);
    Delay_Ms(12);
    GangByteRecord status{};
    // Without a reply (all zero) nothing is known; 0xFF is no chip.
    if (Tgt_Dbg_Read_Status_Gang(status) != 1) continue;
    for (int t = 0; t < kGangTargets; ++t) {
      if (!Target_Line_Active(t) || status[t] == 0xFF) continue;
      // The status bit has opposite senses: on newer chips it is set while the erase runs and
      // clears at the end, on older ones it becomes set when the erase is done.
      const bool done = IsNewer() ? (status[t] & dbg::status::kChipErase) == 0
                                  : (status[t] & dbg::status::kChipErase) != 0;
      if (done) finished[t] = true;
    }
  }
  Delay_Ms(20);
  if (progress == 1) Show_Progress(100);
  int finishedCount = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Target_Line_Active(t)) continue;
    if (finished[t]) {
      ++finishedCount;
    } else {
      g_gangState.erase[t] = 0;
    }
  }
  // One finished target is enough for success, so that the gang can go on with it. Those that did
  // not finish are marked in g_gangState.erase, which callers must read to know about each target.
  return finishedCount > 0 ? kResultOk : kErrEraseFailed;
}

// ---- writes ----------------------------------------------------------------

int32_t Tgt_Dbg_Write_Flash_Gang(int32_t addr, const uint8_t* data, int32_t len) {
  return WriteBlocks(addr, len, false, [&](int32_t from, int32_t n, int32_t bytes, uint8_t* out) {
    bool any = false;
    for (int32_t i = 0; i < bytes; ++i) {
      const int32_t k = from + i;
      // Offsets before the data, after it, or in the padding of the last word become 0xFF. With an
      // alignment lead of 2, from is -2 and the first real byte lands in element 2.
      const uint8_t b = i < n && k >= 0 && k < len ? data[k] : 0xFF;
      out[Gang_Index(i, 0)] = b;
      any |= b != 0xFF;
    }
    return any;
  });
}

int32_t Tgt_Dbg_Write_Flash_Per_Target_Gang(int32_t addr, int32_t first, const uint8_t* records,
                                            int32_t count) {
  return WriteBlocks(addr, count, true, [&](int32_t from, int32_t n, int32_t bytes, uint8_t* out) {
    bool any = false;
    for (int32_t i = 0; i < bytes; ++i) {
      const int32_t k = from + i;
      for (int t = 0; t < kGangTargets; ++t) {
        // first selects where in the records the data starts, while addr is where it goes in
        // flash, so a part of a larger record can be written. A block is skipped only if it is
        // blank for all six targets.
        const uint8_t b = i < n && k >= 0 && k < count ? records[Gang_Index(first + k, t)] : 0xFF;
        out[Gang_Index(i, t)] = b;
        any |= b != 0xFF;
      }
    }
    return any;
  });
}

// ---- sums ------------------------------------------------------------------

bool Tgt_Gang_Sum_Blocks(int32_t count, int32_t addr, int32_t blockSize, uint32_t* sums) {
  // Clears the full 32 blocks whatever count says, so the caller's array must have room for
  // kMaxBlocks * kGangTargets elements even for a single block.
  std::fill(sums, sums + kMaxBlocks * kGangTargets, 0u);
  blockSize &= ~1;
  // 256 bytes are 128 words, which fits the one-byte word count, and their largest sum, 128 *
  // 0xFFFF = 8388480, fits the 24 bits the routine stores.
  blockSize = std::min(blockSize, 256);
  count = std::min(count, kMaxBlocks);
  if (count < 1) return false;
  // An empty block size or a start outside the image is answered with true and sums of 0, so true
  // alone does not mean that something was read.
  if (blockSize <= 0 || addr < 0 || addr >= kImageSize) return true;
  const int32_t bank = Cpu_Bank(addr);
  const int32_t code = CodeAddress(addr);
  // A block that reaches into the window at all is read: the routine would
  // sum the RAM that the CPU sees there.
  const auto inWindow = [&](int32_t b) {
    const int32_t first = code + b * blockSize;
    return first <= g_ramWindowEnd && first + blockSize - 1 >= g_ramWindowStart;
  };
  bool routineNeeded = false;
  for (int32_t b = 0; b < count; ++b) routineNeeded |= !inWindow(b);
  if (routineNeeded) {
    if (g_ramRoutine != kRoutineBlockSums) {
      if (IsNewer()) {
        LoadRoutine(kBlockSumRoutineNewer, sizeof kBlockSumRoutineNewer, kRoutineBlockSums);
      } else {
        LoadRoutine(kGangBlockSumRoutineOlder, sizeof kGangBlockSumRoutineOlder, kRoutineBlockSums);
      }
    }
    const uint8_t bankByte = IsNewer()
                                 ? static_cast<uint8_t>(bank | dbg::memctr::kXmap)
                                 : static_cast<uint8_t>((bank * 16 + 1) | dbg::memctr::kMunif);
    // The order in which the routine picks them up: bank byte, code address high and low, words
    // per block, number of blocks.
    const uint8_t params[5] = {bankByte, static_cast<uint8_t>(code >> 8),
                               static_cast<uint8_t>(code), static_cast<uint8_t>(blockSize / 2),
                               static_cast<uint8_t>(count)};
    // The parameters lie 128 bytes above the routine's start. A sum routine that grew beyond 128
    // bytes would be overwritten by them.
    Tgt_Dbg_Write_Xdata_Gang(g_ramLoadAddr + 0x80, params, 5);
    Tgt_Dbg_Run_From_Flagged(g_ramRunAddr);
    Adapter_Wait_Line_Gang(dbg::kHaltedLine, 10000);
    std::vector<uint8_t> raw(static_cast<size_t>(3 * count) * kGangTargets);
    // The results come in two reads when they are more than a read holds.
    if (Tgt_Dbg_Read_Data_Gang(0x20, raw.data(), 3 * count) != 1) return false;
    for (int32_t b = 0; b < count; ++b) {
      for (int t = 0; t < kGangTargets; ++t) {
        // Three bytes per block, low byte first, as the routine stores them.
        sums[b * kGangTargets + t] = raw[Gang_Index(3 * b, t)] |
                                     raw[Gang_Index(3 * b + 1, t)] << 8 |
                                     raw[Gang_Index(3 * b + 2, t)] << 16;
      }
    }
  }
  // Runs after the routine's results are in, because the routine also summed the blocks in the
  // window and those values have to be replaced by sums of bytes really read from flash.
  for (int32_t b = 0; b < count; ++b) {
    if (!inWindow(b)) continue;
    std::vector<uint8_t> block(static_cast<size_t>(blockSize) * kGangTargets);
    if (!ReadCode(addr + b * blockSize, block.data(), blockSize)) return false;
    for (int t = 0; t < kGangTargets; ++t)
      sums[b * kGangTargets + t] = HostSum(block.data(), 0, blockSize, t);
  }
  return true;
}

namespace {

bool RangeSums(int32_t addr, int32_t len, uint32_t sums[kGangTargets]) {
  std::fill(sums, sums + kGangTargets, 0u);
  // Lengths count modulo 64 KB: 0x10000 becomes 0 and gives sums of 0 with true, so callers have
  // to split ranges of that size.
  len &= 0xFFFF;
  len &= ~1;
  if (len == 0) return true;
  // The bits from 15 up number the 32 KB bank. Cached sums of another bank are dropped before the
  // range is looked at.
  if (g_cacheAddr != kSumCacheEmpty && ((addr ^ g_cacheAddr) & 0xF8000) != 0)
    Gang_Clear_Sum_Cache();
  uint32_t blocks[kMaxBlocks * kGangTargets];
  // A range shorter than one block does not fit the cache's grid, so it is summed directly as one
  // small block and the cache is left empty.
  if (len < kBlock) {
    const bool ok = Tgt_Gang_Sum_Blocks(1, addr, len, blocks);
    Gang_Clear_Sum_Cache();
    if (!ok) return false;
    std::copy(blocks, blocks + kGangTargets, sums);
    return true;
  }
  const int32_t k = len / kBlock;
  // The bytes after the last whole block: one block of their own, without
  // which no range of such a length would ever sum as blank.
  const int32_t tail = len - k * kBlock;
  // On failure this also clears what the whole blocks have added up, so that a failed range leaves
  // zeros and not a partial sum.
  const auto addTail = [&]() {
    if (tail == 0) return true;
    if (!Tgt_Gang_Sum_Blocks(1, addr + k * kBlock, tail, blocks)) {
      std::fill(sums, sums + kGangTargets, 0u);
      return false;
    }
    for (int t = 0; t < kGangTargets; ++t) sums[t] += blocks[t];
    return true;
  };
  const int32_t code = CodeAddress(addr);
  // True only when the whole range lies in the RAM window. Its blocks are then read and summed on
  // the host, and the cache is not used for them.
  const bool inside = code >= g_ramWindowStart && code <= g_ramWindowEnd - len + 1;
  if (!inside) {
    for (int32_t done = 0; done < k;) {
      const int32_t a = addr + done * kBlock;
      // A cached sum fits only if the address lies on the cache's own 128-byte grid. From 0x2000,
      // address 0x2380 is 896 bytes on and is block 7, while 0x2040 lies between two blocks and
      // forces a refill.
      const bool cached =
          g_cacheAddr != kSumCacheEmpty && a >= g_cacheAddr && (a - g_cacheAddr) % kBlock == 0 &&
          (a - g_cacheAddr) / kBlock < kMaxBlocks && ((a ^ g_cacheAddr) & 0xF8000) == 0;
      if (!cached) {
        // Fills 32 blocks, 4 KB, even if fewer are wanted, so that following ranges can be
        // answered without running the routine. The address is noted only after success.
        if (!Tgt_Gang_Sum_Blocks(kMaxBlocks, a, kBlock, g_cacheSums)) {
          Gang_Clear_Sum_Cache();
          std::fill(sums, sums + kGangTargets, 0u);
          return false;
        }
        g_cacheAddr = a;
      }
      const int32_t from = (a - g_cacheAddr) / kBlock;
      // Starting at block 7, the cache can serve 25 blocks. A range of 40 takes these, then
      // refills and takes the other 15.
      const int32_t n = std::min(k - done, kMaxBlocks - from);
      for (int32_t b = from; b < from + n; ++b) {
        for (int t = 0; t < kGangTargets; ++t) sums[t] += g_cacheSums[b * kGangTargets + t];
      }
      done += n;
    }
    return addTail();
  }
  bool ok = true;
  for (int32_t done = 0; done < k && ok;) {
    const int32_t n = std::min(k - done, kMaxBlocks);
    ok = Tgt_Gang_Sum_Blocks(n, addr + done * kBlock, kBlock, blocks);
    for (int32_t b = 0; b < n && ok; ++b) {
      for (int t = 0; t < kGangTargets; ++t) sums[t] += blocks[b * kGangTargets + t];
    }
    done += n;
  }
  Gang_Clear_Sum_Cache();
  if (!ok) std::fill(sums, sums + kGangTargets, 0u);
  return ok && addTail();
}

}  // namespace

int32_t Tgt_Gang_Range_Sums(int32_t compare, int32_t addr, int32_t len,
                            uint32_t sums[kGangTargets]) {
  const int32_t even = (len & 0xFFFF) & ~1;
  // The expected sum is taken over the same shortened length that RangeSums uses. Without compare
  // it is 0, and the returned bits then say which sums are 0.
  const uint32_t expected = compare == 1 ? Code_Word_Sum_Range(addr, even) : 0;
  const bool ok = RangeSums(addr, len, sums);
  // Starts with all six lines and removes those that differ; a failed sum removes them all.
  // Inactive lines are not filtered, so callers combine the result with their own mask.
  int32_t result = 0x3F;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!ok || sums[t] != expected) result &= ~Line(t);
  }
  return result;
}

// ---- verification, blank check and reads -------------------------------------

int32_t Tgt_Verify_Checksum_Gang() {
  std::fill(std::begin(g_gangTargetSums), std::end(g_gangTargetSums), 0u);
  // The lines that still match. A line once removed does not return, and the scan ends early when
  // none is left.
  uint8_t running = Active();
  const int32_t end = g_flashEnd;
  int32_t words = 0;
  for (int32_t a = 0; a + 1 <= end; a += 2)
    words += (g_verifyMask[a] || g_verifyMask[a + 1]) ? 1 : 0;
  // The extra 2 keeps the division valid for an empty mask and holds the progress below 100 while
  // the scan runs.
  const int32_t denominator = 2 + words;
  int32_t used = 0;
  Show_Progress(0);
  int32_t runStart = -1;
  int32_t runLength = 0;
  bool readFailed = false;
  // Sums the collected run of fully masked words on the targets and resets it; with no run open it
  // does nothing. Without andIn the lines are not judged here, and the run counts only towards the
  // totals compared at the end.
  const auto closeRun = [&](bool andIn) {
    if (runStart < 0) return;
    uint32_t sums[kGangTargets];
    const int32_t lines = Tgt_Gang_Range_Sums(1, runStart, runLength, sums);
    if (andIn) running &= static_cast<uint8_t>(lines);
    for (int t = 0; t < kGangTargets; ++t) g_gangTargetSums[t] += sums[t];
    Show_Progress(100 * used / denominator);
    runStart = -1;
    runLength = 0;
  };
  for (int32_t a = 0; a + 1 <= end && running != 0; a += 2) {
    const bool low = g_verifyMask[a] != 0;
    const bool high = g_verifyMask[a + 1] != 0;
    if (low && high) {
      if (runStart < 0) runStart = a;
      runLength += 2;
      ++used;
      // A run also ends at each 128-byte boundary: one that starts at 0x1010 closes after the word
      // at 0x107E with a length of 0x70, and the next starts on the block grid that the cache
      // uses.
      if (runLength >= kBlock || (a & 0x7E) == 0x7E) closeRun(true);
      continue;
    }
    closeRun(true);
    if (running == 0) break;
    if (low != high) {
      ++used;
      uint8_t pair[2 * kGangTargets];
      if (!ReadCode(a, pair, 2)) {
        readFailed = true;
        continue;
      }
      for (int t = 0; t < kGangTargets; ++t) {
        // When just one byte of a word counts, the other is taken as 0xFF whatever the target
        // holds: a low byte 0x12 gives 0xFF12, a high byte 0x34 gives 0x34FF.
        const uint32_t word =
            low ? 0xFF00u + pair[Gang_Index(0, t)] : pair[Gang_Index(1, t)] * 256u + 0xFF;
        g_gangTargetSums[t] += word;
      }
    }
  }
  closeRun(false);
  Show_Progress(100 * used / denominator);
  Code_Word_Sum_Verify_Mask();
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Target_Line_Active(t)) continue;
    // Both tests are needed: the runs find where a target differs, and the total also covers the
    // single bytes and the last run, which were not compared on their own.
    const bool good =
        !readFailed && (running & Line(t)) != 0 && g_gangTargetSums[t] == g_expectedSum;
    // Only lowers the state: a target already marked 0 stays 0 even if its sums are right. The
    // function itself answers kResultOk, so the outcome is found here.
    g_gangState.verify[t] = good ? (g_gangState.verify[t] & 1) : 0;
  }
  return kResultOk;
}

namespace {

void Sum_Blank(int32_t addr, int32_t len, uint8_t results[kGangTargets]) {
  std::fill(results, results + kGangTargets, 0);
  // An even byte count times 0xFFFF, halved, is one 0xFFFF for each word: 128 bytes give 64 *
  // 0xFFFF = 4194240. Even 65534 bytes stay below 2^32 before the division.
  const uint32_t blank = static_cast<uint32_t>((len & 0xFFFF) & ~1) * 0xFFFFu / 2;
  // A target that sums as blank once keeps that result, and further attempts serve only those that
  // did not. The cache is cleared in between, since otherwise the same stored sums would simply be
  // compared again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    uint32_t sums[kGangTargets];
    const bool ok = RangeSums(addr, len, sums);
    bool all = true;
    for (int t = 0; t < kGangTargets; ++t) {
      if (!Target_Line_Active(t))
        results[t] = 1;
      else if (ok && sums[t] == blank)
        results[t] = 1;
      all &= results[t] == 1;
    }
    if (all) break;
    Gang_Clear_Sum_Cache();
  }
}

// One byte of every target, read: inactive targets count as blank.
void Byte_Blank(int32_t addr, uint8_t results[kGangTargets]) {
  // If all three reads fail, active targets count as not blank, so a lost connection cannot pass
  // as an empty chip.
  uint8_t bytes[kGangTargets] = {};
  bool read = false;
  for (int attempt = 0; attempt < 3 && !read; ++attempt) read = ReadCode(addr, bytes, 1);
  for (int t = 0; t < kGangTargets; ++t)
    results[t] = !Target_Line_Active(t) || (read && bytes[t] == 0xFF) ? 1 : 0;
}

}  // namespace

int32_t Tgt_Blank_Range_Gang(int32_t addr, int32_t len, uint8_t results[kGangTargets]) {
  // One sum, as ever, when it can take the range: below 64 KB, and its
  // blocks within a bank (the routine sums one bank at a time). It takes
  // an even length: the last byte of an odd range is read.
  const bool oneBank = addr >> 15 == (addr + len - 1) >> 15;
  if (len < kBlankSumLimit && (oneBank || addr % kBlock == 0)) {
    Sum_Blank(addr, len, results);
    // The sum left out the odd last byte, so its result is joined in with AND.
    if (len & 1) {
      uint8_t last[kGangTargets];
      Byte_Blank(addr + len - 1, last);
      for (int t = 0; t < kGangTargets; ++t) results[t] &= last[t];
    }
    return 1;
  }
  // Piece by piece: a target is blank only when every piece is; the check
  // ends when no active target is left blank.
  std::fill(results, results + kGangTargets, 1);
  for (int32_t a = addr, end = addr + len; a < end;) {
    // A piece of one byte is read, since a sum over it would cover no words at all.
    const int32_t n = Blank_Piece_Length(a, end);
    uint8_t piece[kGangTargets];
    if (n == 1) {
      Byte_Blank(a, piece);
    } else {
      Sum_Blank(a, n, piece);
    }
    bool anyBlank = false;
    for (int t = 0; t < kGangTargets; ++t) {
      results[t] &= piece[t];
      anyBlank |= Target_Line_Active(t) && results[t] == 1;
    }
    if (!anyBlank) break;
    a += n;
  }
  return 1;
}

int32_t Tgt_Blank_Check_Gang() {
  for (int t = 0; t < kGangTargets; ++t) g_gangState.blank[t] = 1;
  // Per page and target, 0 means that the page was not reached, 1 that nothing was found there,
  // and 2 that it is not blank.
  std::memset(g_gangPageBlank, 0, sizeof g_gangPageBlank);
  int32_t counted = 0;
  for (int32_t p = 0; p < g_pageCount; ++p) {
    if (g_pageTable[p].start >= g_flashStart && g_pageTable[p].start < g_flashEnd) ++counted;
  }
  int32_t result = kResultOk;
  for (int32_t p = 0; p < g_pageCount; ++p) {
    // Targets found not blank are marked and the others checked on.
    bool anyStillBlank = false;
    for (int t = 0; t < kGangTargets; ++t)
      anyStillBlank |= Target_Line_Active(t) && g_gangState.blank[t] == 1;
    if (!anyStillBlank) break;
    const PageRecord& page = g_pageTable[p];
    uint8_t results[kGangTargets];
    Tgt_Blank_Range_Gang(page.start, page.size, results);
    for (int t = 0; t < kGangTargets; ++t) {
      g_gangPageBlank[p][t] = 1;
      if (Target_Line_Active(t) && results[t] != 1) {
        g_gangPageBlank[p][t] = 2;
        g_gangState.blank[t] = 2;
        result = kErrBlankCheck;
      }
    }
    Show_Progress((p + 1) * 100 / (1 + counted));
  }
  Show_Progress(100);
  return result;
}

int32_t Tgt_Read_Kbyte_Gang(int32_t addr, int32_t count) {
  if (count > 1024 || count <= 0 || addr < 0 || addr + count > kImageSize) return 0;
  const int32_t code = CodeAddress(addr);
  // Only a full kilobyte clear of the RAM window takes the shortcut through the sums.
  if (count == 1024 && (code + count - 1 < g_ramWindowStart || code > g_ramWindowEnd)) {
    uint32_t sums[kGangTargets];
    if (RangeSums(addr, count, sums)) {
      bool filledAll = true;
      for (int t = 0; t < kGangTargets && filledAll; ++t) {
        if (!Target_Line_Active(t)) continue;
        int fill = -1;
        // These two sums leave no doubt about the content: 0 needs every byte to be 0x00, and the
        // largest possible sum needs every byte to be 0xFF. The bytes can be filled in without
        // reading them.
        if (sums[t] == 0) fill = 0x00;
        if (sums[t] == kAllFfKbyteSum) fill = 0xFF;
        // One active target with other content sends the whole kilobyte to the normal read, which
        // overwrites what was already filled in for the others.
        if (fill < 0) {
          filledAll = false;
          break;
        }
        for (int32_t i = 0; i < count; ++i)
          g_gangReadBack[Gang_Index(addr + i, t)] = static_cast<uint8_t>(fill);
      }
      if (filledAll) return kResultOk;
    }
  }
  std::vector<uint8_t> buffer(static_cast<size_t>(count) * kGangTargets);
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!ReadCode(addr, buffer.data(), count)) continue;
    std::copy(buffer.begin(), buffer.end(), g_gangReadBack + Gang_Index(addr, 0));
    return kResultOk;
  }
  return kErrDataRead;
}

// ---- lock bits -------------------------------------------------------------

int32_t Tgt_Dbg_Read_Lock_Gang(GangByteRecord& out) {
  // Per target, 0xFF means no lock seen or no answer, and 0 means debug locked. Another value is
  // the lock byte read from an older chip's information page.
  out.fill(0xFF);
  GangByteRecord status{};
  Tgt_Dbg_Read_Status_Gang(status);
  for (int t = 0; t < kGangTargets; ++t) {
    if (Target_Line_Active(t) && status[t] != 0xFF && (status[t] & dbg::status::kDebugLocked))
      out[t] = 0;
  }
  if (!IsNewer()) {
    Tgt_Dbg_Command_Arg(0, dbg::CommandByte(dbg::kWrConfig), dbg::config::kInfoPage);
    GangByteRecord bytes{};
    if (Tgt_Read_Code_Byte_Per_Target_Gang(WordSize() - 1, bytes) == 1) {
      for (int t = 0; t < kGangTargets; ++t) {
        if (Target_Line_Active(t) && bytes[t] != 0xFF && out[t] != 0) {
          out[t] = bytes[t];
          g_gangDebug.lockBytes[t] = bytes[t];
        }
      }
    }
  }
  Tgt_Dbg_Enter_Debug();
  return kResultOk;
}

int32_t Tgt_Dbg_Write_Lock_Gang() {
  if (IsNewer()) {
    int32_t groups = 0;
    uint8_t lockBytes[16];
    Code_Build_Lock_Bytes(&groups, lockBytes);
    uint8_t back[16 * kGangTargets];
    // Compares the lock bytes in flash and renews the lock state of each active target. A failed
    // read counts as a difference in all of them, so a lock that could not be confirmed is not
    // reported as set.
    const auto check = [&] {
      const bool read = ReadCode(g_lockLocation, back, 16);
      uint8_t differs = read ? Differing(back, lockBytes, 16, false) : Active();
      for (int t = 0; t < kGangTargets; ++t) {
        if (Target_Line_Active(t)) g_gangState.lock[t] = (differs & Line(t)) ? 0 : 1;
      }
      return differs;
    };
    // Writes only if some active target differs, and then checks again, so the lock states
    // describe flash after the write.
    if (check() != 0) {
      g_gangOps.writeBlock(g_lockLocation, lockBytes, 16);
      check();
    }
    return kResultOk;
  }
  // With the information page selected, the write to address 0 below goes there and not to the
  // program. The flush makes sure that the selection is sent first.
  Tgt_Dbg_Command_Arg(0, dbg::CommandByte(dbg::kWrConfig), dbg::config::kInfoPage);
  Link_Flush(1);
  const uint8_t lock = static_cast<uint8_t>(FlashLockProtectionBits);
  // Four equal bytes fill a whole word with either word size, so the byte at WordSize() - 1 read
  // back below holds the value in both cases.
  const uint8_t four[4] = {lock, lock, lock, lock};
  g_gangOps.writeBlock(0, four, 4);
  for (int t = 0; t < kGangTargets; ++t) g_gangState.lock[t] = 0;
  // With bit 0 set debug access stays open, and the byte can be read back and compared. With it
  // clear the chip closes after the new debug entry, and its locked status is the proof instead.
  if (lock & 1) {
    GangByteRecord bytes{};
    if (Tgt_Read_Code_Byte_Per_Target_Gang(WordSize() - 1, bytes) == 1) {
      for (int t = 0; t < kGangTargets; ++t) {
        if (Target_Line_Active(t) && bytes[t] == lock) g_gangState.lock[t] = 1;
      }
    }
    Tgt_Dbg_Enter_Debug();
  } else {
    Tgt_Dbg_Enter_Debug();
    GangByteRecord status{};
    if (Tgt_Dbg_Read_Status_Gang(status) == 1) {
      for (int t = 0; t < kGangTargets; ++t) {
        if (Target_Line_Active(t) && status[t] != 0xFF && (status[t] & dbg::status::kDebugLocked))
          g_gangState.lock[t] = 1;
      }
    }
  }
  return kResultOk;
}

// ---- IEEE addresses ----------------------------------------------------------

int32_t Tgt_Dbg_Read_Ieee_Gang() {
  uint8_t bytes[8 * kGangTargets];
  bool lsbFirst = IEEEAddrLSBfirst == 1;
  // The address from the information area comes through XDATA with its least significant byte
  // first, whatever the setting for the flash copy says. If it has fewer than 8 bytes, the upper
  // ones stay 0.
  if (IEEEAddressOption == 0 && g_ieeeSize > 0) {
    std::fill(std::begin(bytes), std::end(bytes), 0);
    const int32_t r =
        Tgt_Dbg_Read_Xdata_Gang(g_infoAddr + g_ieeeOffset, bytes, std::min(g_ieeeSize, 8));
    if (r != 1) return kErrDataRead;
    lsbFirst = true;
  } else if (!ReadCode(Code_Ieee_Location(0), bytes, 8)) {
    return kErrDataRead;
  }
  for (int t = 0; t < kGangTargets; ++t) {
    uint64_t value = 0;
    if (Target_Line_Active(t)) {
      for (int i = 0; i < 8; ++i)
        value |= uint64_t{bytes[Gang_Index(i, t)]} << (lsbFirst ? 8 * i : 8 * (7 - i));
    }
    g_gangDebug.ieeeRead[t] = value;
  }
  return kResultOk;
}

int32_t Tgt_Dbg_Write_Ieee_Gang(const uint64_t values[kGangTargets]) {
  uint8_t wanted[8 * kGangTargets];
  for (int t = 0; t < kGangTargets; ++t) {
    uint8_t b[8];
    IeeeBytes(values[t], b);
    for (int i = 0; i < 8; ++i) wanted[Gang_Index(i, t)] = b[i];
  }
  const int32_t location = Code_Ieee_Location(0);
  uint8_t have[8 * kGangTargets];
  if (!ReadCode(location, have, 8)) return kResultOutOfRange;
  // The active targets that already hold their value. If that is all of them, nothing is written,
  // so a repeated call does no harm.
  const uint8_t holding = static_cast<uint8_t>(Active() & ~Differing(have, wanted, 8, true));
  if (holding == Active()) return kResultOk;
  // Only a target that does not hold its value yet needs the location blank.
  static const uint8_t kBlank[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const uint8_t used = Differing(have, kBlank, 8, false);
  // Flash bits can only be cleared without an erase, so a target with other data there stops the
  // write: 18 means the location is occupied, 20 a refused write, 22 a difference on reading back.
  if ((used & ~holding & Active()) != 0) return 18;
  if (Tgt_Dbg_Write_Flash_Per_Target_Gang(location, 0, wanted, 8) != kResultOk) return 20;
  if (!ReadCode(location, have, 8)) return kResultOutOfRange;
  return Differing(have, wanted, 8, true) != 0 ? 22 : kResultOk;
}

int32_t Tgt_Write_Ieee_Page_Gang(const uint64_t values[kGangTargets]) {
  // The direct write is tried first because it needs no erase. Any other answer than kResultOk
  // leads to rewriting the whole page.
  if (Tgt_Dbg_Write_Ieee_Gang(values) == kResultOk) return kResultOk;
  const int32_t location = Code_Ieee_Location(0);
  int32_t p = Code_Page_Of(location);
  if (p < 0) p = g_pageCount - 1;
  if (p < 0) return kResultOutOfRange;
  const int32_t start = g_pageTable[p].start;
  const int32_t size = std::clamp(g_pageTable[p].size, 1, 2048);
  std::vector<uint8_t> page(static_cast<size_t>(size) * kGangTargets);
  // The page must be in host memory before the erase, as this copy is then the only one of the
  // other data on it. Without a full read nothing is erased.
  if (!ReadCode(start, page.data(), size)) return kResultOutOfRange;
  const std::vector<uint8_t> blank(static_cast<size_t>(size), 0xFF);
  // The erase reaches all active targets together, even if just one has data in the page; each
  // then gets its own copy back.
  if (Differing(page.data(), blank.data(), size, false) != 0) Tgt_Dbg_Erase_Page_Gang(start);
  for (int t = 0; t < kGangTargets; ++t) {
    uint8_t b[8];
    IeeeBytes(values[t], b);
    // The bound on size drops address bytes that would fall beyond the page copy.
    for (int i = 0; i < 8 && location - start + i < size; ++i)
      page[Gang_Index(location - start + i, t)] = b[i];
  }
  if (Tgt_Dbg_Write_Flash_Per_Target_Gang(start, 0, page.data(), size) != kResultOk) return 20;
  std::vector<uint8_t> back(page.size());
  if (!ReadCode(start, back.data(), size)) return kResultOutOfRange;
  return Differing(back.data(), page.data(), size, true) != 0 ? 22 : kResultOk;
}

// ---- retained data -------------------------------------------------------------

int32_t Tgt_Read_Retain_Data_Gang() {
  if (RetainFlashDataEn != 1) return kResultOk;
  // The restore computes the size in the same way. Both must agree, or it would compare and write
  // bytes that were never read.
  const int32_t size = std::min(Code_Retain_Size(), kGangRetainMax);
  if (size <= 0) return 0;
  return ReadCode(RetainStartAddr, g_gangRetain, size) ? kResultOk : kErrDataRead;
}

int32_t Tgt_Restore_Retain_Data_Gang() {
  if (RetainFlashDataEn != 1) return kResultOk;
  const int32_t size = std::min(Code_Retain_Size(), kGangRetainMax);
  if (size <= 0) return 0;
  std::vector<uint8_t> now(static_cast<size_t>(size) * kGangTargets);
  if (!ReadCode(RetainStartAddr, now.data(), size)) {
    // Unread data are not known to be kept.
    for (int t = 0; t < kGangTargets; ++t) {
      if (Target_Line_Active(t)) g_gangState.retain[t] = 0;
    }
    return kErrDataRead;
  }
  // If no erase touched the area, the data are still there, and writing them again is spared.
  if (Differing(now.data(), g_gangRetain, size, true) == 0) return kResultOk;
  Tgt_Dbg_Write_Flash_Per_Target_Gang(RetainStartAddr, 0, g_gangRetain, size);
  const bool read = ReadCode(RetainStartAddr, now.data(), size);
  // A failed read back counts against all active targets. The return value is still kResultOk, and
  // the targets that lost data are found in g_gangState.retain.
  const uint8_t differs = read ? Differing(now.data(), g_gangRetain, size, true) : Active();
  for (int t = 0; t < kGangTargets; ++t) {
    if (differs & Line(t)) g_gangState.retain[t] = 0;
  }
  return kResultOk;
}
