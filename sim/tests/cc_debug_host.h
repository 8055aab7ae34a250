// A test's side of the two-wire debug interface: drives a simulated CC
// chip's pins and clocks debug commands through its byte stream, moving
// the bench time on by the cost of each byte.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "sim/cc/chip.h"
#include "sim/timing/timing.h"

namespace sim::cc::testing {

class DebugHost {
 public:
  explicit DebugHost(CcChip& chip, uint32_t clockKhz = 4000) : chip_(chip), clockKhz_(clockKhz) {}

  uint64_t now = 0;

  void Wait(uint64_t us) {
    now += us;
    chip_.AdvanceTo(now);
  }

  // Supply on, RESET_N held, two falling edges on the debug clock, RESET_N
  // released: the chip comes up halted in debug mode.
  void PowerAndEnter(int millivolts = 3300) {
    chip_.SetSupply(millivolts, now);
    Enter();
  }
  void Enter() {
    chip_.SetReset(true, now);
    Wait(10000);
    for (int i = 0; i < 2; ++i) {
      chip_.SetDebugClock(true, now);
      Wait(1);
      chip_.SetDebugClock(false, now);
      Wait(1);
    }
    Wait(20);
    chip_.SetReset(false, now);
    Wait(100000);
  }

  // One debug command: its bytes in, `answers` bytes out.
  std::vector<uint8_t> Cmd(std::initializer_list<uint8_t> bytes, int answers = 1) {
    return Cmd(std::vector<uint8_t>(bytes), answers);
  }
  std::vector<uint8_t> Cmd(const std::vector<uint8_t>& bytes, int answers = 1) {
    for (uint8_t b : bytes) {
      now += timing::DebugByteUs(clockKhz_);
      chip_.DebugWrite(b, now);
    }
    std::vector<uint8_t> out;
    for (int i = 0; i < answers; ++i) {
      now += timing::DebugByteUs(clockKhz_);
      out.push_back(chip_.DebugRead(now));
    }
    return out;
  }

  uint8_t Status() { return Cmd({0x34})[0]; }
  // DEBUG_INSTR with 1 to 3 instruction bytes; the answer is A.
  uint8_t Instr(std::initializer_list<uint8_t> code) {
    std::vector<uint8_t> b{static_cast<uint8_t>(0x54 + code.size())};
    b.insert(b.end(), code);
    return Cmd(b)[0];
  }
  void MovDptr(uint16_t addr) {
    Instr({0x90, static_cast<uint8_t>(addr >> 8), static_cast<uint8_t>(addr)});
  }
  void WriteXdata(uint16_t addr, const std::vector<uint8_t>& data) {
    MovDptr(addr);
    for (uint8_t v : data) {
      Instr({0x74, v});  // MOV A,#v
      Instr({0xF0});     // MOVX @DPTR,A
      Instr({0xA3});     // INC DPTR
    }
  }
  std::vector<uint8_t> ReadXdata(uint16_t addr, size_t n) {
    std::vector<uint8_t> out;
    MovDptr(addr);
    for (size_t i = 0; i < n; ++i) {
      out.push_back(Instr({0xE0}));  // MOVX A,@DPTR
      Instr({0xA3});
    }
    return out;
  }
  uint8_t ReadCode(uint16_t addr) {
    MovDptr(addr);
    Instr({0xE4});         // CLR A
    return Instr({0x93});  // MOVC A,@A+DPTR
  }
  void WriteSfr(uint8_t addr, uint8_t v) { Instr({0x75, addr, v}); }
  void WriteIdata(uint8_t addr, const std::vector<uint8_t>& data) {
    for (size_t i = 0; i < data.size(); ++i) {
      Instr({0x78, static_cast<uint8_t>(addr + i)});  // MOV R0,#a
      Instr({0x76, data[i]});                         // MOV @R0,#v
    }
  }
  std::vector<uint8_t> ReadIdata(uint8_t addr, size_t n) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < n; ++i) {
      Instr({0x78, static_cast<uint8_t>(addr + i)});
      out.push_back(Instr({0xE6}));  // MOV A,@R0
    }
    return out;
  }
  // LJMP to `addr`, then RESUME.
  void RunFrom(uint16_t addr) {
    Instr({0x02, static_cast<uint8_t>(addr >> 8), static_cast<uint8_t>(addr)});
    Cmd({0x4C});
  }
  // Polls the status until the CPU halted; false after `maxUs`.
  bool WaitHalted(uint64_t maxUs) {
    uint64_t end = now + maxUs;
    while (now < end) {
      if (Status() & status::kCpuHalted) return true;
      Wait(13);
    }
    return false;
  }
  // BURST_WRITE of `data`.
  uint8_t Burst(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> b{static_cast<uint8_t>(0x80 | ((data.size() >> 8) & 7)),
                           static_cast<uint8_t>(data.size())};
    b.insert(b.end(), data.begin(), data.end());
    return Cmd(b)[0];
  }

 private:
  CcChip& chip_;
  uint32_t clockKhz_;
};

}  // namespace sim::cc::testing
