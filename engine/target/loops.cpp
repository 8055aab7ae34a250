#include "engine/target/loops.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/family_ops.h"
#include "engine/target/progress.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"

namespace {

constexpr int32_t kKbyte = 1024;

uint8_t g_mainChunk[kKbyte];
uint8_t g_slaveChunk[kKbyte];

bool AnyMarked(const uint8_t* mask, int32_t addr, int32_t count) {
  return std::any_of(mask + addr, mask + addr + count, [](uint8_t m) { return m != 0; });
}

// Clamps [addr, addr + count) to the code space; false when nothing is left.
bool ClampToSpace(int32_t& addr, int32_t& count) {
  if (addr < 0 || addr > kTopAddress || count <= 0) return false;
  count = std::min(count, kTopAddress + 1 - addr);
  return true;
}

}  // namespace

int32_t g_writeFailAddress = -1;

namespace {

// True when [a, a + n) holds something to write: a selected write-image
// byte, or (with the slave) a slave byte, other than 0xFF.
bool ChunkHasData(int32_t a, int32_t n, bool withSlave) {
  const uint8_t* mask = g_code.writeMask + a;
  const uint8_t* data = g_code.writeImage.data + a;
  for (int32_t i = 0; i < n; ++i) {
    if (mask[i] && data[i] != 0xFF) return true;
  }
  if (withSlave) {
    const uint8_t* slave = g_code.slaveImage.data + a;
    for (int32_t i = 0; i < n; ++i) {
      if (slave[i] != 0xFF) return true;
    }
  }
  return false;
}

// out[i] = data[i] where mask[i] is set, else 0xFF.
void SelectBytes(uint8_t* __restrict out, const uint8_t* __restrict mask,
                 const uint8_t* __restrict data, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(data[i] | (mask[i] ? 0x00 : 0xFF));
}

// The first chunk from a on, in steps of `chunk` up to end, that holds
// something to write; end when none does.
int32_t NextChunk(int32_t a, int32_t end, int32_t chunk, bool withSlave) {
  for (; a < end; a += chunk) {
    if (ChunkHasData(a, std::min(chunk, end - a), withSlave)) return a;
  }
  return end;
}

int32_t WriteRange(int32_t addr, int32_t len, const TargetAccess& access) {
  if (addr < 0 || addr > kTopAddress || addr + len - 1 > g_flashEnd) return kResultOutOfRange;
  const int32_t chunk = std::clamp(access.writeChunkSize(), 1, kKbyte);
  const bool withSlave = g_setup.TwoMCUEnable != 0 && g_twoMcuMode != 0;
  const int32_t end = addr + len;
  int32_t result = kResultOk;
  int32_t a = NextChunk(addr, end, chunk, withSlave);
  while (a < end) {
    const int32_t n = std::min(chunk, end - a);
    SelectBytes(g_mainChunk, g_code.writeMask + a, g_code.writeImage.data + a, n);
    if (withSlave) {
      std::memcpy(g_slaveChunk, g_code.slaveImage.data + a, static_cast<size_t>(n));
    } else {
      std::memset(g_slaveChunk, 0xFF, static_cast<size_t>(n));
    }
    const int32_t next = NextChunk(a + chunk, end, chunk, withSlave);
    access.writeFollows((access.writeFollowsBlankChunks ? a + n : next) < end ? 1 : 0);
    result = access.writeRangeChunk(a, g_mainChunk, g_slaveChunk, n);
    if (result != kResultOk) break;
    a = next;
  }
  const int32_t late = access.writeFollows(-1);
  if (result == kResultOk) result = late;
  if (result != kResultOk && g_writeFailAddress < 0) g_writeFailAddress = std::min(a, end - 1);
  return result;
}

}  // namespace

int32_t Tgt_Write_Range(int32_t addr, int32_t len, const TargetAccess& access) {
  Tgt_Clear_Sum_Cache();
  g_writeFailAddress = -1;
  const int32_t result = WriteRange(addr, len, access);
  access.keepWritten(result);
  return result;
}

