// The gang firmware's commands (protocol/gang_opcodes.h). What the gang
// firmware shares with the single firmware (the link, identity, supply,
// delays, ...) runs through the single firmware's handlers; what touches
// the targets runs on every port of the active mask at once
// (sim/ports/gang_port.h): the debug commands both firmwares have through their
// shared handlers (sim/commands/commands_debug.h), and here what the gang firmware
// alone has (the target mask, the line wait, per-target writes, the boot
// channels).
//
// Answers from the targets come back bit-parallel: every answered byte is
// eight reply bytes, most significant bit first, reply byte k holding bit
// 7-k of every port on that port's line bit. Lines outside the active mask
// and lines no chip drives read 1. Per-target data arrives the same way,
// eight clock bytes per byte; a clock byte with a bit outside the six
// lines or outside the active mask is a breach.
#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "protocol/cc85xx.h"
#include "protocol/gang_opcodes.h"
#include "sim/adapter/adapter.h"
#include "sim/commands/commands.h"
#include "sim/commands/commands_debug.h"
#include "sim/ports/gang_port.h"

namespace sim {

namespace {

using namespace debug_commands;
using protocol::GangLineBit;
using protocol::kGangClockBytes;
constexpr int kPorts = GangPort::kPorts;

// How the gang firmware reaches its ports for the commands it shares with
// the single firmware (sim/commands/commands_debug.h): all six at once, answers
// bit-parallel; 120 and 122 count one byte.
struct Gang {
  static GangPort& Ports(Command& c) {
    GangPort& gang = c.adapter().Part<GangPort>();
    gang.Sync();
    return gang;
  }
  static uint16_t ReadCount(Command& c) { return c.U8(); }
};

// Eight clock bytes into one byte per port. Lines outside the six, or
// outside the active mask, must stay low.
PortBytes Gather(Command& c, GangPort& gang, const uint8_t* clock) {
  PortBytes out{};
  for (int k = 0; k < kGangClockBytes; ++k) {
    const uint8_t b = clock[k];
    if (b & ~protocol::kGangAllLines) {
      char text[64];
      std::snprintf(text, sizeof text, "clock byte 0x%02X drives a line beyond the six", b);
      c.adapter().Record("gang-line-bits", text);
    } else if (b & ~gang.activeMask()) {
      char text[80];
      std::snprintf(text, sizeof text, "clock byte 0x%02X drives a line outside the mask 0x%02X", b,
                    gang.activeMask());
      c.adapter().Record("gang-inactive-line", text);
    }
    for (int t = 0; t < kPorts; ++t) {
      out[t] = static_cast<uint8_t>((out[t] << 1) | ((b & GangLineBit(t)) ? 1 : 0));
    }
  }
  return out;
}

// --- the line port and the connector's lines ---------------------------------

void TargetMask(Command& c) {
  const uint8_t mask = c.U8();
  if (c.Short()) return;
  if (mask & ~protocol::kGangAllLines) {
    char text[48];
    std::snprintf(text, sizeof text, "mask 0x%02X has bits beyond the six lines", mask);
    c.adapter().Record("gang-mask", text);
  }
  Gang::Ports(c).SetActiveMask(mask);
}

// --- debug commands ------------------------------------------------------------

// Waits until the status line of every active target reaches the level,
// one status poll of all lines per count.
void WaitLine(Command& c) {
  const uint8_t spec = c.U8();
  const uint16_t count = c.U16();
  if (c.Short()) return;
  if (spec & ~protocol::kGangWaitSpecMask) {
    char text[48];
    std::snprintf(text, sizeof text, "spec 0x%02X", spec);
    c.adapter().Record("gang-wait-spec", text);
  }
  GangPort& gang = Gang::Ports(c);
  const int line = spec & 7;
  const bool high = (spec & 0x80) != 0;
  for (int i = 0; i < count; ++i) {
    gang.ChargeUs(protocol::kGangWaitCountUs);
    if (gang.LinesAt(line, high)) return;
  }
}

// --- memory access with each target's own data --------------------------------------

void XdataWritePerTarget(Command& c) {
  const uint8_t count = c.U8();
  std::vector<uint8_t> clock(size_t{count} * kGangClockBytes);
  c.Bytes(clock.data(), clock.size());
  if (c.Short()) return;
  GangPort& gang = Gang::Ports(c);
  for (int i = 0; i < count; ++i)
    gang.MovxWrite(Gather(c, gang, &clock[size_t(i) * kGangClockBytes]));
}

void DataWritePerTarget(Command& c) {
  const uint8_t addr = c.U8();
  const uint8_t count = c.U8();
  std::vector<uint8_t> clock(size_t{count} * kGangClockBytes);
  c.Bytes(clock.data(), clock.size());
  if (c.Short()) return;
  GangPort& gang = Gang::Ports(c);
  for (int i = 0; i < count; ++i) {
    gang.MovDirect(static_cast<uint8_t>(addr + i),
                   Gather(c, gang, &clock[size_t(i) * kGangClockBytes]));
  }
}

// --- the CC85xx boot loaders, one on each port's boot channel 0 ----------

// Runs `work` on every active port's SPI side at the adapter's time; the
// ports work side by side, so the command takes the longest of their
// times. `work` returns the time and fills the port's answer bytes.
template <typename Work>
std::array<std::vector<uint8_t>, kPorts> OnPorts(Command& c, Work work) {
  GangPort& gang = Gang::Ports(c);
  Adapter& a = c.adapter();
  const uint64_t now = a.NowUs();
  uint64_t longest = 0;
  std::array<std::vector<uint8_t>, kPorts> answers;
  for (int p = 1; p <= kPorts; ++p) {
    if (!gang.Active(p)) continue;
    SpiPort& spi = gang.Spi(p);
    gang.CountBootCommand(p);
    longest = std::max(longest, work(spi, now, answers[p - 1]));
    Cc85xx* chip = spi.mcu(0);
    // A line that no powered boot loader drives reads 1.
    if (!chip || !chip->Powered()) std::fill(answers[p - 1].begin(), answers[p - 1].end(), 0xFF);
  }
  a.Spend(longest);
  return answers;
}

// Answers `n` bytes of every port bit-parallel, into the reply or the
// result buffer.
void AnswerPorts(Command& c, const std::array<std::vector<uint8_t>, kPorts>& answers, size_t n,
                 bool reply) {
  GangPort& gang = c.adapter().Part<GangPort>();
  for (size_t i = 0; i < n; ++i) {
    PortBytes bytes = Same(0xFF);
    for (int t = 0; t < kPorts; ++t) {
      if (i < answers[t].size()) bytes[t] = answers[t][i];
    }
    gang.Answer(bytes, reply, !reply);
  }
}

void SpiSetup(Command& c) {
  const uint8_t divider = c.U8(), mode = c.U8();
  const uint16_t value = c.U16();
  if (c.Short()) return;
  GangPort& gang = Gang::Ports(c);
  for (int p = 1; p <= kPorts; ++p) gang.Spi(p).Setup(divider, mode, value);
}

void BootCommand(Command& c) {
  const uint8_t id = c.U8(), length = c.U8();
  uint8_t params[255];
  c.Bytes(params, length);
  if (c.Short()) return;
  OnPorts(c, [&](SpiPort& p, uint64_t now, std::vector<uint8_t>&) {
    return p.BootCommand(0, id, params, length, now);
  });
}

void BootRamWrite(Command& c) {
  const uint8_t count = c.U8();
  uint8_t bytes[255];
  c.Bytes(bytes, count);
  if (c.Short()) return;
  OnPorts(c, [&](SpiPort& p, uint64_t now, std::vector<uint8_t>&) {
    return p.RamWrite(0, bytes, count, now);
  });
}

void BootRamAddress(Command& c) {
  const uint16_t addr = c.U16();
  if (c.Short()) return;
  OnPorts(c, [&](SpiPort& p, uint64_t, std::vector<uint8_t>&) { return p.RamAddress(0, addr); });
}

// The answers are kept in the result buffer, from where the word fetches
// take them; they replace what it held, so the fetch that follows finds
// them from word 0 on.
void BootReadAnswer(Command& c) {
  const uint8_t count = c.U8();
  if (c.Short()) return;
  c.adapter().result().clear();
  auto answers = OnPorts(c, [&](SpiPort& p, uint64_t now, std::vector<uint8_t>& k) {
    return p.ReadAnswer(0, count, now, k);
  });
  AnswerPorts(c, answers, count, false);
}

void BootResetBoth(Command&) {}

void BootModeLine(Command& c) {
  const uint16_t hold = c.U16();
  if (c.Short()) return;
  namespace c8 = protocol::cc85xx;
  const int mode = c.opcode() == c8::kAdpMode0 ? c8::kModeBoot : c8::kModePairing;
  OnPorts(c, [&](SpiPort& p, uint64_t now, std::vector<uint8_t>&) {
    return p.ModeLine(0, mode, hold, now);
  });
}

void BootStatus(Command& c) {
  auto answers = OnPorts(
      c, [&](SpiPort& p, uint64_t now, std::vector<uint8_t>& k) { return p.Status(0, now, k); });
  AnswerPorts(c, answers, 2, true);
}

namespace c8 = protocol::cc85xx;

constexpr CommandRow kRows[] = {
    {protocol::ADP_PORT_INIT, &PortInit<Gang>},
    {protocol::ADP_RESET_ACTIVE, &ResetLine<Gang>},
    {protocol::ADP_RESET_RELEASED, &ResetLine<Gang>},
    {protocol::ADP_RESET_3ST_ACTIVE, &ResetLine<Gang>},
    {protocol::ADP_RESET_3ST_RELEASED, &ResetLine<Gang>},
    {protocol::ADP_IO_E_LOW, &Line<Gang>},
    {protocol::GANG_SUPPLY_PATH_LOW, &Line<Gang>},
    {protocol::GANG_SUPPLY_PATH_HIGH, &Line<Gang>},
    {protocol::ADP_DEBUG_CLOCK_LOW, &Line<Gang>},
    {protocol::ADP_DEBUG_CLOCK_HIGH, &Line<Gang>},
    {protocol::ADP_DEBUG_ATTACH_2, &DebugPortCmd<Gang>},
    {protocol::ADP_DEBUG_DETACH_1, &DebugPortCmd<Gang>},
    {protocol::ADP_DEBUG_DETACH_2, &DebugPortCmd<Gang>},
    {protocol::ADP_DEBUG_ATTACH_1, &DebugPortCmd<Gang>},
    {protocol::ADP_IO_F_HIGH, &Line<Gang>},
    {protocol::ADP_IO_A_LOW, &Line<Gang>},
    {protocol::GANG_TARGET_MASK, &TargetMask},
    {protocol::ADP_IO_B_LOW, &Line<Gang>},
    {protocol::ADP_IO_B_HIGH, &Line<Gang>},
    {96, &DbgCmd<Gang>},
    {97, &DbgCmd<Gang>},
    {100, &DbgCmdArg<Gang>},
    {101, &DbgCmdArg<Gang>},
    {104, &DbgCmdArg<Gang>},
    {105, &DbgCmdArg<Gang>},
    {108, &DbgCmdArg<Gang>},
    {109, &DbgCmdArg<Gang>},
    {protocol::ADP_XDATA_WRITE, &XdataWrite<Gang>},
    {protocol::GANG_XDATA_WRITE_PER_TARGET, &XdataWritePerTarget},
    {protocol::GANG_XDATA_READ, &XdataOrCodeRead<Gang>},
    {protocol::GANG_CODE_READ, &XdataOrCodeRead<Gang>},
    {protocol::ADP_IO_C_LOW, &Line<Gang>},
    {protocol::ADP_IO_C_HIGH, &Line<Gang>},
    {protocol::ADP_IO_D_LOW, &Line<Gang>},
    {protocol::ADP_IO_D_HIGH, &Line<Gang>},
    {protocol::ADP_DBG_CMD_WORD, &DbgCmdWord<Gang>},
    {protocol::GANG_WAIT_LINE, &WaitLine},
    {protocol::ADP_DATA_READ, &DataRead<Gang>},
    {protocol::ADP_DATA_WRITE, &DataWrite<Gang>},
    {protocol::GANG_DATA_WRITE_PER_TARGET, &DataWritePerTarget},
    {protocol::ADP_DEBUG_ENTRY, &DebugEntry<Gang>},
    {protocol::ADP_DEBUG_ENTRY + 1, &DebugEntry<Gang>},
    {protocol::GANG_LINE_G_LOW, &Line<Gang>},
    {protocol::GANG_LINE_G_HIGH, &Line<Gang>},
    {c8::kAdpSpiSetup, &SpiSetup},
    {c8::kAdpCommand, &BootCommand},
    {c8::kAdpRamWrite, &BootRamWrite},
    {c8::kAdpRead, &BootReadAnswer},
    {c8::kAdpResetBoth, &BootResetBoth},
    {c8::kAdpMode0, &BootModeLine},
    {c8::kAdpMode1, &BootModeLine},
    {c8::kAdpStatus, &BootStatus},
    {c8::kAdpRamAddr, &BootRamAddress},
};

}  // namespace

std::span<const CommandRow> GangCommandRows() {
  return kRows;
}

CommandHandler FindGangHandler(uint8_t opcode) {
  static const std::array<CommandHandler, 256> handlers = [] {
    std::array<CommandHandler, 256> table{};
    // What the gang firmware shares with the single firmware.
    for (const auto& row : protocol::kGangOpcodeTable) table[row.code] = FindHandler(row.code);
    for (const CommandRow& row : kRows) table[row.opcode] = row.handler;
    // Only what the gang firmware serves.
    for (int code = 0; code < 256; ++code) {
      if (!protocol::FindGangOpcode(static_cast<uint8_t>(code))) table[code] = nullptr;
    }
    return table;
  }();
  return handlers[opcode];
}

}  // namespace sim
