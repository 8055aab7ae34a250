// Word sums computed on the targets, with their cache, and the fill of a
// kilobyte of read-back from its sum.
#include <algorithm>
#include <cstring>

#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/ccdebug/flash_internal.h"
#include "engine/ccdebug/ram_routines.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/target/dispatch.h"
#include "engine/target/target_state.h"
#include "protocol/ccdebug.h"

namespace dbg = protocol::ccdebug;

using ccflash::IsNewer;

namespace {

constexpr int32_t kBlock = 128;     // bytes per cached block sum
constexpr int32_t kMaxBlocks = 32;  // block sums per routine run

// The cache: every target's sums of g_cachedCount blocks from
// g_sumCacheAddr on, [block][target].
uint32_t g_cachedSums[kMaxBlocks][kMaxTargets];
int32_t g_cachedCount = 0;

// True when the CPU addresses [first, first + len) reach into the RAM
// window, where the CPU sees RAM instead of the flash.
bool InWindow(int32_t first, int32_t len) {
  return first <= g_ramWindowEnd && first + len - 1 >= g_ramWindowStart;
}

// True when the flash range [addr, addr + len) is seen by the CPU outside
// the RAM window and within one bank, so that a target routine can sum it.
bool Summable(int32_t addr, int32_t len) {
  if (len <= 0) return false;
  if (Cpu_Bank(addr) != Cpu_Bank(addr + len - 1)) return false;
  return !InWindow(Cpu_Address(addr), len);
}

// Every target's sum of one block of n bytes, read: into sums[t].
bool HostBlockSum(const TargetAccess& access, int32_t addr, int32_t n, uint32_t* sums) {
  uint8_t buffer[256 * kMaxTargets];
  if (Tgt_Read_Block(addr, buffer, n, access) != 1) return false;
  for (int32_t t = 0; t < Target_Count(access); ++t) {
    uint32_t sum = 0;
    for (int32_t i = 0; i + 1 < n; i += 2)
      sum += buffer[Target_Index(access, i, t)] | buffer[Target_Index(access, i + 1, t)] << 8;
    sums[t] = sum;
  }
  return true;
}

// Runs the block-sum routine over `count` blocks of n bytes from addr:
// block b of target t into sums[Target_Index(access, b, t)].
bool TargetBlockSums(const TargetAccess& access, int32_t count, int32_t addr, int32_t n,
                     uint32_t* sums) {
  if (g_ramRoutine != kRoutineBlockSums) {
    if (IsNewer()) {
      access.writeXdata(g_ramLoadAddr, kBlockSumRoutineNewer, sizeof(kBlockSumRoutineNewer));
    } else {
      access.writeXdata(g_ramLoadAddr, access.blockSumRoutineOlder,
                        access.blockSumRoutineOlderSize);
    }
    g_ramRoutine = kRoutineBlockSums;
    Tgt_Clear_Sum_Cache();
  }
  const int32_t cpu = Cpu_Address(addr);
  const int32_t bank = Cpu_Bank(addr);
  const uint8_t bankByte = IsNewer()
                               ? static_cast<uint8_t>(bank | dbg::memctr::kXmap)
                               : static_cast<uint8_t>(((bank << 4) + 1) | dbg::memctr::kMunif);
  const uint8_t params[5] = {bankByte, static_cast<uint8_t>(cpu >> 8), static_cast<uint8_t>(cpu),
                             static_cast<uint8_t>(n / 2), static_cast<uint8_t>(count)};
  access.writeXdata(g_ramLoadAddr + 0x80, params, 5);
  Tgt_Dbg_Run_From_Flagged(g_ramRunAddr);
  access.waitLine(dbg::kHaltedLine, 10000);
  uint8_t raw[3 * kMaxBlocks * kMaxTargets];
  if (access.readData(0x20, raw, 3 * count) != 1) return false;
  for (int32_t b = 0; b < count; ++b) {
    for (int32_t t = 0; t < Target_Count(access); ++t) {
      sums[Target_Index(access, b, t)] = raw[Target_Index(access, 3 * b, t)] |
                                         raw[Target_Index(access, 3 * b + 1, t)] << 8 |
                                         raw[Target_Index(access, 3 * b + 2, t)] << 16;
    }
  }
  return true;
}

// Adds every target's block sums of `count` blocks of n bytes from addr
// to sums[t].
bool AddBlockSums(const TargetAccess& access, int32_t count, int32_t addr, int32_t n,
                  uint32_t* sums) {
  uint32_t blocks[kMaxBlocks * kMaxTargets];
  if (Tgt_Dbg_Block_Sums(count, addr, n, blocks, access) != 1) return false;
  for (int32_t b = 0; b < count; ++b) {
    for (int32_t t = 0; t < Target_Count(access); ++t) sums[t] += blocks[Target_Index(access, b, t)];
  }
  return true;
}

// True when the cache holds `need` blocks from the block at a.
bool Cached(int32_t a, int32_t need) {
  const int32_t start = g_sumCacheAddr;
  return start != kSumCacheEmpty && a >= start && (a - start) % kBlock == 0 &&
         (a - start) / kBlock + need <= g_cachedCount && Cpu_Bank(a) == Cpu_Bank(start);
}

// Adds the sums of k whole blocks from addr through the cache.
bool CachedSums(const TargetAccess& access, int32_t addr, int32_t k, uint32_t* sums) {
  for (int32_t done = 0; done < k;) {
    const int32_t a = addr + done * kBlock;
    if (!Cached(a, access.sumCacheWalks ? 1 : k - done)) {
      const int32_t inBank = (0x8000 - (a & 0x7FFF)) / kBlock;
      const int32_t fetch = access.sumCacheFetchWithinBank ? std::min(kMaxBlocks, inBank)
                                                           : kMaxBlocks;
      uint32_t fresh[kMaxBlocks * kMaxTargets];
      if (Tgt_Dbg_Block_Sums(fetch, a, kBlock, fresh, access) != 1) {
        Tgt_Clear_Sum_Cache();
        return false;
      }
      for (int32_t b = 0; b < fetch; ++b) {
        for (int32_t t = 0; t < Target_Count(access); ++t)
          g_cachedSums[b][t] = fresh[Target_Index(access, b, t)];
      }
      g_cachedCount = fetch;
      g_sumCacheAddr = a;
    }
    const int32_t from = (a - g_sumCacheAddr) / kBlock;
    const int32_t n = std::min(k - done, g_cachedCount - from);
    for (int32_t b = from; b < from + n; ++b) {
      for (int32_t t = 0; t < Target_Count(access); ++t) sums[t] += g_cachedSums[b][t];
    }
    done += n;
  }
  return true;
}

// Every target's word sum of the even length d from addr into sums[t].
bool RangeSums(const TargetAccess& access, int32_t addr, int32_t d, uint32_t* sums) {
  if (g_sumCacheAddr != kSumCacheEmpty && Cpu_Bank(addr) != Cpu_Bank(g_sumCacheAddr))
    Tgt_Clear_Sum_Cache();
  if (d < kBlock) {
    const bool ok = AddBlockSums(access, 1, addr, d, sums);
    Tgt_Clear_Sum_Cache();
    return ok;
  }
  const int32_t k = d / kBlock;
  const int32_t whole = k * kBlock;
  const int32_t cpu = Cpu_Address(addr);
  const bool cacheable = access.sumCacheWalks
                             ? !(cpu >= g_ramWindowStart && cpu <= g_ramWindowEnd - d + 1)
                             : Summable(addr, whole) && k <= kMaxBlocks;
  bool ok = true;
  if (cacheable) {
    ok = CachedSums(access, addr, k, sums);
  } else {
    for (int32_t done = 0; done < k && ok; done += kMaxBlocks)
      ok = AddBlockSums(access, std::min(kMaxBlocks, k - done), addr + done * kBlock, kBlock, sums);
    Tgt_Clear_Sum_Cache();
  }
  // The bytes after the last whole block: a block of their own.
  if (ok && d > whole) ok = AddBlockSums(access, 1, addr + whole, d - whole, sums);
  return ok;
}

}  // namespace

