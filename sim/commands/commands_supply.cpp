// Target supply, measurements, the auxiliary channel and the interface
// clock.
#include <string>

#include "protocol/adapter_supply.h"
#include "protocol/opcodes.h"
#include "sim/adapter/adapter.h"
#include "sim/adapter/adapter_hardware.h"
#include "sim/commands/commands.h"

namespace sim {
namespace {

// Handlers here decode a command's operands, check that the adapter may take it, and then act on
// the supply or clock state held in AdapterHardware. A command that breaks a rule is recorded
// through Breach and changes nothing, and its handler gives no answer. The table at the end binds
// opcodes to handlers; where several opcodes share one, the handler tells them apart by the opcode
// itself.
AdapterHardware& Hw(Command& c) {
  return c.adapter().Part<AdapterHardware>();
}
uint64_t Now(Command& c) {
  return c.adapter().NowUs();
}

void Breach(Command& c, const std::string& rule, const std::string& detail) {
  c.adapter().Record(rule, std::string(protocol::OpcodeName(c.opcode())) + ": " + detail);
}

// The operand layout depends on the adapter generation: three 16-bit values on newer adapters, one
// 8-bit regulator code on older ones, so the generation is tested before anything is read.
void Vcc(Command& c) {
  if (c.adapter().newer()) {
    const uint16_t mv = c.U16();
    const uint16_t a = c.U16();
    const uint16_t b = c.U16();
    if (c.Short()) return;
    if (a != protocol::kNewerSupplyFixedA || b != protocol::kNewerSupplyFixedB) {
      Breach(c, "supply", "fixed values " + std::to_string(a) + ", " + std::to_string(b));
      return;
    }
    Hw(c).supply.SetLevelMv(mv, Now(c));
    return;
  }
  const uint8_t code = c.U8();
  if (c.Short()) return;
  if (c.adapter().config().type != 6) {
    Breach(c, "supply", "no regulator on this adapter type");
    return;
  }
  Hw(c).supply.RegulatorCode(code, Now(c));
}

// The low opcode bit is the new state: 76 and 84 switch off, 77 and 85 switch on.
void Supply(Command& c) {
  const bool on = c.opcode() & 1;
  if (c.opcode() == 76 || c.opcode() == 77) {
    Hw(c).supply.Switch(on, Now(c));
  } else {
    Hw(c).supply.SwitchSecond(on);
  }
}

// Records the breach itself, so a caller only has to return on false.
bool OlderOnly(Command& c) {
  if (!c.adapter().newer()) return true;
  Breach(c, "generation", "older adapters only");
  return false;
}

bool NewerOnly(Command& c) {
  if (c.adapter().newer()) return true;
  Breach(c, "generation", "newer adapters only");
  return false;
}

// The operand is read before the generation check, and a short command returns without a
// generation breach.
void AuxByte(Command& c) {
  const uint8_t b = c.U8();
  if (c.Short() || !OlderOnly(c)) return;
  TargetSupply& supply = Hw(c).supply;
  if (!Hw(c).identity.auxChannel()) {
    c.adapter().Answer(0xFF);  // nothing on the channel
    return;
  }
  const uint64_t now = Now(c);
  c.adapter().Answer(
      supply.aux().Exchange(b, supply.MeasuredSecondMv(), supply.SensedTargetMv(now)));
}

void AuxReset(Command& c) {
  if (!OlderOnly(c)) return;
  if (c.opcode() == protocol::ADP_AUX_RESET_A) {
    Hw(c).supply.aux().ResetA();
  } else {
    Hw(c).supply.aux().ResetB();
  }
}

void Clock(Command& c) {
  const uint8_t base = c.U8();
  const uint16_t kHz = c.U16();
  const uint16_t divider = c.U16();
  if (c.Short() || !NewerOnly(c)) return;
  // The zero test must come first, as it guards the modulo and the division. The quotient is
  // truncated: 24 MHz with divider 14 gives 24000 / 14 = 1714 kHz, which is accepted.
  if (divider == 0 || divider % 2 || base * 1000 / divider != kHz) {
    Breach(c, "clock",
           std::to_string(base) + " MHz / " + std::to_string(divider) + " is not " +
               std::to_string(kHz) + " kHz");
    return;
  }
  Hw(c).clock = {base, kHz, divider};
}

// Answers two words, the target voltage before the second one.
void Measure(Command& c) {
  if (!NewerOnly(c)) return;
  c.adapter().AnswerU16(Hw(c).supply.MeasuredTargetMv(Now(c)));
  c.adapter().AnswerU16(Hw(c).supply.MeasuredSecondMv());
}

void MeasureBlock(Command& c) {
  if (!NewerOnly(c)) return;
  for (uint8_t b : Hw(c).supply.MeasurementBlock(Now(c))) c.adapter().Answer(b);
}

// Opcode 93 samples the target channel, 92 the other.
void Sample(Command& c) {
  if (!OlderOnly(c)) return;
  const bool targetChannel = c.opcode() & 1;
  c.adapter().Answer(Hw(c).supply.Sample(targetChannel, Now(c)));
}

const CommandRow kRows[] = {
    {protocol::ADP_VCC, &Vcc},
    {protocol::ADP_AUX_BYTE, &AuxByte},
    {protocol::ADP_AUX_RESET_A, &AuxReset},
    {protocol::ADP_AUX_RESET_B, &AuxReset},
    {protocol::ADP_CLOCK, &Clock},
    {76, &Supply},
    {77, &Supply},
    {84, &Supply},
    {85, &Supply},
    {protocol::ADP_MEASURE, &Measure},
    {protocol::ADP_MEASURE_BLOCK, &MeasureBlock},
    {92, &Sample},
    {93, &Sample},
};

}  // namespace

// The span refers to the static table, so it stays valid after the return.
std::span<const CommandRow> SupplyCommandRows() {
  return kRows;
}

}  // namespace sim
