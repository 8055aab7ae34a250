// The single firmware's commands for the target connector and the CC
// debug interface: those it shares with the gang firmware
// (sim/commands/commands_debug.h) over its one target port, each debug byte charged
// at the port's byte time, one reply byte for one answered byte; and its
// own status wait, IDATA access, memory access brackets and raw debug
// bytes. Bulk reads (120, 122, 144, 146) go only into the result buffer.
//
// The opening commands of a memory access (153, 157, 161) save what the
// access will change (A; A and R0; A and the selected data pointer) and
// the closing ones (152, 156, 160) put it back, so a debugger's reads
// leave the halted program's registers as they were.
#include "protocol/opcodes.h"
#include "sim/adapter/adapter.h"
#include "sim/commands/commands.h"
#include "sim/commands/commands_debug.h"
#include "sim/ports/target_port.h"

namespace sim {

namespace {

using namespace debug_commands;

struct Single {
  static TargetPort& Ports(Command& c) {
    TargetPort& port = c.adapter().Part<TargetPort>();
    port.Sync();
    return port;
  }
  static uint16_t ReadCount(Command& c) { return c.U16(); }
};

// --- the single firmware's own ------------------------------------------------

void DbgRaw(Command& c) {
  const uint8_t count = c.U8();
  uint8_t bytes[256];
  c.Bytes(bytes, count);
  if (c.Short()) return;
  TargetPort& port = Single::Ports(c);
  for (int i = 0; i < count; ++i) port.Send(bytes[i]);
}

// Waits until the debug status bits under the mask reach the level, at
// most `count` polls.
void WaitLine(Command& c) {
  const uint8_t mask = c.U8();
  const uint8_t level = c.U8();
  const uint16_t count = c.U16();
  if (c.Short()) return;
  TargetPort& port = Single::Ports(c);
  for (int i = 0; i < count; ++i) {
    if (((port.Status() & mask) != 0) == (level != 0)) return;
  }
}

// IDATA through @R0; R0 is put back afterwards.
void IdataAccess(Command& c) {
  const bool write = c.opcode() == protocol::ADP_IDATA_WRITE;
  const uint8_t addr = c.U8();
  const uint8_t count = c.U8();
  uint8_t bytes[256];
  if (write) c.Bytes(bytes, count);
  if (c.Short()) return;
  TargetPort& port = Single::Ports(c);
  const uint8_t r0 = port.RunInstr({0xE8});  // MOV A,R0
  for (int i = 0; i < count; ++i) {
    port.RunInstr({0x78, static_cast<uint8_t>(addr + i)});  // MOV R0,#addr
    if (write)
      port.RunInstr({0x76, bytes[i]});  // MOV @R0,#data
    else
      c.adapter().result().push_back(port.RunInstr({0xE6}));  // MOV A,@R0
  }
  port.RunInstr({0x78, r0});
}

void OpenAccess(Command& c) {
  TargetPort& port = Single::Ports(c);
  TargetPort::Saved& s = port.saved;
  s.a = port.RunInstr({0x00});  // NOP: the answer is A
  if (c.opcode() == protocol::ADP_OPEN_IDATA) {
    s.r0 = port.RunInstr({0xE8});  // MOV A,R0
  } else if (c.opcode() == protocol::ADP_OPEN_MEMORY) {
    s.dplAddr = (port.RunInstr({0xE5, 0x92}) & 1) ? 0x84 : 0x82;  // DPS
    s.dpl = port.RunInstr({0xE5, s.dplAddr});
    s.dph = port.RunInstr({0xE5, static_cast<uint8_t>(s.dplAddr + 1)});
  }
}

void CloseAccess(Command& c) {
  TargetPort& port = Single::Ports(c);
  TargetPort::Saved& s = port.saved;
  if (c.opcode() == protocol::ADP_CLOSE_IDATA) {
    port.RunInstr({0x78, s.r0});
  } else if (c.opcode() == protocol::ADP_CLOSE_MEMORY) {
    port.RunInstr({0x75, s.dplAddr, s.dpl});
    port.RunInstr({0x75, static_cast<uint8_t>(s.dplAddr + 1), s.dph});
  }
  port.RunInstr({0x74, s.a});  // MOV A,#saved
}

constexpr CommandRow kRows[] = {
    {protocol::ADP_PORT_INIT, &PortInit<Single>},
    {protocol::ADP_RESET_ACTIVE, &ResetLine<Single>},
    {protocol::ADP_RESET_RELEASED, &ResetLine<Single>},
    {protocol::ADP_RESET_3ST_ACTIVE, &ResetLine<Single>},
    {protocol::ADP_RESET_3ST_RELEASED, &ResetLine<Single>},
    {protocol::ADP_IO_E_LOW, &Line<Single>},
    {protocol::ADP_DEBUG_CLOCK_LOW, &Line<Single>},
    {protocol::ADP_DEBUG_CLOCK_HIGH, &Line<Single>},
    {protocol::ADP_IO_F_HIGH, &Line<Single>},
    {protocol::ADP_IO_A_LOW, &Line<Single>},
    {protocol::ADP_IO_A_HIGH, &Line<Single>},
    {protocol::ADP_IO_B_LOW, &Line<Single>},
    {protocol::ADP_IO_B_HIGH, &Line<Single>},
    {protocol::ADP_IO_C_LOW, &Line<Single>},
    {protocol::ADP_IO_C_HIGH, &Line<Single>},
    {protocol::ADP_IO_D_LOW, &Line<Single>},
    {protocol::ADP_IO_D_HIGH, &Line<Single>},
    {protocol::ADP_DEBUG_ATTACH_2, &DebugPortCmd<Single>},
    {protocol::ADP_DEBUG_DETACH_1, &DebugPortCmd<Single>},
    {protocol::ADP_DEBUG_DETACH_2, &DebugPortCmd<Single>},
    {protocol::ADP_DEBUG_ATTACH_1, &DebugPortCmd<Single>},
    {96, &DbgCmd<Single>},
    {97, &DbgCmd<Single>},
    {100, &DbgCmdArg<Single>},
    {101, &DbgCmdArg<Single>},
    {104, &DbgCmdArg<Single>},
    {105, &DbgCmdArg<Single>},
    {108, &DbgCmdArg<Single>},
    {109, &DbgCmdArg<Single>},
    {protocol::ADP_DBG_CMD_WORD, &DbgCmdWord<Single>},
    {protocol::ADP_XDATA_WRITE, &XdataWrite<Single>},
    {protocol::ADP_XDATA_READ, &XdataOrCodeRead<Single>},
    {protocol::ADP_CODE_READ, &XdataOrCodeRead<Single>},
    {protocol::ADP_WAIT_LINE, &WaitLine},
    {protocol::ADP_DATA_READ, &DataRead<Single>},
    {protocol::ADP_DATA_WRITE, &DataWrite<Single>},
    {protocol::ADP_IDATA_READ, &IdataAccess},
    {protocol::ADP_IDATA_WRITE, &IdataAccess},
    {protocol::ADP_CLOSE_SFR, &CloseAccess},
    {protocol::ADP_OPEN_SFR, &OpenAccess},
    {protocol::ADP_CLOSE_IDATA, &CloseAccess},
    {protocol::ADP_OPEN_IDATA, &OpenAccess},
    {protocol::ADP_CLOSE_MEMORY, &CloseAccess},
    {protocol::ADP_OPEN_MEMORY, &OpenAccess},
    {protocol::ADP_DEBUG_ENTRY, &DebugEntry<Single>},
    {protocol::ADP_DEBUG_ENTRY + 1, &DebugEntry<Single>},
    {protocol::ADP_DBG_RAW, &DbgRaw},
};

}  // namespace

std::span<const CommandRow> DebugCommandRows() {
  return kRows;
}

}  // namespace sim