int32_t Tgt_Verify_Block(int32_t addr, int32_t count, const TargetAccess& access,
                         uint8_t* differing, uint8_t compare) {
  if (differing != nullptr) *differing = 0;
  if (count > kKbyte || count <= 0 || addr < 0 || addr + count > kImageSize) return 0;
  const int32_t targets = Target_Count(access);
  const uint8_t compared = static_cast<uint8_t>(compare & access.active());
  std::vector<uint8_t> block(static_cast<size_t>(count) * targets);
  const uint8_t* expected = g_code.writeImage.data + addr;
  const uint8_t* mask = g_code.verifyMask + addr;
  uint32_t sums[kMaxTargets] = {};
  uint32_t readSums[kMaxTargets] = {};  // of the last attempt that read the block
  uint8_t found = 0;
  // A failed read leaves the outcome of an earlier read standing: 633 only
  // when no attempt read the block.
  int32_t result = kErrDataRead;
  for (int32_t attempt = 0; attempt < 3; ++attempt) {
    if (Tgt_Read_Block(addr, block.data(), count, access) != kResultOk) continue;
    result = kResultOk;
    found = 0;
    for (int32_t t = 0; t < targets; ++t) {
      sums[t] = 0;
      if (!(compared & (1u << t))) continue;
      const auto byte = [&](int32_t i) { return block[Target_Index(access, i, t)]; };
      bool differs = false;
      for (int32_t i = 0; i < count && !differs; ++i) differs = mask[i] && byte(i) != expected[i];
      // Words with a selected byte: the flash writes words. The sum takes
      // an unselected byte as 0xFF, as the expected sum does. Kept: the
      // pass goes on after a differing word, so the sum is of the whole
      // block as the target holds it; the result is 632 either way.
      for (int32_t i = 0; i < count; i += 2) {
        const bool lowMasked = mask[i] != 0;
        const bool hasHigh = i + 1 < count;
        const bool highMasked = hasHigh && mask[i + 1] != 0;
        if (!lowMasked && !highMasked) continue;
        const uint8_t low = byte(i);
        const uint8_t high = hasHigh ? byte(i + 1) : 0xFF;
        sums[t] +=
            static_cast<uint32_t>((lowMasked ? low : 0xFF) | (highMasked ? high : 0xFF) << 8);
        const bool whole = access.verifyWholeWords;
        if (((lowMasked || whole) && low != expected[i]) ||
            (hasHigh && (highMasked || whole) && high != expected[i + 1]))
          differs = true;
      }
      if (differs) {
        result = kErrFlashVerify;
        found |= static_cast<uint8_t>(1u << t);
      }
    }
    std::copy(std::begin(sums), std::end(sums), std::begin(readSums));
    if (result == kResultOk) break;
  }
  if (access.verifySums != nullptr) {
    for (int32_t t = 0; t < targets; ++t) access.verifySums[t] += readSums[t];
  }
  if (differing != nullptr) *differing = result == kErrDataRead ? compared : found;
  return result;
}

int32_t Tgt_Verify_Read_Back(int32_t addr, int32_t count, const TargetAccess& access) {
  if (count <= 0) return kResultOk;  // nothing to verify
  if (!ClampToSpace(addr, count)) return kResultOutOfRange;
  int32_t result = kResultOk;
  for (int32_t pass = 0; pass < access.readBackPasses; ++pass) {
    result = kResultOk;
    uint8_t compare = access.active();
    for (int32_t a = addr; a < addr + count && compare != 0; a += kKbyte) {
      const int32_t n = std::min(kKbyte, addr + count - a);
      if (!AnyMarked(g_code.verifyMask, a, n)) continue;
      uint8_t differing = 0;
      const int32_t r = Tgt_Verify_Block(a, n, access, &differing, compare);
      if (r == kResultOk) continue;
      result = r;
      compare &= static_cast<uint8_t>(~differing);
      access.keepVerifyFailed(differing);
    }
    if (result == kResultOk) return kResultOk;
  }
  return result;
}

int32_t Tgt_Read_Kbyte(int32_t addr, int32_t len, const TargetAccess& access) {
  if (len > kKbyte || len <= 0 || addr < 0 || addr + len > kImageSize) return 0;
  if (access.quickFillKbyte(addr, len) == kResultOk) return kResultOk;
  std::vector<uint8_t> buffer(static_cast<size_t>(len) * Target_Count(access));
  for (int32_t attempt = 0; attempt < access.kbyteReadTries; ++attempt) {
    if (Tgt_Read_Block(addr, buffer.data(), len, access) != kResultOk) continue;
    std::copy(buffer.begin(), buffer.end(), access.readBack + Target_Index(access, addr, 0));
    return kResultOk;
  }
  return kErrDataRead;
}

int32_t Tgt_Read_Span(int32_t addr, int32_t count, const TargetAccess& access) {
  if (count <= 0) return kResultOk;
  if (!ClampToSpace(addr, count)) return 0;
  for (int32_t a = addr; a < addr + count; a += kKbyte) {
    if (Tgt_Read_Kbyte(a, std::min(kKbyte, addr + count - a), access) != kResultOk) return 0;
  }
  return kResultOk;
}

