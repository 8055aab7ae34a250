// Kilobyte reads of every target, filled from their sums where those
// prove a kilobyte all 0x00 or all 0xFF.
#include <algorithm>
#include <vector>

#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/code/code_image.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/debug_gang_internal.h"
#include "gang/engine/transfer.h"

using gangdbg::ReadCode;

namespace {

constexpr uint32_t kAllFfKbyteSum = 512u * 0xFFFF;

int32_t CodeAddress(int32_t addr) {
  return Cpu_Address(addr);
}

// Every target's word sum of the range: false when the targets could not
// be read (sums then 0).
bool RangeSums(int32_t addr, int32_t len, uint32_t sums[kGangTargets]) {
  return Tgt_Dbg_Range_Sum(0, addr, len, sums, kGangAccess) == 1;
}

}  // namespace

int32_t Tgt_Read_Kbyte_Gang(int32_t addr, int32_t count) {
  if (count > 1024 || count <= 0 || addr < 0 || addr + count > kImageSize) return 0;
  const int32_t code = CodeAddress(addr);
  if (count == 1024 && (code + count - 1 < g_ramWindowStart || code > g_ramWindowEnd)) {
    uint32_t sums[kGangTargets];
    if (RangeSums(addr, count, sums)) {
      bool filledAll = true;
      for (int t = 0; t < kGangTargets && filledAll; ++t) {
        if (!Target_Line_Active(t)) continue;
        int fill = -1;
        if (sums[t] == 0) fill = 0x00;
        if (sums[t] == kAllFfKbyteSum) fill = 0xFF;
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
