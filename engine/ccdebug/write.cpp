// Flash writes through the RAM routine, their status checks batched over a
// range.
#include <algorithm>
#include <array>
#include <cstring>

#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/ccdebug/flash_internal.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/target/loops.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "protocol/ccdebug.h"

namespace dbg = protocol::ccdebug;

using ccflash::IsNewer;
using ccflash::WordSize;

namespace {

// A block's worth of erased flash, to compare blocks with.
constexpr auto kBlankBlock = [] {
  std::array<uint8_t, 256> bytes{};
  bytes.fill(0xFF);
  return bytes;
}();

// The status check of the flash write. The RAM routine halts the chip when
// it has written its last word: a chip that does not answer (0xFF, or no
// reply at all), or that still runs, did not write. Each block's own
// request ends with the status query; the adapter keeps the answer in its
// result buffer, and the answers of a run of blocks are read together in
// the reply to the last block's request (or when kStatusBatch have piled
// up), so that a range costs no round trip per block.
constexpr int32_t kStatusBatch = 64;
// The blocks whose status sits unread in the result buffer, oldest first.
int32_t g_pendingAddr[kStatusBatch];
int32_t g_pendingCount = 0;
// Set by the range write while another chunk of the range follows.
int32_t g_blocksFollow = 0;

bool Written(int32_t status) {
  return status >= 0 && status != 0xFF && (status & dbg::status::kCpuHalted) != 0;
}

// Checks the statuses of the pending blocks (-1: not known) and empties the
// list: 1, or 604 with g_writeFailAddress at the first block that is not
// known to be written.
int32_t CheckPending(const int32_t* statuses) {
  const int32_t count = g_pendingCount;
  g_pendingCount = 0;
  if (count > 0 && statuses[count - 1] >= 0) g_targetStatus = statuses[count - 1];
  for (int32_t i = 0; i < count; ++i) {
    if (!Written(statuses[i])) {
      g_writeFailAddress = g_pendingAddr[i];
      return kErrFlashProgram;
    }
  }
  return kResultOk;
}

// Reads the pending statuses from the result buffer in a request of their
// own.
int32_t CheckPendingAlone() {
  if (g_pendingCount == 0) return kResultOk;
  uint8_t bytes[kStatusBatch + 1];
  int32_t statuses[kStatusBatch];
  const bool read = Link_Read_Bytes(0, g_pendingCount, bytes) == 1;
  for (int32_t i = 0; i < g_pendingCount; ++i) statuses[i] = read ? bytes[i] : -1;
  return CheckPending(statuses);
}

// Sends one block of n bytes at flash address addr (the block's header and
// data in `block`): the data, the routine's run, the wait for its halt and
// the status query, in one request. With `check` the request also asks for
// the reply, led by the fetch of the statuses kept for earlier blocks, and
// every pending status is checked: 1 or 604. Without, 1.
int32_t SendBlock(int32_t addr, const uint8_t* block, int32_t n, int32_t w, bool check) {
  check = check || g_pendingCount + 1 >= kStatusBatch || Link_Stopped();
  const int32_t earlier = g_pendingCount;
  const int32_t fetchWords = (earlier + 1) / 2;
  // The reply offset of this block's status: behind the fetched words, or
  // first when no earlier status waits.
  int32_t statusAt = 1;
  if (check && earlier > 0) statusAt = Link_Queue_Word_Fetch(fetchWords, 1);
  const int32_t words = (n + w - 1) / w;
  if (IsNewer()) {
    Tgt_Dbg_Burst_Write(block, w * words + 3);
  } else {
    Tgt_Dbg_Write_Data(0x20, block, w * words + 3);
  }
  Link_Flush(0);
  Tgt_Dbg_Run_From_Flagged(g_ramRunAddr);
  Tgt_Dbg_Add_Delay((n / w) * 18 + 100);
  Adapter_Wait_Line(dbg::kHaltedLine, (n / w) * 60 + 100);
  if (earlier == 0) Tgt_Dbg_Result_Clear();
  Tgt_Dbg_Command(1, dbg::CommandByte(dbg::kReadStatus));
  g_pendingAddr[g_pendingCount++] = addr;
  if (!check || statusAt == 0) {
    Link_Flush(1);
    // No fetch could lead the request: the statuses are read on their own.
    return check ? CheckPendingAlone() : kResultOk;
  }
  const int32_t got = Link_Send_Receive(statusAt + 1, nullptr);
  int32_t statuses[kStatusBatch];
  bool known = false;
  if (got > statusAt) {
    known = true;
    if (earlier > 0) {
      uint16_t fetched[kStatusBatch / 2];
      known = Link_Take_Word_Fetch(fetchWords, 1, fetched) == 1;
      for (int32_t i = 0; i < earlier; ++i)
        statuses[i] = i % 2 == 0 ? fetched[i / 2] >> 8 : fetched[i / 2] & 0xFF;
    }
    statuses[earlier] = Link_Reply_Byte(statusAt);
  }
  // Without a sound reply the statuses are still in the result buffer.
  return known ? CheckPending(statuses) : CheckPendingAlone();
}

}  // namespace

