// The target's hardware-breakpoint table as the debugger drivers keep it:
// four rows, of which the device's breakpoint count are usable, written to
// the target whole with F_SetHwBreakpoint whenever one row changes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "debuglib/include/ccYQDhil.h"

namespace hilclient {

inline constexpr int kHwBreakpointRows = 4;
inline constexpr int kAllBreakpointsUsed = HIL_BREAKPOINTS_USED;  // 12

class HwBreakpointTable {
 public:
  // `write` sends the four rows to the target and answers the binding's
  // result (1: written).
  using Writer = std::function<int(const HwBreakpointSlot* rows)>;
  explicit HwBreakpointTable(Writer write) : write_(std::move(write)) {}

  // The rows that may be used: the device's breakpoint count, at most 4.
  void SetUsable(int rows);
  int Usable() const { return usable_; }

  // The bank a row keeps for `address`: 0 below 0x8000; at 0x8000 and
  // above a bank of 0 counts as 1.
  static int RowBank(int bank, uint32_t address);

  // Sets a breakpoint: a usable row with the same address and bank is
  // enabled again, else the first usable row that is not enabled is taken.
  // Answers the write's result, or 12 when every usable row is in use
  // (nothing is written then).
  int Set(int bank, uint32_t address);
  // Clears the first usable row with this address and bank and writes the
  // table. 0 with no usable rows or no such row (nothing written).
  int Clear(int bank, uint32_t address);
  // Zeroes every usable row and writes the table; 0 with no usable rows.
  int ClearAll();
  // Writes the table as it stands (re-arms the breakpoints after a reset).
  int Write();

  const std::array<HwBreakpointSlot, kHwBreakpointRows>& Rows() const { return rows_; }

 private:
  Writer write_;
  std::array<HwBreakpointSlot, kHwBreakpointRows> rows_{};
  int usable_ = kHwBreakpointRows;
};

}  // namespace hilclient
