/*
 * Reads and writes data that belongs to each target itself, its IEEE address and the range kept
 * across an erase, through the family's block operations and the access's own functions. Buffers
 * are interleaved, and Target_Index finds element i of target t in them. Writes are checked by
 * reading back, and Target_Differing turns the comparison into a mask of targets.
 * Tgt_Read_Retain_Data must run before the erase and Tgt_Restore_Retain_Data after it, since the
 * access's retainBuffer carries the data between them.
 */
#include "engine/target/flash_data.h"

#include <algorithm>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/family_ops.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"

uint8_t g_retainBuffer[2048];

namespace {

// The bytes of an IEEE value in the order IEEEAddrLSBfirst gives.
void IeeeBytes(uint64_t value, uint8_t bytes[8]) {
  // 0x0102030405060708 gives 08 first and 01 last with the setting on, and the reverse with it
  // off. The setup is read directly, not through Tgt_Ieee_Lsb_First, as these bytes go to flash
  // and not to the information area.
  for (int32_t i = 0; i < 8; ++i) {
    const int32_t shift = g_setup.IEEEAddrLSBfirst ? 8 * i : 8 * (7 - i);
    bytes[i] = static_cast<uint8_t>(value >> shift);
  }
}

// Each target's IEEE bytes as `count` interleaved elements.
std::vector<uint8_t> IeeeRecords(const TargetAccess& access, const uint64_t values[kMaxTargets]) {
  std::vector<uint8_t> records(static_cast<size_t>(8 * Target_Count(access)));
  for (int32_t t = 0; t < Target_Count(access); ++t) {
    uint8_t bytes[8];
    IeeeBytes(values[t], bytes);
    for (int32_t i = 0; i < 8; ++i) records[Target_Index(access, i, t)] = bytes[i];
  }
  return records;
}

std::vector<uint8_t> Records(const TargetAccess& access, int32_t count) {
  return std::vector<uint8_t>(static_cast<size_t>(count) * Target_Count(access));
}

// The engine's number of a failed IEEE write as the access returns it.
int32_t IeeeResult(const TargetAccess& access, int32_t result) {
  return access.ieeeStepResults ? Tgt_Ieee_Step_Result(result) : result;
}

// Puts each target's `records` (interleaved, len elements) into blank
// flash at addr: 1 when every target taking part holds them already or
// they were written and read back; 634 read, 637 a target that does not
// hold them is not blank there, 635 write, 636 verify failed.
int32_t WriteIntoBlank(const TargetAccess& access, int32_t addr, const uint8_t* records,
                       int32_t len) {
  std::vector<uint8_t> current = Records(access, len);
  if (Tgt_Read_Block(addr, current.data(), len, access) != 1) return kErrRetainRead;
  const uint8_t differing = Target_Differing(access, current.data(), records, len, true);
  if (differing == 0) return kResultOk;
  const std::vector<uint8_t> blank(static_cast<size_t>(len), 0xFF);
  // Only targets that differ need blank flash. If target 0 holds its data already and target 1 is
  // blank, differing is 2 and the mask of targets not blank is 1, so the write goes ahead.
  if ((Target_Differing(access, current.data(), blank.data(), len, false) & differing) != 0)
    return kErrIeeeNotBlank;
  if (access.writeFlashEach(addr, 0, records, len) != kResultOk) return kErrRetainWrite;
  if (Tgt_Read_Block(addr, current.data(), len, access) != 1) return kErrRetainRead;
  return Target_Differing(access, current.data(), records, len, true) == 0 ? kResultOk
                                                                           : kErrRetainVerify;
}

}  // namespace

// One mismatch sets a target's bit, and a target that takes no part never gets one, so 0 means
// that all active targets match. With targets 0 and 2 differing the mask is 5.
uint8_t Target_Differing(const TargetAccess& access, const uint8_t* buffer, const uint8_t* expected,
                         int32_t count, bool each) {
  const uint8_t active = access.active();
  uint8_t targets = 0;
  for (int32_t t = 0; t < Target_Count(access); ++t) {
    if ((active & (1u << t)) == 0) continue;
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t want = each ? expected[Target_Index(access, i, t)] : expected[i];
      if (buffer[Target_Index(access, i, t)] != want) {
        targets |= static_cast<uint8_t>(1u << t);
        break;
      }
    }
  }
  return targets;
}