int32_t Tgt_Dbg_Write_Flash(int32_t addr, const uint8_t* data, int32_t len) {
  const int32_t w = WordSize();
  const int32_t blockSize = IsNewer() ? 256 : 64;
  Tgt_Clear_Sum_Cache();
  if ((w == 2 && g_ramRoutine != kRoutineWriteW2) || (w == 4 && g_ramRoutine != kRoutineWriteW4)) {
    // Loading the routine clears the result buffer: the statuses kept
    // there are read first.
    const int32_t result = CheckPendingAlone();
    if (result != kResultOk) return result;
    Tgt_Dbg_Load_Flash_Routine();
  }
  const int32_t lead = addr & (w - 1) & 3;
  const int32_t first = addr - lead;  // the aligned stream starts here
  const int32_t total = len + lead;
  // Builds the block at offset `done` of the aligned stream (0xFF in front
  // of addr, then the data) and answers whether it holds a byte to write.
  auto build = [&](int32_t done, uint8_t* block) {
    const int32_t n = std::min(blockSize, total - done);
    const int32_t words = (n + w - 1) / w;
    const int32_t wordAddr = (first + done) / w;
    block[0] = static_cast<uint8_t>(wordAddr >> 8);
    block[1] = static_cast<uint8_t>(wordAddr);
    block[2] = static_cast<uint8_t>(words);
    const int32_t pad = std::clamp(lead - done, 0, n);
    std::memset(block + 3, 0xFF, static_cast<size_t>(pad));
    std::memcpy(block + 3 + pad, data + done + pad - lead, static_cast<size_t>(n - pad));
    std::memset(block + 3 + n, 0xFF, 4);
    return std::memcmp(block + 3, kBlankBlock.data(), static_cast<size_t>(n)) != 0;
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
  uint8_t blocks[2][3 + 256 + 4];
  int32_t current = 0;
  for (int32_t done = next(0, blocks[0]); done < total;) {
    const int32_t n = std::min(blockSize, total - done);
    const int32_t after = next(done + n, blocks[current ^ 1]);
    const bool last = after >= total && !g_blocksFollow;
    const int32_t result = SendBlock(std::max(first + done, addr), blocks[current], n, w, last);
    if (result != kResultOk) return result;
    done = after;
    current ^= 1;
  }
  // Nothing of this call was sent, but earlier blocks may wait for their
  // check.
  return g_blocksFollow ? kResultOk : CheckPendingAlone();
}

int32_t Tgt_Dbg_Write_Follows(int32_t more) {
  g_blocksFollow = more > 0 ? 1 : 0;
  return more < 0 ? CheckPendingAlone() : kResultOk;
}

int32_t Tgt_Dbg_Write_Pair(int32_t addr, const uint8_t* main, const uint8_t*, int32_t len) {
  return Tgt_Dbg_Write_Flash(addr, main, len);
}
