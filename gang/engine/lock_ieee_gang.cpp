// Lock bits, IEEE addresses and retained data.
#include <algorithm>
#include <vector>

#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/util/errors.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/debug_gang_internal.h"
#include "gang/engine/gang_family.h"
#include "gang/engine/transfer.h"
#include "protocol/ccdebug.h"

namespace dbg = protocol::ccdebug;

using gangdbg::Active;
using gangdbg::IsNewer;
using gangdbg::Line;
using gangdbg::ReadCode;
using gangdbg::WordSize;

// Filled by Tgt_Read_Retain_Data_Gang and written back by Tgt_Restore_Retain_Data_Gang, so the
// read has to come before the flash is erased. Interleaved, since each target keeps its own data.
uint8_t g_gangRetain[kGangRetainMax * kGangTargets];

namespace {

// The little-endian or big-endian bytes of an IEEE value.
void IeeeBytes(uint64_t value, uint8_t bytes[8]) {
  // With IEEEAddrLSBfirst at 1, the value 0x0011223344556677 starts with byte 0x77; otherwise it
  // starts with 0x00.
  const bool lsbFirst = g_setup.IEEEAddrLSBfirst == 1;
  for (int i = 0; i < 8; ++i)
    bytes[i] = static_cast<uint8_t>(value >> (lsbFirst ? 8 * i : 8 * (7 - i)));
}

// The line mask of the active targets whose bytes in `buffer` (count
// elements) differ from `expected` (count bytes, the same for all) or,
// with `perTarget`, from their own interleaved bytes.
uint8_t Differing(const uint8_t* buffer, const uint8_t* expected, int32_t count, bool perTarget) {
  // The result is in line-port form, so callers can combine it with Active() and Line(t). Inactive
  // targets never appear in it, whatever their bytes hold.
  uint8_t lines = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Target_Line_Active(t)) continue;
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t want = perTarget ? expected[Gang_Index(i, t)] : expected[i];
      if (buffer[Gang_Index(i, t)] != want) {
        lines |= Line(t);
        break;
      }
    }
  }
  return lines;
}

}  // namespace

// ---- lock bits -------------------------------------------------------------

int32_t Tgt_Dbg_Read_Lock_Gang(GangByteRecord& out) {
  // 0xFF stands for no lock found or no answer, and 0 for a target whose status shows debug
  // locked. The status is read first, and its 0 is kept over any lock byte read later.
  out.fill(0xFF);
  GangByteRecord status{};
  Tgt_Dbg_Read_Status_Gang(status);
  for (int t = 0; t < kGangTargets; ++t) {
    // A status of 0xFF has every bit set and would pass the lock test, so it is ruled out first.
    if (Target_Line_Active(t) && status[t] != 0xFF && (status[t] & dbg::status::kDebugLocked))
      out[t] = 0;
  }
  if (!IsNewer()) {
    // The lock byte is the last byte of the first flash word of the information page, so that page
    // has to be selected before the code read.
    Tgt_Dbg_Command_Arg(0, dbg::CommandByte(dbg::kWrConfig), dbg::config::kInfoPage);
    GangByteRecord bytes{};
    if (Tgt_Read_Code_Byte_Per_Target_Gang(WordSize() - 1, bytes) == 1) {
      for (int t = 0; t < kGangTargets; ++t) {
        if (Target_Line_Active(t) && bytes[t] != 0xFF && out[t] != 0) {
          out[t] = bytes[t];
          g_gangDebug.lockBytes[t] = bytes[t];
        }
      }
    }
  }
  Tgt_Dbg_Enter_Debug();
  return kResultOk;
}

