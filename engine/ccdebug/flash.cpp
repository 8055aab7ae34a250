#include "engine/ccdebug/flash.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/ram_routines.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/family_ops.h"
#include "engine/target/loops.h"
#include "engine/target/progress.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "engine/util/timing.h"
#include "protocol/ccdebug.h"

namespace dbg = protocol::ccdebug;

namespace {

constexpr int32_t kBlock = 128;     // bytes per cached block sum
constexpr int32_t kMaxBlocks = 32;  // block sums per routine run

// A block's worth of erased flash, to compare blocks with.
constexpr auto kBlankBlock = [] {
  std::array<uint8_t, 256> bytes{};
  bytes.fill(0xFF);
  return bytes;
}();

// Cached block sums from g_sumCacheAddr on.
uint32_t g_cachedSums[kMaxBlocks];
int32_t g_cachedCount = 0;

bool IsNewer() {
  return g_newGeneration != 0;
}
int32_t WordSize() {
  return g_flashWordSize == 2 ? 2 : 4;
}

// READ_STATUS alone: allowed whatever state the chip is in, locked or
// running. -1 when no reply came.
int32_t ReadStatusOnly() {
  Tgt_Dbg_Result_Clear();
  Tgt_Dbg_Command(1, dbg::CommandByte(dbg::kReadStatus));
  uint8_t reply[protocol::kPacketSize];
  if (Link_Send_Receive(protocol::kPacketSize, reply) < 2) return -1;
  g_targetStatus = reply[1];
  return reply[1];
}

void LoadRoutine(const uint8_t* routine, int32_t size, int32_t kind) {
  Tgt_Dbg_Write_Xdata(g_ramLoadAddr, routine, size);
  g_ramRoutine = kind;
}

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

bool ReadFlash(int32_t addr, uint8_t* buffer, int32_t len) {
  return g_familyOps.readBlock != nullptr && g_familyOps.readBlock(addr, buffer, len) == 1;
}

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

int32_t Tgt_Dbg_Measure_Clock() {
  Tgt_Dbg_Command(0, dbg::CommandByte(dbg::kHalt));
  LoadRoutine(kClockCountRoutine, sizeof(kClockCountRoutine), kRoutineClock);
  int32_t counts[2] = {-1, -1};
  const int32_t runUs[2] = {5050, 50};
  for (int32_t i = 0; i < 2; ++i) {
    Tgt_Dbg_Run_From_Flagged(g_ramRunAddr);
    Tgt_Dbg_Add_Delay(runUs[i]);
    Tgt_Dbg_Command(0, dbg::CommandByte(dbg::kHalt));
    Link_Flush(1);
    if (i == 0) Delay_Us(5000);
    uint8_t dptr[2];
    if (Tgt_Dbg_Read_Data(dbg::reg::kDpl, dptr, 2) == 1) counts[i] = dptr[0] | (dptr[1] << 8);
  }
  // 20 cycles a loop, counted over the 5000 us between the two runs.
  const int32_t khz = counts[0] >= 0 && counts[1] >= 0 ? 4 * (counts[0] - counts[1]) : 0;
  if (khz >= 10000 && khz <= 33000) {
    g_clockKhz = khz;
    g_clockMeasured = 1;
  } else {
    g_clockKhz = 16000;
    g_clockMeasured = 0;
  }
  return g_clockKhz;
}

void Tgt_Dbg_Set_Flash_Timing() {
  Tgt_Dbg_Measure_Clock();
  if (IsNewer()) return;
  const double fwt = std::clamp(g_clockKhz * 21.0 / 16000.0, 12.0, 50.0) + 0.5;
  Tgt_Dbg_Write_Sfr(dbg::reg::kFwt, static_cast<uint8_t>(std::trunc(fwt)));
  Link_Flush(1);
}

void Tgt_Dbg_Load_Flash_Routine() {
  Tgt_Dbg_Set_Flash_Timing();
  if (WordSize() == 2) {
    LoadRoutine(kWriteRoutineW2, sizeof(kWriteRoutineW2), kRoutineWriteW2);
  } else if (IsNewer()) {
    LoadRoutine(kWriteRoutineNewer, sizeof(kWriteRoutineNewer), kRoutineWriteW4);
    Tgt_Dbg_Set_Dma_Descriptor(1);
  } else {
    LoadRoutine(kWriteRoutineW4, sizeof(kWriteRoutineW4), kRoutineWriteW4);
  }
}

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

int32_t Tgt_Dbg_Erase_Chip(int32_t progress) {
  if (progress) Show_Progress(1);
  // A debug-locked chip takes no instructions: only the erase itself.
  const bool locked = g_debugAccess == 2;
  if (!locked) {
    Tgt_Dbg_Set_Flash_Timing();
    Tgt_Dbg_Instr1(0, 0x00);
  }
  Tgt_Dbg_Command(0, dbg::CommandByte(dbg::kChipErase));
  Link_Flush(1);
  bool done = false;
  for (int32_t k = 1; k <= 30 && !done; ++k) {
    if (progress) Show_Progress(k * 100 / 30);
    Delay_Ms(10);
    const int32_t status = locked ? ReadStatusOnly() : Tgt_Dbg_Read_Status_Checked();
    if (status < 0 || status == 0xFF) continue;
    done = IsNewer() ? (status & dbg::status::kChipErase) == 0
                     : (status & dbg::status::kChipErase) != 0;
  }
  Delay_Ms(20);
  if (progress) Show_Progress(100);
  Tgt_Clear_Sum_Cache();
  return done ? kResultOk : kErrEraseFailed;
}

int32_t Tgt_Dbg_Erase_Page(int32_t addr) {
  Tgt_Clear_Sum_Cache();
  const int32_t a = addr / WordSize();
  Tgt_Dbg_Instr1(0, 0x00);
  if (IsNewer()) {
    Tgt_Dbg_Write_Xdata_Byte(dbg::reg::kXFaddrh, static_cast<uint8_t>(a >> 8));
    Tgt_Dbg_Write_Xdata_Byte(dbg::reg::kXFaddrl, static_cast<uint8_t>(a));
    Tgt_Dbg_Write_Xdata_Byte(dbg::reg::kXFctl, dbg::fctl::kErase);
  } else {
    Tgt_Dbg_Instr3(0, 0x75, dbg::reg::kFaddrh, static_cast<uint8_t>(a >> 8));
    Tgt_Dbg_Instr3(0, 0x75, dbg::reg::kFaddrl, static_cast<uint8_t>(a));
    Tgt_Dbg_Instr3(0, 0x75, dbg::reg::kFctl, dbg::fctl::kErase);
  }
  Link_Flush(1);
  for (int32_t i = 0; i < 30; ++i) {
    Delay_Ms(1);
    const int32_t fctl = IsNewer() ? Tgt_Dbg_Read_Xdata_Byte(dbg::reg::kXFctl)
                                   : Tgt_Dbg_Read_Data_Byte(dbg::reg::kFctl);
    if (fctl >= 0 && (fctl & dbg::fctl::kBusy) == 0) return kResultOk;
  }
  return kErrEraseFailed;
}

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

int32_t Tgt_Dbg_Quick_Fill_Kbyte(int32_t addr, int32_t len) {
  if (len != 1024 || !Summable(addr, len)) return 0;
  uint32_t sum = 0;
  if (Tgt_Dbg_Range_Sum(0, addr, len, &sum) != 1) return 0;
  if (sum == 0) {
    std::memset(g_readBackImage + addr, 0x00, len);
    return 1;
  }
  if (sum == 0x1FFFE00) {
    std::memset(g_readBackImage + addr, 0xFF, len);
    return 1;
  }
  return 0;
}

int32_t Tgt_Dbg_Write_Lock_Bits() {
  g_lockVerified = 0;
  if (IsNewer()) {
    uint8_t wanted[16];
    int32_t count = 0;
    Code_Build_Lock_Bytes(&count, wanted);
    uint8_t current[16];
    const bool read = ReadFlash(g_lockLocation, current, 16);
    if (read && std::memcmp(current, wanted, 16) == 0) {
      g_lockVerified = 1;
    } else {
      g_ramRoutine = kRoutineReload;
      Tgt_Write_Block(g_lockLocation, wanted, 16);
      g_lockVerified =
          ReadFlash(g_lockLocation, current, 16) && std::memcmp(current, wanted, 16) == 0;
    }
  } else {
    Tgt_Dbg_Command_Arg(0, dbg::CommandByte(dbg::kWrConfig), dbg::config::kInfoPage);
    Link_Flush(1);
    const uint8_t lock = static_cast<uint8_t>(FlashLockProtectionBits);
    const uint8_t bytes[4] = {lock, lock, lock, lock};
    g_ramRoutine = kRoutineReload;
    Tgt_Write_Block(0, bytes, 4);
    if (lock & 1) {
      g_lockVerified = Tgt_Dbg_Read_Code_Byte_Checked(WordSize() - 1) == lock;
    } else {
      const int32_t status = ReadStatusOnly();
      g_lockVerified = status >= 0 && status != 0xFF && (status & dbg::status::kDebugLocked);
    }
  }
  Tgt_Dbg_Enter_Debug();
  return kResultOk;
}

int32_t Tgt_Dbg_Read_Lock_Bits() {
  int32_t result = 0xFF;
  const int32_t status = ReadStatusOnly();
  if (status >= 0 && status != 0xFF && (status & dbg::status::kDebugLocked)) {
    result = 0x00;
  } else if (!IsNewer()) {
    Tgt_Dbg_Command_Arg(0, dbg::CommandByte(dbg::kWrConfig), dbg::config::kInfoPage);
    const int32_t b = Tgt_Dbg_Read_Code_Byte_Checked(WordSize() - 1);
    if (b >= 0 && b != 0xFF) result = b;
  }
  Tgt_Dbg_Enter_Debug();
  return result;
}