namespace {

int32_t ReadRange(int32_t addr, int32_t count, bool masked, const TargetAccess& access) {
  if (addr < 0 || addr > g_flashEnd || addr + count < g_flashStart) return access.readOutsideFlash;
  if (count <= 0) return access.readNothingSelected;
  if (access.readRangeWithinFlash && int64_t{addr} + count - 1 > std::min(g_flashEnd, kTopAddress))
    return access.readOutsideFlash;
  int32_t n = count;
  ClampToSpace(addr, n);
  if (masked && !AnyMarked(g_code.readMask, addr, n)) return access.readNothingSelected;
  return Tgt_Read_Span(addr, count, access) == kResultOk ? kResultOk : access.readFailed;
}

}  // namespace

int32_t Tgt_Read_Range(int32_t addr, int32_t count, const TargetAccess& access) {
  return ReadRange(addr, count, true, access);
}

int32_t Tgt_Read_Range_Unmasked(int32_t addr, int32_t count, const TargetAccess& access) {
  return ReadRange(addr, count, false, access);
}

void Tgt_Clear_Read_Back() {
  std::memset(g_code.readBack, 0xFF, kImageSize);
}

int32_t Tgt_Read_Info_Memory() {
  if (g_infoSize <= 0 || g_setup.InfoMemoryReadEn == 0) return kResultOk;
  const int32_t size = std::min<int32_t>(g_infoSize, sizeof g_infoMemory);
  if (g_familyHooks.readXdata == nullptr) return kErrDataRead;
  return g_familyHooks.readXdata(g_infoAddr, g_infoMemory, size) == kResultOk ? kResultOk
                                                                              : kErrDataRead;
}

int32_t Tgt_Blank_Check_All(const TargetAccess& access) {
  int32_t pages = 0;
  for (int32_t k = 0; k < g_code.pageCount; ++k)
    pages += g_code.pages[k].start <= g_flashEnd ? 1 : 0;
  access.keepPageBlank(-1, {});
  // Targets found not blank are marked and the others checked on.
  const uint8_t active = access.active();
  uint8_t blank = active;
  for (int32_t k = 0, done = 0; k < g_code.pageCount && blank != 0; ++k) {
    const PageRecord& page = g_code.pages[k];
    if (page.start > g_flashEnd) continue;
    TargetBytes pageBlank{};
    Tgt_Range_Blank(page.start, page.size, access, &pageBlank);
    access.keepPageBlank(k, pageBlank);
    for (int32_t t = 0; t < Target_Count(access); ++t) {
      if (!pageBlank[t]) blank &= static_cast<uint8_t>(~(1u << t));
    }
    if (blank == 0 && !access.blankCheckShowsItsEnd) return kErrBlankCheck;
    ++done;
    Show_Progress(done * 100 / (pages + 1));
  }
  Show_Progress(100);
  return blank == active ? kResultOk : kErrBlankCheck;
}

int32_t Tgt_Blank_Check_Used(int32_t known, const TargetAccess& access) {
  Show_Progress(1);
  access.keepUsedPage(-1, {}, 0);
  const uint8_t active = access.active();
  int32_t pages = 0;
  for (int32_t k = 0; k < g_code.pageCount; ++k) pages += g_code.pages[k].verify ? 1 : 0;
  int32_t result = kResultOk;
  for (int32_t k = 0, done = 0; k < g_code.pageCount; ++k) {
    const PageRecord& page = g_code.pages[k];
    if (!page.verify) continue;
    TargetBytes blank{};
    if (!known || access.knownPageBlank(k, blank) != kResultOk)
      Tgt_Range_Blank(page.start, page.size, access, &blank);
    uint8_t notBlank = 0;
    for (int32_t t = 0; t < Target_Count(access); ++t) {
      if ((active & (1u << t)) && !blank[t]) notBlank |= static_cast<uint8_t>(1u << t);
    }
    // A page that is not blank must be blank where the code goes: a
    // target whose page cannot be read counts as used.
    uint8_t used = 0;
    int32_t usedResult = kErrBlankCheck;
    if (notBlank != 0) {
      int32_t start = page.start;
      int32_t size = page.size;
      const bool inSpace = ClampToSpace(start, size);
      if (inSpace && Tgt_Read_Range_Unmasked(start, size, access) == kResultOk) {
        const uint8_t* defined = g_code.writeImage.defined;
        for (int32_t t = 0; t < Target_Count(access); ++t) {
          if (!(notBlank & (1u << t))) continue;
          for (int32_t a = start; a < start + size; ++a) {
            if (defined[a] && access.readBack[Target_Index(access, a, t)] != 0xFF) {
              used |= static_cast<uint8_t>(1u << t);
              break;
            }
          }
        }
      } else {
        used = notBlank;
        if (inSpace) usedResult = kErrDataRead;
      }
    }
    access.keepUsedPage(k, blank, used);
    if (used != 0) {
      if (access.usedCheckStopsAtFirst) return usedResult;
      result = kErrBlankCheck;
    }
    ++done;
    Show_Progress(done * 100 / (pages + 1));
  }
  if (access.pageWalksShowTheirEnd) Show_Progress(100);
  return result;
}

