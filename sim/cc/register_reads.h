// The record of which registers a chip was made to read through its debug
// interface: the SFRs (direct addresses 0x80..0xFF) and the XDATA
// registers that the instructions a debugger ran on the halted CPU read,
// in order. Tests clear it and look at what a host's read touched: a
// register read has effects (receive buffers, timer latches), so a host
// must read only what it was asked for.
#pragma once

#include <cstdint>
#include <vector>

namespace sim::cc {

struct RegisterReads {
  std::vector<uint8_t> sfr;
  std::vector<uint16_t> xdata;
  void Clear() {
    sfr.clear();
    xdata.clear();
  }
};

}  // namespace sim::cc
