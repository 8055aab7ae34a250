// The adapter's SPI commands: CC1010 instructions and block reads, and the
// boot-loader access to the CC85xx master (MCU 0) and slave (MCU 1). They
// reach the chips through the adapter's SPI port (sim/ports/spi_port.h); kept
// answers go into the reply of the current request.
#include <vector>

#include "protocol/cc1010.h"
#include "protocol/cc85xx.h"
#include "protocol/opcodes.h"
#include "sim/adapter/adapter.h"
#include "sim/commands/commands.h"
#include "sim/ports/spi_port.h"

namespace sim {

namespace {

namespace c1 = protocol::cc1010;
namespace c8 = protocol::cc85xx;

// Runs `work` on the adapter's port at the adapter's current time and
// answers what the chips gave back.
template <typename Work>
void OnPort(Command& c, Work work) {
  Adapter& a = c.adapter();
  SpiPort& port = a.Part<SpiPort>();
  port.Sync();
  std::vector<uint8_t> keep;
  // work gets the time at which the command starts and returns how long it takes; only then does
  // the adapter's clock move on.
  a.Spend(work(port, a.NowUs(), keep));
  // Handlers whose work ignores the vector leave it empty, so they add nothing to the reply.
  for (uint8_t b : keep) a.Answer(b);
}

void Instr(Command& c) {
  uint8_t bytes[4];
  const bool four = c.opcode() == c1::kAdpInstr;
  c.Bytes(bytes, four ? 4 : 3);
  if (c.Short()) return;
  // The table sends three opcodes here, so -1 is left for kAdpInstr, the one with four bytes.
  // Another opcode added to the table would get three bytes and -1.
  const int keep = c.opcode() == c1::kAdpRead ? 3 : c.opcode() == c1::kAdpEnable ? 2 : -1;
  OnPort(c, [&](SpiPort& p, uint64_t now, std::vector<uint8_t>& k) {
    return p.Instruction(bytes, four ? 4 : 3, keep, now, k);
  });
}

void Setup(Command& c) {
  // The declarations run left to right, so the divider is read before the mode, as the operands
  // arrive.
  const uint8_t divider = c.U8(), mode = c.U8();
  const uint16_t value = c.U16();
  if (c.Short()) return;
  // Goes straight to the port instead of through OnPort, so this handler spends no adapter time
  // and answers nothing.
  c.adapter().Part<SpiPort>().Setup(divider, mode, value);
}

void BlockRead(Command& c) {
  const uint16_t addr = c.U16();
  const uint8_t count = c.U8();
  if (c.Short()) return;
  OnPort(c, [&](SpiPort& p, uint64_t now, std::vector<uint8_t>& k) {
    return p.BlockRead(addr, count, now, k);
  });
}

// The lowest opcode bit picks the chip: even is the master (0), odd the slave (1). This works only
// while the base opcodes in the table are even.
int Mcu(const Command& c) {
  return c.opcode() & 1;
}

void BootCommand(Command& c) {
  const uint8_t id = c.U8(), length = c.U8();
  // length is one byte, so 255 parameters are the most that can arrive and they just fit.
  uint8_t params[255];
  c.Bytes(params, length);
  if (c.Short()) return;
  // Capturing the local buffer by reference is fine because OnPort runs the work before it
  // returns.
  OnPort(c, [&](SpiPort& p, uint64_t now, std::vector<uint8_t>&) {
    return p.BootCommand(Mcu(c), id, params, length, now);
  });
}

void RamWrite(Command& c) {
  const uint8_t count = c.U8();
  uint8_t bytes[255];
  c.Bytes(bytes, count);
  if (c.Short()) return;
  OnPort(c, [&](SpiPort& p, uint64_t now, std::vector<uint8_t>&) {
    return p.RamWrite(Mcu(c), bytes, count, now);
  });
}

void ReadAnswer(Command& c) {
  const uint8_t count = c.U8();
  if (c.Short()) return;
  // The work fills k, and OnPort puts those bytes into the reply; the gang firmware's handler for
  // this opcode uses the result buffer instead.
  OnPort(c, [&](SpiPort& p, uint64_t now, std::vector<uint8_t>& k) {
    return p.ReadAnswer(Mcu(c), count, now, k);
  });
}

void ResetBoth(Command&) {}

void ModeLine(Command& c) {
  const uint16_t hold = c.U16();
  if (c.Short()) return;
  // The chip bit is masked off before the comparison. Without that, kAdpMode0 + 1, the slave's
  // boot mode, would be taken for pairing.
  const int mode = (c.opcode() & ~1) == c8::kAdpMode0 ? c8::kModeBoot : c8::kModePairing;
  OnPort(c, [&](SpiPort& p, uint64_t now, std::vector<uint8_t>&) {
    return p.ModeLine(Mcu(c), mode, hold, now);
  });
}

void Status(Command& c) {
  // There are no operands, so there is no Short() test before the port is used.
  OnPort(c, [&](SpiPort& p, uint64_t now, std::vector<uint8_t>& k) {
    return p.Status(Mcu(c), now, k);
  });
}

void RamAddress(Command& c) {
  const uint16_t addr = c.U16();
  if (c.Short()) return;
  c.adapter().Part<SpiPort>().RamAddress(Mcu(c), addr);
}

// Commands for one chip take two rows, the base opcode for the master and the next one for the
// slave. kAdpResetBoth has a single row, as it selects no chip.
constexpr CommandRow kRows[] = {
    {c1::kAdpInstr, &Instr},
    {c1::kAdpRead, &Instr},
    {c1::kAdpEnable, &Instr},
    {c1::kAdpSetup, &Setup},
    {c1::kAdpBlockRead, &BlockRead},
    {c8::kAdpCommand, &BootCommand},
    {c8::kAdpCommand + 1, &BootCommand},
    {c8::kAdpRamWrite, &RamWrite},
    {c8::kAdpRamWrite + 1, &RamWrite},
    {c8::kAdpRead, &ReadAnswer},
    {c8::kAdpRead + 1, &ReadAnswer},
    {c8::kAdpResetBoth, &ResetBoth},
    {c8::kAdpMode0, &ModeLine},
    {c8::kAdpMode0 + 1, &ModeLine},
    {c8::kAdpMode1, &ModeLine},
    {c8::kAdpMode1 + 1, &ModeLine},
    {c8::kAdpStatus, &Status},
    {c8::kAdpStatus + 1, &Status},
    {c8::kAdpRamAddr, &RamAddress},
    {c8::kAdpRamAddr + 1, &RamAddress},
};

}  // namespace

std::span<const CommandRow> SpiCommandRows() {
  return kRows;
}

}  // namespace sim
