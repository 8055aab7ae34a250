// Word sums computed on the target, with their cache, and the fill of a
// kilobyte of read-back from its sum.
#include <algorithm>
#include <cstring>

#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/ccdebug/flash_internal.h"
#include "engine/ccdebug/ram_routines.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/target/family_ops.h"
#include "engine/target/target_state.h"
#include "protocol/ccdebug.h"

namespace dbg = protocol::ccdebug;

using ccflash::IsNewer;
using ccflash::LoadRoutine;

namespace {

constexpr int32_t kBlock = 128;     // bytes per cached block sum
constexpr int32_t kMaxBlocks = 32;  // block sums per routine run

// Cached block sums from g_sumCacheAddr on.
uint32_t g_cachedSums[kMaxBlocks];
int32_t g_cachedCount = 0;

// True when the flash range [addr, addr + len) is seen by the CPU outside
// the RAM window and within one bank, so that a target routine can sum it.
bool Summable(int32_t addr, int32_t len) {
  if (len <= 0) return false;
  if (Cpu_Bank(addr) != Cpu_Bank(addr + len - 1)) return false;
  const int32_t first = Cpu_Address(addr);
  const int32_t last = first + len - 1;
  return last < g_ramWindowStart || first > g_ramWindowEnd;
}

uint32_t WordSum(const uint8_t* bytes, int32_t len) {
  uint32_t sum = 0;
  for (int32_t i = 0; i + 1 < len; i += 2) sum += bytes[i] | (bytes[i + 1] << 8);
  return sum;
}

// Host sum of one block read through slot 6.
bool HostBlockSum(int32_t addr, int32_t n, uint32_t* sum) {
  uint8_t buffer[256];
  if (g_familyOps.readBlock == nullptr || g_familyOps.readBlock(addr, buffer, n) != 1) return false;
  *sum = WordSum(buffer, n);
  return true;
}

// Runs the block-sum routine over `count` blocks of n bytes from addr.
bool TargetBlockSums(int32_t count, int32_t addr, int32_t n, uint32_t* sums) {
  if (g_ramRoutine != kRoutineBlockSums) {
    LoadRoutine(IsNewer() ? kBlockSumRoutineNewer : kBlockSumRoutineOlder,
                IsNewer() ? sizeof(kBlockSumRoutineNewer) : sizeof(kBlockSumRoutineOlder),
                kRoutineBlockSums);
    Tgt_Clear_Sum_Cache();
  }
  const int32_t cpu = Cpu_Address(addr);
  const int32_t bank = Cpu_Bank(addr);
  const uint8_t bankByte = IsNewer()
                               ? static_cast<uint8_t>(bank | dbg::memctr::kXmap)
                               : static_cast<uint8_t>(((bank << 4) + 1) | dbg::memctr::kMunif);
  const uint8_t params[5] = {bankByte, static_cast<uint8_t>(cpu >> 8), static_cast<uint8_t>(cpu),
                             static_cast<uint8_t>(n / 2), static_cast<uint8_t>(count)};
  Tgt_Dbg_Write_Xdata(g_ramLoadAddr + 0x80, params, 5);
  Tgt_Dbg_Run_From_Flagged(g_ramRunAddr);
  Adapter_Wait_Line(dbg::kHaltedLine, 10000);
  uint8_t raw[3 * kMaxBlocks];
  if (Tgt_Dbg_Read_Data(0x20, raw, 3 * count) != 1) return false;
  for (int32_t i = 0; i < count; ++i)
    sums[i] = raw[3 * i] | (raw[3 * i + 1] << 8) | (raw[3 * i + 2] << 16);
  return true;
}

// Sum of k whole blocks of 128 bytes from addr, without the cache.
bool DirectSum(int32_t addr, int32_t k, uint32_t* sum) {
  uint32_t sums[kMaxBlocks];
  for (int32_t done = 0; done < k;) {
    const int32_t n = std::min(kMaxBlocks, k - done);
    if (Tgt_Dbg_Block_Sums(n, addr + done * kBlock, kBlock, sums) != 1) return false;
    for (int32_t i = 0; i < n; ++i) *sum += sums[i];
    done += n;
  }
  return true;
}

// Sum of up to 256 bytes at a time, as single blocks.
bool PieceSum(int32_t addr, int32_t d, uint32_t* sum) {
  for (int32_t done = 0; done < d;) {
    const int32_t n = std::min(256, d - done);
    uint32_t s = 0;
    if (Tgt_Dbg_Block_Sums(1, addr + done, n, &s) != 1) return false;
    *sum += s;
    done += n;
  }
  return true;
}

}  // namespace

