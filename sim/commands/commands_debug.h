// The commands for the target connector and the CC debug interface that the
// single and the gang firmware share, written once over the ports they
// drive (sim/ports/debug_ports.h): the reset line and the other lines, the debug
// port, debug commands with and without kept answers, and memory access
// built from 8051 instructions run on the halted chips.
//
// Kept answers (odd carriers and 132) go into the reply and the result
// buffer; bulk reads (120, 122, 144) only into the result buffer, from
// where the word fetches take them.
//
// `Firmware` says how a firmware reaches its ports and what differs in the
// operands:
//   static P& Ports(Command&)            its ports (P derived from DebugPorts),
//                                        brought up to the adapter's time
//   static uint16_t ReadCount(Command&)  the count operand of 120 and 122
// Each firmware lists these handlers in its own row table
// (commands_debug.cpp, commands_gang.cpp).
#pragma once

#include <cstdint>

#include "protocol/opcodes.h"
#include "sim/adapter/adapter.h"
#include "sim/ports/debug_ports.h"

namespace sim::debug_commands {

// --- lines, reset and the debug port -------------------------------------------

template <class Firmware>
void PortInit(Command& c) {
  Firmware::Ports(c).InitLines();
}

template <class Firmware>
void ResetLine(Command& c) {
  Firmware::Ports(c).SetReset((c.opcode() & 1) == 0);
}

template <class Firmware>
void Line(Command& c) {
  Firmware::Ports(c).SetLine(c.opcode());
}

template <class Firmware>
void DebugPortCmd(Command& c) {
  Firmware::Ports(c).DebugPort(c.opcode());
}

template <class Firmware>
void DebugEntry(Command& c) {
  Firmware::Ports(c);
}

// --- debug commands ------------------------------------------------------------

template <class Firmware>
void DbgCmd(Command& c) {
  const uint8_t cmd = c.U8();
  if (c.Short()) return;
  DebugPorts& ports = Firmware::Ports(c);
  ports.Write(cmd);
  const PortBytes answer = ports.Read();
  if (c.opcode() & 1) ports.Answer(answer, true, true);
}

template <class Firmware>
void DbgCmdArg(Command& c) {
  const int n = (c.opcode() - protocol::ADP_DBG_CMD_ARG) / 4 + 1;
  uint8_t bytes[4];
  c.Bytes(bytes, static_cast<size_t>(n) + 1);
  if (c.Short()) return;
  DebugPorts& ports = Firmware::Ports(c);
  for (int i = 0; i <= n; ++i) ports.Write(bytes[i]);
  const PortBytes answer = ports.Read();
  if (c.opcode() & 1) ports.Answer(answer, true, true);
}

template <class Firmware>
void DbgCmdWord(Command& c) {
  const uint8_t cmd = c.U8();
  if (c.Short()) return;
  DebugPorts& ports = Firmware::Ports(c);
  ports.Write(cmd);
  const PortBytes first = ports.Read();
  const PortBytes second = ports.Read();
  ports.Answer(first, true, true);
  ports.Answer(second, true, true);
}

// --- memory access -------------------------------------------------------------

template <class Firmware>
void XdataWrite(Command& c) {
  const uint8_t count = c.U8();
  uint8_t bytes[256];
  c.Bytes(bytes, count);
  if (c.Short()) return;
  DebugPorts& ports = Firmware::Ports(c);
  for (int i = 0; i < count; ++i) ports.MovxWrite(Same(bytes[i]));
}

template <class Firmware>
void XdataOrCodeRead(Command& c) {
  const uint16_t count = Firmware::ReadCount(c);
  if (c.Short()) return;
  DebugPorts& ports = Firmware::Ports(c);
  const bool code = c.opcode() == protocol::ADP_CODE_READ;
  for (int i = 0; i < count; ++i) {
    PortBytes value;
    if (code) {
      ports.Instr({0xE4});          // CLR A
      value = ports.Instr({0x93});  // MOVC A,@A+DPTR
    } else {
      value = ports.Instr({0xE0});  // MOVX A,@DPTR
    }
    ports.Instr({0xA3});  // INC DPTR
    ports.Answer(value, false, true);
  }
}

template <class Firmware>
void DataRead(Command& c) {
  const uint8_t addr = c.U8();
  const uint8_t count = c.U8();
  if (c.Short()) return;
  DebugPorts& ports = Firmware::Ports(c);
  for (int i = 0; i < count; ++i) {
    ports.Answer(ports.Instr({0xE5, static_cast<uint8_t>(addr + i)}), false, true);  // MOV A,direct
  }
}

template <class Firmware>
void DataWrite(Command& c) {
  const uint8_t addr = c.U8();
  const uint8_t count = c.U8();
  uint8_t bytes[256];
  c.Bytes(bytes, count);
  if (c.Short()) return;
  DebugPorts& ports = Firmware::Ports(c);
  for (int i = 0; i < count; ++i) ports.MovDirect(static_cast<uint8_t>(addr + i), Same(bytes[i]));
}

}  // namespace sim::debug_commands
