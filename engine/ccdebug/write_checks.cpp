// The link's status check of the flash write, batched over a range. The
// RAM routine halts the chip when it has written its last word: a chip
// that does not answer (0xFF, or no reply at all), or that still runs, did
// not write. Each block's own request ends with the status query; the
// adapter keeps the answer in its result buffer, and the answers of a run
// of blocks are read together in the reply to the last block's request (or
// when kStatusBatch have piled up), so that a range costs no round trip
// per block.
#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash_internal.h"
#include "engine/link/link.h"
#include "engine/target/loops.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "protocol/ccdebug.h"

namespace dbg = protocol::ccdebug;

namespace {

constexpr int32_t kStatusBatch = 64;
// The blocks whose status sits unread in the result buffer, oldest first.
int32_t g_pendingAddr[kStatusBatch];
int32_t g_pendingCount = 0;

// What the lead of the block being sent decided: whether its reply checks
// the statuses, how many were pending before it, and the reply offset of
// its own status (behind the fetched words, or first when no earlier
// status waits; 0 when no fetch could lead the request).
struct BlockRequest {
  bool check = false;
  int32_t earlier = 0;
  int32_t statusAt = 1;
};
BlockRequest g_request;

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

int32_t FetchWords(int32_t statuses) {
  return (statuses + 1) / 2;
}

}  // namespace

namespace ccflash {

int32_t WriteStatusCheck() {
  if (g_pendingCount == 0) return kResultOk;
  uint8_t bytes[kStatusBatch + 1];
  int32_t statuses[kStatusBatch];
  const bool read = Link_Read_Bytes(0, g_pendingCount, bytes) == 1;
  for (int32_t i = 0; i < g_pendingCount; ++i) statuses[i] = read ? bytes[i] : -1;
  return CheckPending(statuses);
}

void WriteStatusLead(bool last) {
  g_request.check = last || g_pendingCount + 1 >= kStatusBatch || Link_Stopped();
  g_request.earlier = g_pendingCount;
  g_request.statusAt = 1;
  if (g_request.check && g_request.earlier > 0)
    g_request.statusAt = Link_Queue_Word_Fetch(FetchWords(g_request.earlier), 1);
}

int32_t WriteBlockSend(int32_t addr, bool, bool) {
  const BlockRequest request = g_request;
  if (request.earlier == 0) Tgt_Dbg_Result_Clear();
  Tgt_Dbg_Command(1, dbg::CommandByte(dbg::kReadStatus));
  g_pendingAddr[g_pendingCount++] = addr;
  if (!request.check || request.statusAt == 0) {
    Link_Flush(1);
    // No fetch could lead the request: the statuses are read on their own.
    return request.check ? WriteStatusCheck() : kResultOk;
  }
  const int32_t got = Link_Send_Receive(request.statusAt + 1, nullptr);
  int32_t statuses[kStatusBatch];
  bool known = false;
  if (got > request.statusAt) {
    known = true;
    if (request.earlier > 0) {
      const int32_t words = FetchWords(request.earlier);
      uint16_t fetched[kStatusBatch / 2];
      known = Link_Take_Word_Fetch(words, 1, fetched) == 1;
      for (int32_t i = 0; i < request.earlier; ++i)
        statuses[i] = i % 2 == 0 ? fetched[i / 2] >> 8 : fetched[i / 2] & 0xFF;
    }
    statuses[request.earlier] = Link_Reply_Byte(request.statusAt);
  }
  // Without a sound reply the statuses are still in the result buffer.
  return known ? CheckPending(statuses) : WriteStatusCheck();
}

}  // namespace ccflash