int32_t Tgt_Dbg_Block_Sums(int32_t count, int32_t addr, int32_t len, uint32_t* sums,
                           const TargetAccess& access) {
  std::fill(sums, sums + std::clamp(count, 0, kMaxBlocks) * access.targets, 0u);
  const int32_t n = std::min(len & 0xFFFE, 256);
  count = std::min(count, kMaxBlocks);
  if (count < 1) return 0;
  if (n == 0) return 1;
  if (addr < 0 || addr >= kImageSize) return 0;
  if (access.blockSumsOneRun) {
    // Blocks computed from the first one's CPU address on.
    const int32_t cpu = Cpu_Address(addr);
    bool routine = false;
    for (int32_t b = 0; b < count; ++b) routine |= !InWindow(cpu + b * n, n);
    if (routine && !TargetBlockSums(access, count, addr, n, sums)) return 0;
    for (int32_t b = 0; b < count; ++b) {
      if (InWindow(cpu + b * n, n) &&
          !HostBlockSum(access, addr + b * n, n, sums + Target_Index(access, b, 0)))
        return 0;
    }
    return 1;
  }
  if (addr + count * n > kImageSize) return 0;
  // Runs of blocks that the CPU sees outside the RAM window go to the
  // target routine; the others are read and summed here.
  for (int32_t b = 0; b < count;) {
    const int32_t a = addr + b * n;
    if (!Summable(a, n)) {
      if (!HostBlockSum(access, a, n, sums + Target_Index(access, b, 0))) return 0;
      ++b;
      continue;
    }
    int32_t run = 1;
    while (b + run < count && Summable(addr + (b + run) * n, n) &&
           Cpu_Bank(addr + (b + run) * n) == Cpu_Bank(a))
      ++run;
    if (!TargetBlockSums(access, run, a, n, sums + Target_Index(access, b, 0))) return 0;
    b += run;
  }
  return 1;
}

