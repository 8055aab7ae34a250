// What the firmware's debug commands drive: the debug interface of the
// single target port (sim/ports/target_port.h), or of the active ports of
// a gang adapter's six (sim/ports/gang_port.h). The commands both
// firmwares have are written once against it
// (sim/commands/commands_debug.h); each side keeps its own charging of the
// adapter's time and its own form of the answers.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "protocol/gang_opcodes.h"

namespace sim {

// One byte per port, port 1 first. The single firmware's port is port 1.
using PortBytes = std::array<uint8_t, protocol::kGangTargets>;

// The same byte for every port.
inline PortBytes Same(uint8_t b) {
  PortBytes out;
  out.fill(b);
  return out;
}

class DebugPorts {
 public:
  // The lines (reset, debug clock, the other lines) and the debug port.
  virtual void InitLines() = 0;
  virtual void SetReset(bool active) = 0;
  virtual void SetLine(uint8_t opcode) = 0;
  virtual void DebugPort(uint8_t opcode) = 0;

  // Debug bytes out to every port and in from every port.
  virtual void Write(uint8_t b) = 0;
  virtual PortBytes Read() = 0;
  // Runs one instruction on the halted CPUs; the accumulators.
  virtual PortBytes Instr(std::initializer_list<uint8_t> code) = 0;
  // MOV direct,#data with each port's own data byte.
  virtual void MovDirect(uint8_t addr, const PortBytes& data) = 0;
  // MOV A,#data; MOVX @DPTR,A; INC DPTR with each port's own byte.
  virtual void MovxWrite(const PortBytes& data) = 0;

  // Puts an answered byte of every port into the reply and/or the result
  // buffer, in the form the firmware gives it.
  virtual void Answer(const PortBytes& bytes, bool reply, bool result) = 0;

 protected:
  ~DebugPorts() = default;
};

}  // namespace sim
