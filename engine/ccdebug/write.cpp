// Flash writes through the RAM routine, for every target of an access: the
// same data to all, or each target's own records.
#include <algorithm>

#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/ccdebug/flash_internal.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/device/families.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "protocol/ccdebug.h"

namespace dbg = protocol::ccdebug;

using ccflash::IsNewer;
using ccflash::WordSize;

namespace {

// The largest block a write routine takes.
constexpr int32_t kBlockMax = 256;
// A block's elements: the header (word address high and low, word count),
// the bytes and 0xFF up to the end of the last word.
constexpr int32_t kBlockElements = 3 + kBlockMax + 4;

// Set by the range write while another chunk of the range follows.
int32_t g_blocksFollow = 0;

// Where a write's bytes come from: byte k of target t of the range.
struct Source {
  const uint8_t* bytes;
  int32_t first;    // element of byte 0
  int32_t len;      // bytes
  int32_t stride;   // elements per byte: 1, or the access's targets
  int32_t targets;  // the targets whose bytes differ: 1 for the same data
  uint8_t At(int32_t k, int32_t t) const { return bytes[(first + k) * stride + t]; }
};

// Sends a built block of n bytes at flash address addr: its data, the
// routine's run, the wait for its halt and the access's request around
// them.
int32_t SendBlock(const TargetAccess& access, int32_t addr, const uint8_t* block, int32_t n,
                  int32_t w, bool perTarget, bool last) {
  const int32_t words = (n + w - 1) / w;
  const int32_t timed = access.writeTimesPartWord ? words : n / w;
  access.writeStatusLead(last);
  access.writeBlockData(block, w * words + 3, perTarget);
  Tgt_Dbg_Run_From_Flagged(g_ramRunAddr);
  if (!(perTarget && access.writeEachWithoutDelay)) Tgt_Dbg_Add_Delay(timed * 18 + 100);
  access.waitLine(dbg::kHaltedLine, timed * 60 + 100);
  return access.writeBlockSend(addr, last, g_blocksFollow != 0);
}

int32_t WriteFlash(const TargetAccess& access, int32_t addr, const Source& source, bool perTarget) {
  Tgt_Clear_Sum_Cache();
  const int32_t len = source.len;
  if (access.writeChecksRange) {
    if (len <= 0) return kResultOk;
    // Beyond the 256 KB space is out of range, never folded back.
    if (addr < 0 || addr > kTopAddress || addr + len - 1 > g_flashEnd) return kResultOutOfRange;
  }
  const int32_t w = WordSize();
  const int32_t wanted = w == 2 ? kRoutineWriteW2 : kRoutineWriteW4;
  // Only the debug-interface family's chips take the routine.
  if (g_ramRoutine != wanted && (g_targetFamily == kFamilyDebug || g_targetFamily == kFamilyNone)) {
    // Loading the routine clears the result buffer: the statuses kept
    // there are read first.
    const int32_t result = access.writeStatusCheck();
    if (result != kResultOk) return result;
    Tgt_Dbg_Load_Flash_Routine(access);
  }
  const int32_t blockSize =
      std::clamp(IsNewer() ? access.writeBlockNewer : access.writeBlockOlder, w, kBlockMax);
  const int32_t targets = source.targets;
  const int32_t lead = addr & (w - 1) & 3;
  const int32_t start = addr - lead;  // the aligned stream starts here
  const int32_t total = len + lead;
  // Builds the block at offset `done` of the aligned stream (0xFF in front
  // of addr, then the data; every target's record side by side) and
  // answers whether it holds a byte to write.
  auto build = [&](int32_t done, uint8_t* block) {
    const int32_t n = std::min(blockSize, total - done);
    const int32_t wordAddr = (start + done) / w;
    const uint8_t header[3] = {static_cast<uint8_t>(wordAddr >> 8), static_cast<uint8_t>(wordAddr),
                               static_cast<uint8_t>((n + w - 1) / w)};
    bool any = false;
    for (int32_t t = 0; t < targets; ++t) {
      for (int32_t i = 0; i < 3; ++i) block[i * targets + t] = header[i];
      for (int32_t i = 0; i < n + 4; ++i) {
        const int32_t k = done + i - lead;
        const uint8_t b = i < n && k >= 0 && k < len ? source.At(k, t) : 0xFF;
        block[(3 + i) * targets + t] = b;
        any |= b != 0xFF;
      }
    }
    return any;
  };
  // The offset of the first block from `done` on that is not blank (built
  // into `block`), or total.
  auto next = [&](int32_t done, uint8_t* block) {
    for (; done < total; done += blockSize) {
      if (build(done, block)) return done;
    }
    return total;
  };
  // Each block is built one ahead, so that the last one sent knows it is
  // the last.
  uint8_t blocks[2][kBlockElements * kMaxTargets];
  int32_t current = 0;
  for (int32_t done = next(0, blocks[0]); done < total;) {
    const int32_t n = std::min(blockSize, total - done);
    const int32_t after = next(done + n, blocks[current ^ 1]);
    const bool last = after >= total && !g_blocksFollow;
    const int32_t result =
        SendBlock(access, std::max(start + done, addr), blocks[current], n, w, perTarget, last);
    if (result != kResultOk) return result;
    done = after;
    current ^= 1;
  }
  // Nothing of this call was sent, but earlier blocks may wait for their
  // check.
  return g_blocksFollow ? kResultOk : access.writeStatusCheck();
}

}  // namespace

int32_t Tgt_Dbg_Write_Flash(int32_t addr, const uint8_t* data, int32_t len,
                            const TargetAccess& access) {
  return WriteFlash(access, addr, Source{data, 0, len, 1, 1}, false);
}

int32_t Tgt_Dbg_Write_Flash_Each(int32_t addr, int32_t first, const uint8_t* records, int32_t count,
                                 const TargetAccess& access) {
  const int32_t targets = Target_Count(access);
  return WriteFlash(access, addr, Source{records, first, count, access.targets, targets}, true);
}

int32_t Tgt_Dbg_Write_Follows(int32_t more, const TargetAccess& access) {
  g_blocksFollow = more > 0 ? 1 : 0;
  return more < 0 ? access.writeStatusCheck() : kResultOk;
}

int32_t Tgt_Dbg_Write_Pair(int32_t addr, const uint8_t* main, const uint8_t*, int32_t len) {
  return Tgt_Dbg_Write_Flash(addr, main, len);
}