int32_t Tgt_Ieee_Lsb_First() {
  if (g_setup.IEEEAddressOption == 0 && g_ieeeSize > 0 && g_infoSize > 0) return 1;
  return g_setup.IEEEAddrLSBfirst;
}

int32_t Tgt_Ieee_Read(const TargetAccess& access) {
  std::vector<uint8_t> bytes = Records(access, 8);
  if (g_setup.IEEEAddressOption == 0 && g_ieeeSize > 0) {
    // A factory address shorter than 8 bytes leaves the remaining elements at the zero that
    // Records gave them.
    if (access.readInfoXdata(g_infoAddr + g_ieeeOffset, bytes.data(), std::min(g_ieeeSize, 8)) != 1)
      return access.flashDataReadFailed;
  } else if (Tgt_Read_Block(Code_Ieee_Location(0), bytes.data(), 8, access) != 1) {
    return access.flashDataReadFailed;
  }
  const bool lsbFirst = Tgt_Ieee_Lsb_First() != 0;
  const uint8_t active = access.active();
  uint64_t values[kMaxTargets] = {};
  for (int32_t t = 0; t < Target_Count(access); ++t) {
    if ((active & (1u << t)) == 0) continue;
    for (int32_t i = 0; i < 8; ++i) {
      values[t] |= static_cast<uint64_t>(bytes[Target_Index(access, i, t)])
                   << (lsbFirst ? 8 * i : 8 * (7 - i));
    }
  }
  // Reached only after a successful read, so a failed one hands nothing on. A target taking no
  // part is passed as 0.
  access.keepIeee(values);
  return kResultOk;
}

int32_t Tgt_Ieee_Read() {
  return Tgt_Ieee_Read(kLinkAccess);
}

int32_t Tgt_Ieee_Write(const uint64_t values[kMaxTargets], const TargetAccess& access) {
  const std::vector<uint8_t> wanted = IeeeRecords(access, values);
  return IeeeResult(access, WriteIntoBlank(access, Code_Ieee_Location(0), wanted.data(), 8));
}

int32_t Tgt_Ieee_Write(uint32_t low, uint32_t high) {
  const uint64_t values[kMaxTargets] = {uint64_t{high} << 32 | low};
  return Tgt_Ieee_Write(values, kLinkAccess);
}

// Once the page is erased its contents exist only in memory, so it is read first, and a failed
// read ends the method before any erase.
int32_t Tgt_Write_Ieee_Page(const uint64_t values[kMaxTargets], const TargetAccess& access) {
  if (Tgt_Write_Ieee_Address(values, access) == kResultOk) return kResultOk;
  const int32_t loc = Code_Ieee_Location(0);
  int32_t start = 0;
  int32_t size = 0;
  if (access.ieeePageFromTable) {
    int32_t p = Code_Page_Of(loc);
    // A location that no table page covers falls to the last page; the patch loop then takes only
    // bytes inside it.
    if (p < 0) p = g_code.pageCount - 1;
    if (p < 0) return IeeeResult(access, kErrRetainRead);
    start = g_code.pages[p].start;
    size = std::clamp(g_code.pages[p].size, 1, 2048);
  } else {
    size = std::clamp(g_pageSize, 1, 2048);
    // Rounds down to the page start: location 0x1FFF8 with pages of 2048 bytes gives 0x1F800. The
    // clamp to at least 1 keeps the remainder from dividing by zero.
    start = loc - loc % size;
  }
  std::vector<uint8_t> page = Records(access, size);
  if (Tgt_Read_Block(start, page.data(), size, access) != 1)
    return IeeeResult(access, kErrRetainRead);
  const std::vector<uint8_t> blank(static_cast<size_t>(size), 0xFF);
  if (Target_Differing(access, page.data(), blank.data(), size, false) != 0) {
    const int32_t erased = access.erasePage(start + access.ieeePageEraseOffset);
    // Where the access does not stop here, the comparison at the end decides. A result of 0
    // carries no error number, so kErrEraseFailed takes its place.
    if (access.ieeePageStopsOnFailedErase && erased != kResultOk)
      return erased == 0 ? kErrEraseFailed : erased;
  }
  // Only the bytes of the location that lie in the page are patched in.
  const std::vector<uint8_t> wanted = IeeeRecords(access, values);
  for (int32_t i = 0; i < 8; ++i) {
    // A location 4 bytes before the page end patches elements 0 to 3 and drops 4 to 7; the offset
    // is negative when the page starts above the location.
    const int32_t at = loc - start + i;
    if (at < 0 || at >= size) continue;
    for (int32_t t = 0; t < Target_Count(access); ++t)
      page[Target_Index(access, at, t)] = wanted[Target_Index(access, i, t)];
  }
  if (access.writeFlashEach(start, 0, page.data(), size) != kResultOk)
    return IeeeResult(access, kErrRetainWrite);
  // The whole page is compared, not just the address, because an erase removes the other bytes
  // too.
  std::vector<uint8_t> check = Records(access, size);
  if (Tgt_Read_Block(start, check.data(), size, access) != 1)
    return IeeeResult(access, kErrRetainRead);
  return Target_Differing(access, check.data(), page.data(), size, true) == 0
             ? kResultOk
             : IeeeResult(access, kErrRetainVerify);
}

