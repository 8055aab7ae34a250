#include "engine/target/flash_data.h"

#include <algorithm>
#include <cstring>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/family_ops.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"

uint8_t g_retainBuffer[2048];

namespace {

bool ReadFlash(int32_t addr, uint8_t* buffer, int32_t len) {
  return g_familyOps.readBlock != nullptr && g_familyOps.readBlock(addr, buffer, len) == 1;
}

void IeeeBytes(uint32_t low, uint32_t high, uint8_t* bytes) {
  const uint64_t value = (static_cast<uint64_t>(high) << 32) | low;
  for (int32_t i = 0; i < 8; ++i) {
    const int32_t shift = g_setup.IEEEAddrLSBfirst ? 8 * i : 8 * (7 - i);
    bytes[i] = static_cast<uint8_t>(value >> shift);
  }
}

bool AllBlank(const uint8_t* bytes, int32_t len) {
  return std::all_of(bytes, bytes + len, [](uint8_t b) { return b == 0xFF; });
}

// Puts `wanted` into blank flash at addr: kResultOk when it is there
// already or was written and read back.
int32_t WriteIntoBlank(int32_t addr, const uint8_t* wanted, int32_t len) {
  uint8_t current[2048];
  if (!ReadFlash(addr, current, len)) return kErrRetainRead;
  if (std::memcmp(current, wanted, len) == 0) return kResultOk;
  if (!AllBlank(current, len)) return kErrIeeeNotBlank;
  if (Tgt_Write_Block(addr, wanted, len) != kResultOk) return kErrRetainWrite;
  if (!ReadFlash(addr, current, len)) return kErrRetainRead;
  return std::memcmp(current, wanted, len) == 0 ? kResultOk : kErrRetainVerify;
}

}  // namespace

int32_t Tgt_Ieee_Lsb_First() {
  if (g_setup.IEEEAddressOption == 0 && g_ieeeSize > 0 && g_infoSize > 0) return 1;
  return g_setup.IEEEAddrLSBfirst;
}

int32_t Tgt_Ieee_Read() {
  uint8_t bytes[8] = {};
  if (g_setup.IEEEAddressOption == 0 && g_ieeeSize > 0) {
    if (g_familyHooks.readXdata == nullptr ||
        g_familyHooks.readXdata(g_infoAddr + g_ieeeOffset, bytes, std::min(g_ieeeSize, 8)) != 1)
      return kErrRetainRead;
  } else if (!ReadFlash(Code_Ieee_Location(0), bytes, 8)) {
    return kErrRetainRead;
  }
  const bool lsbFirst = Tgt_Ieee_Lsb_First() != 0;
  uint64_t value = 0;
  for (int32_t i = 0; i < 8; ++i) {
    value |= static_cast<uint64_t>(bytes[i]) << (lsbFirst ? 8 * i : 8 * (7 - i));
  }
  g_targetIeeeAddress = value;
  return kResultOk;
}

int32_t Tgt_Ieee_Write(uint32_t low, uint32_t high) {
  uint8_t wanted[8];
  IeeeBytes(low, high, wanted);
  return WriteIntoBlank(Code_Ieee_Location(0), wanted, 8);
}

int32_t Tgt_Write_Ieee_Page(uint32_t low, uint32_t high) {
  if (Tgt_Write_Ieee_Address(low, high) == kResultOk) return kResultOk;
  const int32_t loc = Code_Ieee_Location(0);
  const int32_t size = std::clamp(g_pageSize, 1, 2048);
  const int32_t pageStart = loc - loc % size;
  uint8_t page[2048];
  uint8_t check[2048];
  if (!ReadFlash(pageStart, page, size)) return kErrRetainRead;
  if (!AllBlank(page, size)) {
    const int32_t erased =
        g_familyHooks.erasePage != nullptr ? g_familyHooks.erasePage(pageStart + 10) : 0;
    if (erased != kResultOk) return erased == 0 ? kErrEraseFailed : erased;
  }
  IeeeBytes(low, high, page + (loc - pageStart));
  if (Tgt_Write_Block(pageStart, page, size) != kResultOk) return kErrRetainWrite;
  if (!ReadFlash(pageStart, check, size)) return kErrRetainRead;
  return std::memcmp(page, check, size) == 0 ? kResultOk : kErrRetainVerify;
}

int32_t Tgt_Read_Retain_Data() {
  if (g_setup.RetainFlashDataEn != 1) return kResultOk;
  const int32_t size = Code_Retain_Size();
  if (size == 0) return kErrRetainEmpty;
  return ReadFlash(g_setup.RetainStartAddr, g_retainBuffer, size) ? kResultOk : kErrRetainRead;
}

int32_t Tgt_Restore_Retain_Data() {
  if (g_setup.RetainFlashDataEn != 1) return kResultOk;
  const int32_t size = Code_Retain_Size();
  if (size == 0) return kErrRetainEmpty;
  return WriteIntoBlank(g_setup.RetainStartAddr, g_retainBuffer, size);
}