int32_t Tgt_Dbg_Block_Sums(int32_t count, int32_t addr, int32_t len, uint32_t* sums) {
  std::fill(sums, sums + std::clamp(count, 0, kMaxBlocks), 0u);
  const int32_t n = std::min(len & 0xFFFE, 256);
  count = std::min(count, kMaxBlocks);
  if (count < 1) return 0;
  if (n == 0) return 1;
  if (addr < 0 || addr + count * n > 0x40000) return 0;
  // Runs of blocks that the CPU sees outside the RAM window go to the
  // target routine; the others are read and summed here.
  for (int32_t b = 0; b < count;) {
    const int32_t a = addr + b * n;
    if (!Summable(a, n)) {
      if (!HostBlockSum(a, n, &sums[b])) return 0;
      ++b;
      continue;
    }
    int32_t run = 1;
    while (b + run < count && Summable(addr + (b + run) * n, n) &&
           Cpu_Bank(addr + (b + run) * n) == Cpu_Bank(a))
      ++run;
    if (!TargetBlockSums(run, a, n, sums + b)) return 0;
    b += run;
  }
  return 1;
}

int32_t Tgt_Dbg_Range_Sum(int32_t compare, int32_t addr, int32_t len, uint32_t* sum) {
  const int32_t d = len & 0xFFFE;
  *sum = 0;
  const uint32_t expected = compare ? Code_Word_Sum_Range(addr, d) : 0;
  if (g_sumCacheAddr != kSumCacheEmpty && Cpu_Bank(addr) != Cpu_Bank(g_sumCacheAddr))
    Tgt_Clear_Sum_Cache();
  bool ok = true;
  if (d >= kBlock) {
    const int32_t k = d / kBlock;
    const int32_t whole = k * kBlock;
    if (Summable(addr, whole) && k <= kMaxBlocks) {
      const int32_t start = g_sumCacheAddr;
      const bool cached = start != kSumCacheEmpty && addr >= start &&
                          addr + whole <= start + g_cachedCount * kBlock &&
                          (addr - start) % kBlock == 0;
      if (!cached) {
        // Fetch as many blocks as the bank holds, up to 32, and keep them.
        const int32_t inBank = (0x8000 - (addr & 0x7FFF)) / kBlock;
        const int32_t fetch = std::min(kMaxBlocks, inBank);
        uint32_t fresh[kMaxBlocks];
        if (Tgt_Dbg_Block_Sums(fetch, addr, kBlock, fresh) != 1) {
          Tgt_Clear_Sum_Cache();
          return 0;
        }
        std::copy(fresh, fresh + fetch, g_cachedSums);
        g_cachedCount = fetch;
        g_sumCacheAddr = addr;
      }
      const int32_t first = (addr - g_sumCacheAddr) / kBlock;
      for (int32_t i = 0; i < k; ++i) *sum += g_cachedSums[first + i];
    } else {
      ok = DirectSum(addr, k, sum);
      Tgt_Clear_Sum_Cache();
    }
    if (ok && d > whole) ok = PieceSum(addr + whole, d - whole, sum);
  } else {
    ok = PieceSum(addr, d, sum);
    Tgt_Clear_Sum_Cache();
  }
  if (!ok) return 0;
  return compare && *sum != expected ? 0 : 1;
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
