// Block sums on the targets and their cache, and what is built on them:
// verification by sums, blank checks and the sums of a kilobyte's quick
// fill.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/ccdebug/ram_routines.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/target/loops.h"
#include "engine/target/progress.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/debug_gang_internal.h"
#include "gang/engine/transfer.h"
#include "protocol/ccdebug.h"

namespace dbg = protocol::ccdebug;

using gangdbg::Active;
using gangdbg::IsNewer;
using gangdbg::Line;
using gangdbg::LoadRoutine;
using gangdbg::ReadCode;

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

constexpr int32_t kBlock = 128;
constexpr int32_t kMaxBlocks = 32;

// The cache of block sums: sums of kMaxBlocks blocks of kBlock bytes per
// target from g_cacheAddr on.
int32_t g_cacheAddr = kSumCacheEmpty;
uint32_t g_cacheSums[kMaxBlocks * kGangTargets];

int32_t CodeAddress(int32_t addr) {
  return Cpu_Address(addr);
}

// Word sum of n bytes of target t in an interleaved buffer from element
// `at` (little-endian words).
uint32_t HostSum(const uint8_t* buffer, int32_t at, int32_t n, int t) {
  uint32_t sum = 0;
  for (int32_t i = 0; i + 1 < n; i += 2)
    sum += buffer[Gang_Index(at + i, t)] | buffer[Gang_Index(at + i + 1, t)] << 8;
  return sum;
}

// Range sums with failure reported: false when a routine run or read did
// not come back (sums then 0).
bool RangeSums(int32_t addr, int32_t len, uint32_t sums[kGangTargets]);

}  // namespace

void Gang_Clear_Sum_Cache() {
  g_cacheAddr = kSumCacheEmpty;
  Tgt_Clear_Sum_Cache();
}

// ---- sums ------------------------------------------------------------------

bool Tgt_Gang_Sum_Blocks(int32_t count, int32_t addr, int32_t blockSize, uint32_t* sums) {
  std::fill(sums, sums + kMaxBlocks * kGangTargets, 0u);
  blockSize &= ~1;
  blockSize = std::min(blockSize, 256);
  count = std::min(count, kMaxBlocks);
  if (count < 1) return false;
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
    const uint8_t params[5] = {bankByte, static_cast<uint8_t>(code >> 8),
                               static_cast<uint8_t>(code), static_cast<uint8_t>(blockSize / 2),
                               static_cast<uint8_t>(count)};
    Tgt_Dbg_Write_Xdata_Gang(g_ramLoadAddr + 0x80, params, 5);
    Tgt_Dbg_Run_From_Flagged(g_ramRunAddr);
    Adapter_Wait_Line_Gang(dbg::kHaltedLine, 10000);
    std::vector<uint8_t> raw(static_cast<size_t>(3 * count) * kGangTargets);
    // The results come in two reads when they are more than a read holds.
    if (Tgt_Dbg_Read_Data_Gang(0x20, raw.data(), 3 * count) != 1) return false;
    for (int32_t b = 0; b < count; ++b) {
      for (int t = 0; t < kGangTargets; ++t) {
        sums[b * kGangTargets + t] = raw[Gang_Index(3 * b, t)] |
                                     raw[Gang_Index(3 * b + 1, t)] << 8 |
                                     raw[Gang_Index(3 * b + 2, t)] << 16;
      }
    }
  }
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
  len &= 0xFFFF;
  len &= ~1;
  if (len == 0) return true;
  if (g_cacheAddr != kSumCacheEmpty && ((addr ^ g_cacheAddr) & 0xF8000) != 0)
    Gang_Clear_Sum_Cache();
  uint32_t blocks[kMaxBlocks * kGangTargets];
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
  const bool inside = code >= g_ramWindowStart && code <= g_ramWindowEnd - len + 1;
  if (!inside) {
    for (int32_t done = 0; done < k;) {
      const int32_t a = addr + done * kBlock;
      const bool cached =
          g_cacheAddr != kSumCacheEmpty && a >= g_cacheAddr && (a - g_cacheAddr) % kBlock == 0 &&
          (a - g_cacheAddr) / kBlock < kMaxBlocks && ((a ^ g_cacheAddr) & 0xF8000) == 0;
      if (!cached) {
        if (!Tgt_Gang_Sum_Blocks(kMaxBlocks, a, kBlock, g_cacheSums)) {
          Gang_Clear_Sum_Cache();
          std::fill(sums, sums + kGangTargets, 0u);
          return false;
        }
        g_cacheAddr = a;
      }
      const int32_t from = (a - g_cacheAddr) / kBlock;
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
  const uint32_t expected = compare == 1 ? Code_Word_Sum_Range(addr, even) : 0;
  const bool ok = RangeSums(addr, len, sums);
  int32_t result = 0x3F;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!ok || sums[t] != expected) result &= ~Line(t);
  }
  return result;
}

// ---- verification, blank check and reads -------------------------------------

int32_t Tgt_Verify_Checksum_Gang() {
  std::fill(std::begin(g_gangTargetSums), std::end(g_gangTargetSums), 0u);
  uint8_t running = Active();
  const int32_t end = g_flashEnd;
  int32_t words = 0;
  for (int32_t a = 0; a + 1 <= end; a += 2)
    words += (g_verifyMask[a] || g_verifyMask[a + 1]) ? 1 : 0;
  const int32_t denominator = 2 + words;
  int32_t used = 0;
  Show_Progress(0);
  int32_t runStart = -1;
  int32_t runLength = 0;
  bool readFailed = false;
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
    const bool good =
        !readFailed && (running & Line(t)) != 0 && g_gangTargetSums[t] == g_expectedSum;
    g_gangState.verify[t] = good ? (g_gangState.verify[t] & 1) : 0;
  }
  return kResultOk;
}

namespace {

void Sum_Blank(int32_t addr, int32_t len, uint8_t results[kGangTargets]) {
  std::fill(results, results + kGangTargets, 0);
  const uint32_t blank = static_cast<uint32_t>((len & 0xFFFF) & ~1) * 0xFFFFu / 2;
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

int32_t Tgt_Gang_Sums_Of_Range(int32_t addr, int32_t len, uint32_t sums[kGangTargets]) {
  return RangeSums(addr, len, sums) ? 1 : 0;
}