int32_t Tgt_Dbg_Range_Sum(int32_t compare, int32_t addr, int32_t len, uint32_t* sums,
                          const TargetAccess& access) {
  const int32_t d = len & 0xFFFE;
  std::fill(sums, sums + Target_Count(access), 0u);
  if (!RangeSums(access, addr, d, sums)) {
    std::fill(sums, sums + Target_Count(access), 0u);
    return 0;
  }
  if (!compare) return 1;
  const uint32_t expected = Code_Word_Sum_Range(addr, d);
  const uint8_t active = access.active();
  for (int32_t t = 0; t < Target_Count(access); ++t) {
    if ((active & (1u << t)) && sums[t] != expected) return 0;
  }
  return 1;
}

int32_t Tgt_Dbg_Quick_Fill_Kbyte(int32_t addr, int32_t len, const TargetAccess& access) {
  if (len != 1024 || !Summable(addr, len)) return 0;
  uint32_t sums[kMaxTargets] = {};
  if (access.rangeSums(addr, len, sums) != 1) return 0;
  const uint8_t active = access.active();
  uint8_t fill[kMaxTargets] = {};
  for (int32_t t = 0; t < Target_Count(access); ++t) {
    if (!(active & (1u << t))) continue;
    if (sums[t] == 0) {
      fill[t] = 0x00;
    } else if (sums[t] == 0x1FFFE00) {
      fill[t] = 0xFF;
    } else {
      return 0;
    }
  }
  for (int32_t t = 0; t < Target_Count(access); ++t) {
    if (!(active & (1u << t))) continue;
    for (int32_t i = 0; i < len; ++i) access.readBack[Target_Index(access, addr + i, t)] = fill[t];
  }
  return 1;
}
