// Flash writes of the same data and of per-target data.
#include <algorithm>
#include <vector>

#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/debug_gang_internal.h"
#include "gang/engine/transfer.h"
#include "protocol/ccdebug.h"

namespace dbg = protocol::ccdebug;

using gangdbg::WordSize;

int32_t g_gangWriteFollows = 0;

namespace {

// The block write shared by the same-data and the per-target forms: blocks
// of at most 64 bytes from the word-aligned start; `fill(block, first,
// n, out)` puts the block's bytes of every target into `out` (interleaved,
// 0xFF before the requested start) and answers whether any is not 0xFF.
template <typename Fill>
int32_t WriteBlocks(int32_t addr, int32_t len, bool perTarget, Fill fill) {
  Tgt_Clear_Sum_Cache();
  addr &= 0x3FFFF;
  if (len <= 0) return kResultOk;
  if (addr + len - 1 > g_flashEnd) return kResultOutOfRange;
  const int32_t w = WordSize();
  const int32_t wanted = w == 2 ? kRoutineWriteW2 : kRoutineWriteW4;
  // Only the debug-interface family's chips take the routine.
  if (g_ramRoutine != wanted && (g_targetFamily == kFamilyDebug || g_targetFamily == kFamilyNone))
    Tgt_Dbg_Load_Flash_Routine(kGangAccess);
  const int32_t lead = addr & 3 & (w - 1);
  const int32_t start = addr - lead;
  const int32_t total = len + lead;
  for (int32_t done = 0; done < total;) {
    const int32_t n = std::min(64, total - done);
    const int32_t words = (n + w - 1) / w;
    const int32_t bytes = words * w;
    const int32_t wordAddr = (start + done) / w;
    std::vector<uint8_t> records(static_cast<size_t>(3 + bytes) * kGangTargets, 0xFF);
    const bool any = fill(done - lead, n, bytes, records.data() + Gang_Index(3, 0));
    done += n;
    if (!any) continue;
    const uint8_t header[3] = {static_cast<uint8_t>(wordAddr >> 8), static_cast<uint8_t>(wordAddr),
                               static_cast<uint8_t>(words)};
    if (perTarget) {
      for (int i = 0; i < 3; ++i)
        std::fill_n(records.begin() + Gang_Index(i, 0), kGangTargets, header[i]);
      Tgt_Gang_Write_Data_Per_Target_Flush(0x20, 0, records.data(), 3 + bytes);
    } else {
      std::vector<uint8_t> same(static_cast<size_t>(3 + bytes));
      std::copy(header, header + 3, same.begin());
      for (int32_t i = 0; i < bytes; ++i) same[3 + i] = records[Gang_Index(3 + i, 0)];
      Tgt_Dbg_Write_Data_Gang(0x20, same.data(), 3 + bytes);
      Link_Flush(0);
    }
    Tgt_Dbg_Run_From_Flagged(g_ramRunAddr);
    if (!perTarget) Link_Add_Delay(static_cast<uint32_t>(words * 18 + 100));
    Adapter_Wait_Line_Gang(dbg::kHaltedLine, words * 60 + 100);
    // The adapter runs what follows the line wait only after it: while a
    // range write says more chunks follow, blocks collect into the frame.
    Link_Flush(g_gangWriteFollows ? kFlushCollect : kFlushNow);
  }
  return kResultOk;
}

}  // namespace

int32_t Tgt_Dbg_Write_Flash_Gang(int32_t addr, const uint8_t* data, int32_t len) {
  return WriteBlocks(addr, len, false, [&](int32_t from, int32_t n, int32_t bytes, uint8_t* out) {
    bool any = false;
    for (int32_t i = 0; i < bytes; ++i) {
      const int32_t k = from + i;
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
        const uint8_t b = i < n && k >= 0 && k < count ? records[Gang_Index(first + k, t)] : 0xFF;
        out[Gang_Index(i, t)] = b;
        any |= b != 0xFF;
      }
    }
    return any;
  });
}