// The return value is kResultOk even when a target did not take its lock; the per-target outcome
// is in g_gangState.lock.
int32_t Tgt_Dbg_Write_Lock_Gang() {
  if (IsNewer()) {
    int32_t groups = 0;
    uint8_t lockBytes[16];
    Code_Build_Lock_Bytes(&groups, lockBytes);
    uint8_t back[16 * kGangTargets];
    const auto check = [&] {
      const bool read = ReadCode(g_lockLocation, back, 16);
      // A failed read counts every active target as different, so it leads to a write attempt or,
      // after the write, to a lock result of 0.
      uint8_t differs = read ? Differing(back, lockBytes, 16, false) : Active();
      for (int t = 0; t < kGangTargets; ++t) {
        if (Target_Line_Active(t)) g_gangState.lock[t] = (differs & Line(t)) ? 0 : 1;
      }
      return differs;
    };
    // Nothing is written when all active targets already hold the lock bytes. After a write the
    // second check replaces the results of the first.
    if (check() != 0) {
      g_gangOps.writeBlock(g_lockLocation, lockBytes, 16);
      check();
    }
    return kResultOk;
  }
  Tgt_Dbg_Command_Arg(0, dbg::CommandByte(dbg::kWrConfig), dbg::config::kInfoPage);
  Link_Flush(1);
  const uint8_t lock = static_cast<uint8_t>(g_setup.FlashLockProtectionBits);
  // Four copies put the lock value at offset WordSize() - 1, where it is read back, for any word
  // of up to four bytes.
  const uint8_t four[4] = {lock, lock, lock, lock};
  g_gangOps.writeBlock(0, four, 4);
  for (int t = 0; t < kGangTargets; ++t) g_gangState.lock[t] = 0;
  // With bit 0 set, the lock byte is read back and compared. With bit 0 clear, the proof is the
  // debug-locked status bit, read after entering debug mode again. A target that gives neither
  // proof keeps the 0 set above.
  if (lock & 1) {
    GangByteRecord bytes{};
    if (Tgt_Read_Code_Byte_Per_Target_Gang(WordSize() - 1, bytes) == 1) {
      for (int t = 0; t < kGangTargets; ++t) {
        if (Target_Line_Active(t) && bytes[t] == lock) g_gangState.lock[t] = 1;
      }
    }
    Tgt_Dbg_Enter_Debug();
  } else {
    Tgt_Dbg_Enter_Debug();
    GangByteRecord status{};
    if (Tgt_Dbg_Read_Status_Gang(status) == 1) {
      for (int t = 0; t < kGangTargets; ++t) {
        if (Target_Line_Active(t) && status[t] != 0xFF && (status[t] & dbg::status::kDebugLocked))
          g_gangState.lock[t] = 1;
      }
    }
  }
  return kResultOk;
}

// ---- IEEE addresses ----------------------------------------------------------

int32_t Tgt_Dbg_Read_Ieee_Gang() {
  uint8_t bytes[8 * kGangTargets];
  bool lsbFirst = g_setup.IEEEAddrLSBfirst == 1;
  if (g_setup.IEEEAddressOption == 0 && g_ieeeSize > 0) {
    // Zeroed because g_ieeeSize may be below 8. With a size of 6, bytes 6 and 7 stay 0 and, as
    // this source is taken low byte first whatever IEEEAddrLSBfirst says, they become the top 16
    // bits of the value.
    std::fill(std::begin(bytes), std::end(bytes), 0);
    const int32_t r =
        Tgt_Dbg_Read_Xdata_Gang(g_infoAddr + g_ieeeOffset, bytes, std::min(g_ieeeSize, 8));
    if (r != 1) return kErrDataRead;
    lsbFirst = true;
  } else if (!ReadCode(Code_Ieee_Location(0), bytes, 8)) {
    return kErrDataRead;
  }
  // Inactive targets get the value 0, so an earlier address does not linger in ieeeRead.
  for (int t = 0; t < kGangTargets; ++t) {
    uint64_t value = 0;
    if (Target_Line_Active(t)) {
      for (int i = 0; i < 8; ++i)
        value |= uint64_t{bytes[Gang_Index(i, t)]} << (lsbFirst ? 8 * i : 8 * (7 - i));
    }
    g_gangDebug.ieeeRead[t] = value;
  }
  return kResultOk;
}