int32_t Tgt_Erase_Pages(const TargetAccess& access) {
  switch (Engine_Erase_Kind(g_setup.FlashEraseModeIndex)) {
    case EraseKind::kNone:
      return kResultOk;
    case EraseKind::kAll:
      return Tgt_Erase_All(access);
    case EraseKind::kUsed:
    case EraseKind::kUser:
      break;
    case EraseKind::kRefused:
      return 0;
  }
  if (!access.erasesPages()) return access.pageModesEraseChip ? Tgt_Erase_All(access) : 0;
  Show_Progress(0);
  int32_t pages = 0;
  for (int32_t k = 0; k < g_code.pageCount; ++k) pages += g_code.pages[k].erase ? 1 : 0;
  for (int32_t k = 0, done = 0; k < g_code.pageCount; ++k) {
    if (!g_code.pages[k].erase) continue;
    if (access.erasePage(g_code.pages[k].start + access.pageEraseOffset) != kResultOk)
      return kErrEraseFailed;
    ++done;
    Show_Progress(done * 100 / (pages + 1));
  }
  if (access.pageWalksShowTheirEnd) Show_Progress(100);
  return kResultOk;
}

int32_t Tgt_Verify_Sum(const TargetAccess& access) {
  uint32_t sums[kMaxTargets] = {};
  // The targets whose runs have all matched so far: a target that fails
  // leaves them, and the walk ends when none is left.
  uint8_t running = access.active();
  const int32_t end = std::min(g_flashEnd, kTopAddress);
  // The words [w, w + 1] with w + 1 <= end.
  const int32_t wordsEnd = end < 1 ? 0 : (end + 1) & ~1;
  const uint8_t* mask = g_code.verifyMask;
  int64_t total = 2;
  for (int32_t w = 0; w < wordsEnd; w += 2) total += (mask[w] | mask[w + 1]) != 0 ? 1 : 0;
  Show_Progress(0);
  int64_t pairs = 0;
  for (int32_t w = 0; w < wordsEnd && running != 0;) {
    const bool m0 = mask[w] != 0;
    const bool m1 = mask[w + 1] != 0;
    if (m0 && m1) {
      // A run of whole selected words, summed on the targets and compared
      // with the write image; it ends at the first word not wholly
      // selected or at a 128-byte boundary.
      const int32_t stop = std::min((w | 0x7F) + 1, wordsEnd);
      const void* gap = std::memchr(mask + w, 0, static_cast<size_t>(stop - w));
      const int32_t runEnd =
          gap ? static_cast<int32_t>(static_cast<const uint8_t*>(gap) - mask) & ~1 : stop;
      pairs += (runEnd - w) / 2;
      uint32_t run[kMaxTargets] = {};
      const bool read = access.rangeSums(w, runEnd - w, run) == kResultOk;
      const uint32_t expected = Code_Word_Sum_Range(w, runEnd - w);
      for (int32_t t = 0; t < Target_Count(access); ++t) {
        sums[t] += run[t];
        if (!read || run[t] != expected) running &= static_cast<uint8_t>(~(1u << t));
      }
      Show_Progress(static_cast<int32_t>(100 * pairs / total));
      w = runEnd;
      continue;
    }
    if (m0 != m1) {
      ++pairs;
      uint8_t bytes[2 * kMaxTargets];
      std::fill(std::begin(bytes), std::end(bytes), 0xFF);
      // No answer fails every target.
      if (Tgt_Read_Block(w, bytes, 2, access) != kResultOk) {
        running = 0;
        break;
      }
      for (int32_t t = 0; t < Target_Count(access); ++t) {
        const uint32_t low = m0 ? bytes[Target_Index(access, 0, t)] : 0xFF;
        const uint32_t high = m1 ? bytes[Target_Index(access, 1, t)] : 0xFF;
        sums[t] += low + (high << 8);
      }
    }
    w += 2;
  }
  Show_Progress(static_cast<int32_t>(pairs * 100 / total));
  return access.keepVerified(sums, running);
}