int32_t Tgt_Write_Ieee_Page(uint32_t low, uint32_t high) {
  const uint64_t values[kMaxTargets] = {uint64_t{high} << 32 | low};
  return Tgt_Write_Ieee_Page(values, kLinkAccess);
}

int32_t Tgt_Read_Retain_Data(const TargetAccess& access) {
  if (g_setup.RetainFlashDataEn != 1) return kResultOk;
  const int32_t size = Code_Retain_Size();
  if (size == 0) return access.retainEmpty;
  return Tgt_Read_Block(g_setup.RetainStartAddr, access.retainBuffer, size, access) == 1
             ? kResultOk
             : access.flashDataReadFailed;
}

int32_t Tgt_Restore_Retain_Data(const TargetAccess& access) {
  if (g_setup.RetainFlashDataEn != 1) return kResultOk;
  const int32_t size = Code_Retain_Size();
  if (size == 0) return access.retainEmpty;
  const int32_t addr = g_setup.RetainStartAddr;
  // This way refuses flash that is not blank and gives one result for all targets; the way below
  // writes regardless and records the outcome per target.
  if (!access.retainRestoreEachTarget)
    return WriteIntoBlank(access, addr, access.retainBuffer, size);
  const uint8_t active = access.active();
  std::vector<uint8_t> now = Records(access, size);
  if (Tgt_Read_Block(addr, now.data(), size, access) != 1) {
    // Unread data are not known to be kept.
    access.keepRetainLost(active);
    return access.flashDataReadFailed;
  }
  if (Target_Differing(access, now.data(), access.retainBuffer, size, true) == 0) return kResultOk;
  // Written over whatever each target holds there: a target whose flash
  // cannot take its data back is marked, the others go on.
  access.writeFlashEach(addr, 0, access.retainBuffer, size);
  // The write's own result is not needed, as reading back shows which targets hold their data. If
  // that read fails, every active target counts as lost, yet the method still returns 1.
  const bool read = Tgt_Read_Block(addr, now.data(), size, access) == 1;
  access.keepRetainLost(read ? Target_Differing(access, now.data(), access.retainBuffer, size, true)
                             : active);
  return kResultOk;
}

// Only four numbers are translated, so success and numbers already translated pass unchanged: 636
// becomes 22, and 22 stays 22.
int32_t Tgt_Ieee_Step_Result(int32_t result) {
  switch (result) {
    case kErrRetainRead:
      return kResultOutOfRange;
    case kErrIeeeNotBlank:
      return 18;
    case kErrRetainWrite:
      return 20;
    case kErrRetainVerify:
      return 22;
    default:
      return result;
  }
}
