// The adapter's commands for the target connector and the CC debug
// interface: the reset line and the other lines, the debug port, debug
// commands with and without kept answers, memory access built from 8051
// instructions run on the halted chip, status waits and raw debug bytes.
//
// Kept answers (odd carriers and 132) go into the reply and the result
// buffer; bulk reads (120, 122, 144, 146) only into the result buffer,
// from where the word fetches take them.
//
// The opening commands of a memory access (153, 157, 161) save what the
// access will change (A; A and R0; A and the selected data pointer) and
// the closing ones (152, 156, 160) put it back, so a debugger's reads
// leave the halted program's registers as they were.
#include "protocol/opcodes.h"
#include "sim/adapter.h"
#include "sim/commands.h"
#include "sim/target_port.h"

namespace sim {

namespace {

TargetPort& Port(Command& c) {
  TargetPort& port = c.adapter().Part<TargetPort>();
  port.Sync();
  return port;
}

void Keep(Command& c, uint8_t b) {
  c.adapter().Answer(b);
  c.adapter().result().push_back(b);
}

void Collect(Command& c, uint8_t b) {
  c.adapter().result().push_back(b);
}

// --- lines, reset and the debug port ---------------------------------------

void PortInit(Command& c) {
  Port(c).InitLines();
}

void ResetLine(Command& c) {
  Port(c).SetReset((c.opcode() & 1) == 0);
}

void Line(Command& c) {
  Port(c).SetLine(c.opcode());
}

void DebugPortCmd(Command& c) {
  Port(c).DebugPort(c.opcode());
}

void DebugEntry(Command& c) {
  Port(c);
}

// --- debug commands ---------------------------------------------------------

void DbgCmd(Command& c) {
  const uint8_t cmd = c.U8();
  if (c.Short()) return;
  TargetPort& port = Port(c);
  port.Write(cmd);
  const uint8_t answer = port.Read();
  if (c.opcode() & 1) Keep(c, answer);
}

void DbgCmdArg(Command& c) {
  const int n = (c.opcode() - protocol::ADP_DBG_CMD_ARG) / 4 + 1;
  uint8_t bytes[4];
  c.Bytes(bytes, static_cast<size_t>(n) + 1);
  if (c.Short()) return;
  TargetPort& port = Port(c);
  for (int i = 0; i <= n; ++i) port.Write(bytes[i]);
  const uint8_t answer = port.Read();
  if (c.opcode() & 1) Keep(c, answer);
}

void DbgCmdWord(Command& c) {
  const uint8_t cmd = c.U8();
  if (c.Short()) return;
  TargetPort& port = Port(c);
  port.Write(cmd);
  const uint8_t first = port.Read();
  const uint8_t second = port.Read();
  Keep(c, first);
  Keep(c, second);
}

void DbgRaw(Command& c) {
  const uint8_t count = c.U8();
  uint8_t bytes[256];
  c.Bytes(bytes, count);
  if (c.Short()) return;
  TargetPort& port = Port(c);
  for (int i = 0; i < count; ++i) port.Write(bytes[i]);
}

// Waits until the debug status bits under the mask reach the level, at
// most `count` polls.
void WaitLine(Command& c) {
  const uint8_t mask = c.U8();
  const uint8_t level = c.U8();
  const uint16_t count = c.U16();
  if (c.Short()) return;
  TargetPort& port = Port(c);
  for (int i = 0; i < count; ++i) {
    if (((port.Status() & mask) != 0) == (level != 0)) return;
  }
}

// --- memory access ----------------------------------------------------------

void XdataWrite(Command& c) {
  const uint8_t count = c.U8();
  uint8_t bytes[256];
  c.Bytes(bytes, count);
  if (c.Short()) return;
  TargetPort& port = Port(c);
  for (int i = 0; i < count; ++i) {
    port.Instr({0x74, bytes[i]});  // MOV A,#data
    port.Instr({0xF0});            // MOVX @DPTR,A
    port.Instr({0xA3});            // INC DPTR
  }
}

void XdataOrCodeRead(Command& c) {
  const uint16_t count = c.U16();
  if (c.Short()) return;
  TargetPort& port = Port(c);
  const bool code = c.opcode() == protocol::ADP_CODE_READ;
  for (int i = 0; i < count; ++i) {
    if (code) {
      port.Instr({0xE4});              // CLR A
      Collect(c, port.Instr({0x93}));  // MOVC A,@A+DPTR
    } else {
      Collect(c, port.Instr({0xE0}));  // MOVX A,@DPTR
    }
    port.Instr({0xA3});  // INC DPTR
  }
}

void DataRead(Command& c) {
  const uint8_t addr = c.U8();
  const uint8_t count = c.U8();
  if (c.Short()) return;
  TargetPort& port = Port(c);
  for (int i = 0; i < count; ++i)
    Collect(c, port.Instr({0xE5, static_cast<uint8_t>(addr + i)}));  // MOV A,direct
}

void DataWrite(Command& c) {
  const uint8_t addr = c.U8();
  const uint8_t count = c.U8();
  uint8_t bytes[256];
  c.Bytes(bytes, count);
  if (c.Short()) return;
  TargetPort& port = Port(c);
  for (int i = 0; i < count; ++i)
    port.Instr({0x75, static_cast<uint8_t>(addr + i), bytes[i]});  // MOV direct,#data
}

// IDATA through @R0; R0 is put back afterwards.
void IdataAccess(Command& c) {
  const bool write = c.opcode() == protocol::ADP_IDATA_WRITE;
  const uint8_t addr = c.U8();
  const uint8_t count = c.U8();
  uint8_t bytes[256];
  if (write) c.Bytes(bytes, count);
  if (c.Short()) return;
  TargetPort& port = Port(c);
  const uint8_t r0 = port.Instr({0xE8});  // MOV A,R0
  for (int i = 0; i < count; ++i) {
    port.Instr({0x78, static_cast<uint8_t>(addr + i)});  // MOV R0,#addr
    if (write)
      port.Instr({0x76, bytes[i]});  // MOV @R0,#data
    else
      Collect(c, port.Instr({0xE6}));  // MOV A,@R0
  }
  port.Instr({0x78, r0});
}

void OpenAccess(Command& c) {
  TargetPort& port = Port(c);
  TargetPort::Saved& s = port.saved;
  s.a = port.Instr({0x00});  // NOP: the answer is A
  if (c.opcode() == protocol::ADP_OPEN_IDATA) {
    s.r0 = port.Instr({0xE8});  // MOV A,R0
  } else if (c.opcode() == protocol::ADP_OPEN_MEMORY) {
    s.dplAddr = (port.Instr({0xE5, 0x92}) & 1) ? 0x84 : 0x82;  // DPS
    s.dpl = port.Instr({0xE5, s.dplAddr});
    s.dph = port.Instr({0xE5, static_cast<uint8_t>(s.dplAddr + 1)});
  }
}

void CloseAccess(Command& c) {
  TargetPort& port = Port(c);
  TargetPort::Saved& s = port.saved;
  if (c.opcode() == protocol::ADP_CLOSE_IDATA) {
    port.Instr({0x78, s.r0});
  } else if (c.opcode() == protocol::ADP_CLOSE_MEMORY) {
    port.Instr({0x75, s.dplAddr, s.dpl});
    port.Instr({0x75, static_cast<uint8_t>(s.dplAddr + 1), s.dph});
  }
  port.Instr({0x74, s.a});  // MOV A,#saved
}

constexpr CommandRow kRows[] = {
    {protocol::ADP_PORT_INIT, &PortInit},
    {protocol::ADP_RESET_ACTIVE, &ResetLine},
    {protocol::ADP_RESET_RELEASED, &ResetLine},
    {protocol::ADP_RESET_3ST_ACTIVE, &ResetLine},
    {protocol::ADP_RESET_3ST_RELEASED, &ResetLine},
    {protocol::ADP_IO_E_LOW, &Line},
    {protocol::ADP_DEBUG_CLOCK_LOW, &Line},
    {protocol::ADP_DEBUG_CLOCK_HIGH, &Line},
    {protocol::ADP_IO_F_HIGH, &Line},
    {protocol::ADP_IO_A_LOW, &Line},
    {protocol::ADP_IO_A_HIGH, &Line},
    {protocol::ADP_IO_B_LOW, &Line},
    {protocol::ADP_IO_B_HIGH, &Line},
    {protocol::ADP_IO_C_LOW, &Line},
    {protocol::ADP_IO_C_HIGH, &Line},
    {protocol::ADP_IO_D_LOW, &Line},
    {protocol::ADP_IO_D_HIGH, &Line},
    {protocol::ADP_DEBUG_ATTACH_2, &DebugPortCmd},
    {protocol::ADP_DEBUG_DETACH_1, &DebugPortCmd},
    {protocol::ADP_DEBUG_DETACH_2, &DebugPortCmd},
    {protocol::ADP_DEBUG_ATTACH_1, &DebugPortCmd},
    {96, &DbgCmd},
    {97, &DbgCmd},
    {100, &DbgCmdArg},
    {101, &DbgCmdArg},
    {104, &DbgCmdArg},
    {105, &DbgCmdArg},
    {108, &DbgCmdArg},
    {109, &DbgCmdArg},
    {protocol::ADP_DBG_CMD_WORD, &DbgCmdWord},
    {protocol::ADP_XDATA_WRITE, &XdataWrite},
    {protocol::ADP_XDATA_READ, &XdataOrCodeRead},
    {protocol::ADP_CODE_READ, &XdataOrCodeRead},
    {protocol::ADP_WAIT_LINE, &WaitLine},
    {protocol::ADP_DATA_READ, &DataRead},
    {protocol::ADP_DATA_WRITE, &DataWrite},
    {protocol::ADP_IDATA_READ, &IdataAccess},
    {protocol::ADP_IDATA_WRITE, &IdataAccess},
    {protocol::ADP_CLOSE_SFR, &CloseAccess},
    {protocol::ADP_OPEN_SFR, &OpenAccess},
    {protocol::ADP_CLOSE_IDATA, &CloseAccess},
    {protocol::ADP_OPEN_IDATA, &OpenAccess},
    {protocol::ADP_CLOSE_MEMORY, &CloseAccess},
    {protocol::ADP_OPEN_MEMORY, &OpenAccess},
    {protocol::ADP_DEBUG_ENTRY, &DebugEntry},
    {protocol::ADP_DEBUG_ENTRY + 1, &DebugEntry},
    {protocol::ADP_DBG_RAW, &DbgRaw},
};

}  // namespace

std::span<const CommandRow> DebugCommandRows() {
  return kRows;
}

}  // namespace sim