int32_t Tgt_Range_Sum(int32_t compare, int32_t addr, int32_t len, uint32_t* sum) {
  if (g_familyHooks.rangeSum != nullptr) return g_familyHooks.rangeSum(compare, addr, len, sum);
  // Read through slot 6 and summed here, 256 bytes at a time.
  const int32_t d = len & 0xFFFE;
  *sum = 0;
  Tgt_Clear_Sum_Cache();
  uint8_t buffer[256];
  for (int32_t done = 0; done < d;) {
    const int32_t n = std::min(256, d - done);
    if (addr + done < 0 || addr + done + n > kImageSize) return 0;
    if (g_familyOps.readBlock == nullptr ||
        g_familyOps.readBlock(addr + done, buffer, n, kLinkAccess) != kResultOk)
      return 0;
    for (int32_t i = 0; i + 1 < n; i += 2) *sum += buffer[i] | (buffer[i + 1] << 8);
    done += n;
  }
  return compare && *sum != Code_Word_Sum_Range(addr, d) ? 0 : kResultOk;
}

namespace {

bool Taking(uint8_t active, int32_t t) {
  return (active & (1u << t)) != 0;
}

// True when a target taking part is blank in `blank`.
bool AnyBlank(const TargetAccess& access, uint8_t active, const TargetBytes& blank) {
  for (int32_t t = 0; t < Target_Count(access); ++t) {
    if (Taking(active, t) && blank[t]) return true;
  }
  return false;
}

// Every target's blank check of [addr, addr + (len & 0xFFFE)) by its word
// sum: up to three tries while a target taking part is not yet blank.
// blank[t] 1 when blank or target t takes no part.
void Sum_Blank(const TargetAccess& access, uint8_t active, int32_t addr, int32_t len,
               TargetBytes& blank) {
  blank.fill(0);
  const uint32_t blankSum = static_cast<uint32_t>((len & 0xFFFE) / 2) * 0xFFFFu;
  for (int32_t attempt = 0; attempt < 3; ++attempt) {
    uint32_t sums[kMaxTargets] = {};
    const bool read = access.rangeSums(addr, len, sums) == kResultOk;
    bool all = true;
    for (int32_t t = 0; t < Target_Count(access); ++t) {
      if (!Taking(active, t) || (read && sums[t] == blankSum)) blank[t] = 1;
      all &= blank[t] == 1;
    }
    if (all) return;
    Tgt_Clear_Sum_Cache();
  }
}

// Every target's byte at addr, read (three tries): blank[t] as Sum_Blank's.
void Byte_Blank(const TargetAccess& access, uint8_t active, int32_t addr, TargetBytes& blank) {
  uint8_t bytes[kMaxTargets] = {};
  bool read = false;
  for (int32_t attempt = 0; attempt < 3 && !read; ++attempt)
    read = Tgt_Read_Block(addr, bytes, 1, access) == kResultOk;
  for (int32_t t = 0; t < Target_Count(access); ++t)
    blank[t] = !Taking(active, t) || (read && bytes[t] == 0xFF) ? 1 : 0;
}

}  // namespace

int32_t Tgt_Range_Blank(int32_t addr, int32_t len, const TargetAccess& access, TargetBytes* blank) {
  const uint8_t active = access.active();
  TargetBytes results{};
  const bool oneBank = addr >> 15 == (addr + len - 1) >> 15;
  if (len < kBlankSumLimit && (oneBank || addr % 128 == 0 || !access.blankSumAcrossBanksOnBlock)) {
    // One sum, as ever; it takes an even length, so the last byte of an
    // odd range is read while a target is left blank.
    Sum_Blank(access, active, addr, len, results);
    if ((len & 1) != 0 && AnyBlank(access, active, results)) {
      TargetBytes last{};
      Byte_Blank(access, active, addr + len - 1, last);
      for (int32_t t = 0; t < Target_Count(access); ++t) results[t] &= last[t];
    }
  } else {
    // Piece by piece: a target is blank only when every piece is; the
    // check ends when no target taking part is left blank.
    results.fill(1);
    for (int32_t a = addr, end = addr + len; a < end;) {
      const int32_t n = Blank_Piece_Length(a, end);
      TargetBytes piece{};
      if (n == 1) {
        Byte_Blank(access, active, a, piece);
      } else {
        Sum_Blank(access, active, a, n, piece);
      }
      for (int32_t t = 0; t < Target_Count(access); ++t) results[t] &= piece[t];
      if (!AnyBlank(access, active, results)) break;
      a += n;
    }
  }
  if (blank != nullptr) *blank = results;
  for (int32_t t = 0; t < Target_Count(access); ++t) {
    if (Taking(active, t) && !results[t]) return kErrBlankCheck;
  }
  return kResultOk;
}
