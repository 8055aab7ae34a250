/*
 * Keeps the breakpoint rows in memory and sends them through the writer given at construction. Set
 * and Clear first pass the bank through RowBank, so that banks 0 and 1 find the same row at 0x8000
 * and above, and then search the usable rows only. Rows change before the write and are not rolled
 * back when it fails, so a later Write sends them again.
 */
#include "debuglib/client/hw_breakpoints.h"

#include <algorithm>

namespace hilclient {

void HwBreakpointTable::SetUsable(int rows) { usable_ = std::clamp(rows, 0, kHwBreakpointRows); }

int HwBreakpointTable::RowBank(int bank, uint32_t address) {
  if (address < 0x8000) return 0;
  return bank == 0 ? 1 : bank;
}

int HwBreakpointTable::Set(int bank, uint32_t address) {
  const int rowBank = RowBank(bank, address);
  for (int i = 0; i < usable_; ++i) {
    HwBreakpointSlot& row = rows_[i];
    if (row.address == address && row.bank == rowBank) {
      row.enabled = 1;
      return Write();
    }
  }
  // A free row is taken only after the whole search for a match; otherwise repeating a breakpoint
  // could use up a second row.
  for (int i = 0; i < usable_; ++i) {
    HwBreakpointSlot& row = rows_[i];
    if (row.enabled != 0) continue;
    row = HwBreakpointSlot{};
    row.enabled = 1;
    row.bank = static_cast<uint8_t>(rowBank);
    row.address = address;
    return Write();
  }
  return kAllBreakpointsUsed;
}

int HwBreakpointTable::Clear(int bank, uint32_t address) {
  const int rowBank = RowBank(bank, address);
  for (int i = 0; i < usable_; ++i) {
    HwBreakpointSlot& row = rows_[i];
    if (row.address == address && row.bank == rowBank) {
      row = HwBreakpointSlot{};
      return Write();
    }
  }
  return 0;
}

int HwBreakpointTable::ClearAll() {
  if (usable_ == 0) return 0;
  for (int i = 0; i < usable_; ++i) rows_[i] = HwBreakpointSlot{};
  return Write();
}

int HwBreakpointTable::Write() { return write_(rows_.data()); }

}  // namespace hilclient