// Writes without erasing. Returns kResultOutOfRange when a read fails, 18 when the location is in
// use, 20 when the write fails and 22 when the read-back differs.
int32_t Tgt_Dbg_Write_Ieee_Gang(const uint64_t values[kGangTargets]) {
  uint8_t wanted[8 * kGangTargets];
  for (int t = 0; t < kGangTargets; ++t) {
    uint8_t b[8];
    IeeeBytes(values[t], b);
    for (int i = 0; i < 8; ++i) wanted[Gang_Index(i, t)] = b[i];
  }
  const int32_t location = Code_Ieee_Location(0);
  uint8_t have[8 * kGangTargets];
  if (!ReadCode(location, have, 8)) return kResultOutOfRange;
  // Active targets that already hold their value; if that is all of them, the flash is not
  // touched.
  const uint8_t holding = static_cast<uint8_t>(Active() & ~Differing(have, wanted, 8, true));
  if (holding == Active()) return kResultOk;
  // Only a target that does not hold its value yet needs the location blank.
  static const uint8_t kBlank[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const uint8_t used = Differing(have, kBlank, 8, false);
  // One occupied target stops the write for all. With Active() 0x3F, holding 0x20 and used 0x30,
  // bit 0x10 remains and 18 is returned.
  if ((used & ~holding & Active()) != 0) return 18;
  if (Tgt_Dbg_Write_Flash_Each(location, 0, wanted, 8, kGangAccess) != kResultOk) return 20;
  if (!ReadCode(location, have, 8)) return kResultOutOfRange;
  return Differing(have, wanted, 8, true) != 0 ? 22 : kResultOk;
}

// Tries the plain write first and, on any failure of it, rewrites the whole page that holds the
// address.
int32_t Tgt_Write_Ieee_Page_Gang(const uint64_t values[kGangTargets]) {
  if (Tgt_Dbg_Write_Ieee_Gang(values) == kResultOk) return kResultOk;
  const int32_t location = Code_Ieee_Location(0);
  int32_t p = Code_Page_Of(location);
  // A location outside the known pages falls back to the last page; with no pages at all, p is
  // still negative and the call ends.
  if (p < 0) p = g_code.pageCount - 1;
  if (p < 0) return kResultOutOfRange;
  const int32_t start = g_code.pages[p].start;
  const int32_t size = std::clamp(g_code.pages[p].size, 1, 2048);
  std::vector<uint8_t> page(static_cast<size_t>(size) * kGangTargets);
  // The page is saved before the erase, as its other bytes exist nowhere else; a failed read
  // returns while the flash is still intact.
  if (!ReadCode(start, page.data(), size)) return kResultOutOfRange;
  const std::vector<uint8_t> blank(static_cast<size_t>(size), 0xFF);
  if (Differing(page.data(), blank.data(), size, false) != 0)
    Tgt_Dbg_Erase_Page(start, kGangAccess);
  // Each target's address goes into its own copy of the page, so its remaining bytes are written
  // back as that target held them.
  for (int t = 0; t < kGangTargets; ++t) {
    uint8_t b[8];
    IeeeBytes(values[t], b);
    for (int i = 0; i < 8 && location - start + i < size; ++i)
      page[Gang_Index(location - start + i, t)] = b[i];
  }
  if (Tgt_Dbg_Write_Flash_Each(start, 0, page.data(), size, kGangAccess) != kResultOk) return 20;
  std::vector<uint8_t> back(page.size());
  if (!ReadCode(start, back.data(), size)) return kResultOutOfRange;
  return Differing(back.data(), page.data(), size, true) != 0 ? 22 : kResultOk;
}

// ---- retained data -------------------------------------------------------------

int32_t Tgt_Read_Retain_Data_Gang() {
  if (g_setup.RetainFlashDataEn != 1) return kResultOk;
  const int32_t size = std::min(Code_Retain_Size(), kGangRetainMax);
  if (size <= 0) return 0;
  return ReadCode(g_setup.RetainStartAddr, g_gangRetain, size) ? kResultOk : kErrDataRead;
}

// Needs g_gangRetain filled beforehand. It only ever clears retain flags, relying on
// Gang_State_Start_Run having set them to 1, and a mismatch shows there and not in the return
// value.
int32_t Tgt_Restore_Retain_Data_Gang() {
  if (g_setup.RetainFlashDataEn != 1) return kResultOk;
  const int32_t size = std::min(Code_Retain_Size(), kGangRetainMax);
  if (size <= 0) return 0;
  std::vector<uint8_t> now(static_cast<size_t>(size) * kGangTargets);
  if (!ReadCode(g_setup.RetainStartAddr, now.data(), size)) {
    // Unread data are not known to be kept.
    for (int t = 0; t < kGangTargets; ++t) {
      if (Target_Line_Active(t)) g_gangState.retain[t] = 0;
    }
    return kErrDataRead;
  }
  // Data that survived unchanged are not programmed again.
  if (Differing(now.data(), g_gangRetain, size, true) == 0) return kResultOk;
  // The write's result is not consulted; the read-back below decides for each target, and a failed
  // read-back counts against all active ones.
  Tgt_Dbg_Write_Flash_Each(g_setup.RetainStartAddr, 0, g_gangRetain, size, kGangAccess);
  const bool read = ReadCode(g_setup.RetainStartAddr, now.data(), size);
  const uint8_t differs = read ? Differing(now.data(), g_gangRetain, size, true) : Active();
  for (int t = 0; t < kGangTargets; ++t) {
    if (differs & Line(t)) g_gangState.retain[t] = 0;
  }
  return kResultOk;
}
