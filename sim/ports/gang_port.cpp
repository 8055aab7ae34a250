/*
 * Drives the ports of a gang adapter as one debug interface: a byte goes out to the active ports,
 * and answers come back as one byte per port. Port 1 is the adapter's own TargetPort and SpiPort;
 * the others are owned here. Transfers charge the adapter's time once, however many ports are
 * active, then sync each active port before using it. Reset, debug entry and line set-up reach
 * every port, active or not.
 */
#include "sim/ports/gang_port.h"

#include "protocol/gang_firmware.h"
#include "sim/adapter/adapter_hardware.h"
#include "sim/timing/timing.h"

namespace sim {

bool IsGangType(int type) {
  return type == 3 || (type >= 5 && type <= 8);
}

bool RunsGangFirmware(Adapter& adapter) {
  if (!IsGangType(adapter.config().type)) return false;
  AdapterHardware& hw = adapter.Part<AdapterHardware>();
  // With a boot part, the two RAM image ids decide, and an adapter still in its loader does not
  // count. Without one, the firmware id in memory decides.
  if (hw.boot) {
    return !hw.boot->inLoader() &&
           protocol::IsGangRamImage(adapter.hwVersion(), hw.boot->ramImageA().imageId,
                                    hw.boot->ramImageB().imageId);
  }
  return protocol::IsOldGangFirmwareId(hw.memory.FirmwareId());
}

GangPort::GangPort(Adapter& adapter) : adapter_(adapter) {
  // Starts at 1 because index i holds port i + 1, and port 1 lives in the adapter.
  for (int i = 1; i < kPorts; ++i) {
    own_[i] = std::make_unique<TargetPort>(adapter);
    own_[i]->number = i + 1;
    ownSpi_[i] = std::make_unique<SpiPort>(adapter, *own_[i]);
  }
}

void GangPort::PowerCycle(uint64_t) {
  activeMask_ = protocol::kGangAllLines;
  lines_.clear();
}

TargetPort& GangPort::Debug(int p) {
  // p is 1-based and must not exceed kPorts, since it indexes the array unchecked.
  return p <= 1 ? adapter_.Part<TargetPort>() : *own_[p - 1];
}

SpiPort& GangPort::Spi(int p) {
  return p <= 1 ? adapter_.Part<SpiPort>() : *ownSpi_[p - 1];
}

void GangPort::Sync() {
  for (int p = 1; p <= kPorts; ++p) {
    Debug(p).Sync();
    Spi(p).Sync();
  }
}

TargetPort& GangPort::Ready(int p) {
  TargetPort& port = Debug(p);
  port.Sync();
  return port;
}

bool GangPort::Driven(int p) {
  cc::CcChip* chip = Debug(p).chip();
  return chip && chip->Powered() && chip->InDebug();
}

void GangPort::ChargeBytes(int bytes) {
  TargetPort& first = Debug(1);
  // The remainder below a microsecond is carried over, so short bytes are not lost: two charges of
  // 1500 ns spend 1 and then 2 us. Port 1's clock sets the rate for all.
  carryNs_ +=
      static_cast<uint64_t>(bytes) * timing::DebugByteNs(adapter_.timingModel(), first.clockKhz());
  adapter_.Spend(carryNs_ / 1000);
  carryNs_ %= 1000;
}

void GangPort::ChargeUs(uint64_t us) {
  adapter_.Spend(us);
}

void GangPort::Write(uint8_t b) {
  ChargeBytes(1);
  for (int p = 1; p <= kPorts; ++p) {
    if (Active(p)) Ready(p).Send(b, false);
  }
}

PortBytes GangPort::Read() {
  ChargeBytes(1);
  PortBytes out;
  // Inactive ports keep this value in the answer.
  out.fill(0xFF);
  for (int p = 1; p <= kPorts; ++p) {
    if (!Active(p)) continue;
    TargetPort& port = Ready(p);
    const uint8_t b = port.Receive(false);
    // A line that no powered chip drives is pulled high.
    if (port.chip() && port.chip()->Powered()) out[p - 1] = b;
  }
  return out;
}

PortBytes GangPort::Instr(std::initializer_list<uint8_t> code) {
  ChargeBytes(static_cast<int>(code.size()) + 2);
  PortBytes out;
  out.fill(0xFF);
  for (int p = 1; p <= kPorts; ++p) {
    if (!Active(p)) continue;
    TargetPort& port = Ready(p);
    const uint8_t a = port.RunInstr(code, false);
    if (port.chip() && port.chip()->Powered()) out[p - 1] = a;
  }
  return out;
}

void GangPort::MovDirect(uint8_t addr, const PortBytes& data) {
  ChargeBytes(5);
  for (int p = 1; p <= kPorts; ++p) {
    if (Active(p)) Ready(p).RunInstr({0x75, addr, data[p - 1]}, false);
  }
}

void GangPort::MovxWrite(const PortBytes& data) {
  // Matches what Instr charges for the three instructions, code length plus 2 each.
  ChargeBytes(4 + 3 + 3);
  for (int p = 1; p <= kPorts; ++p) {
    if (!Active(p)) continue;
    TargetPort& port = Ready(p);
    port.RunInstr({0x74, data[p - 1]}, false);  // MOV A,#data
    port.RunInstr({0xF0}, false);               // MOVX @DPTR,A
    port.RunInstr({0xA3}, false);               // INC DPTR
  }
}

void GangPort::Answer(const PortBytes& bytes, bool reply, bool result) {
  // Turns port bytes into clock bytes: byte k collects bit 7 - k of every port, highest bit first.
  // If only port 1 holds 0x80, the first byte is GangLineBit(0) and the rest are 0.
  for (int k = 0; k < protocol::kGangClockBytes; ++k) {
    uint8_t b = 0;
    for (int t = 0; t < kPorts; ++t) {
      if ((bytes[t] >> (7 - k)) & 1) b |= protocol::GangLineBit(t);
    }
    if (reply) adapter_.Answer(b);
    if (result) adapter_.result().push_back(b);
  }
}

bool GangPort::LinesAt(int line, bool high) {
  const uint8_t bit = static_cast<uint8_t>(1u << (line & 7));
  for (int p = 1; p <= kPorts; ++p) {
    if (!Active(p)) continue;
    TargetPort& port = Ready(p);
    // A port without a powered chip in debug mode counts as high. With no active port the method
    // returns true for either level.
    const bool level = Driven(p) ? (port.Status(false) & bit) != 0 : true;
    if (level != high) return false;
  }
  return true;
}

void GangPort::SetReset(bool active) {
  for (int p = 1; p <= kPorts; ++p) Debug(p).SetReset(active);
}

void GangPort::SetLine(uint8_t opcode) {
  // Bit 0 of the opcode is the level and the other bits name the line. Every line is remembered,
  // but only the debug clock is passed on to the active ports.
  lines_[opcode & 0xFE] = opcode & 1;
  if ((opcode & 0xFE) == protocol::ADP_DEBUG_CLOCK_LOW) {
    for (int p = 1; p <= kPorts; ++p) {
      if (Active(p)) Debug(p).SetLine(opcode);
    }
  }
}

bool GangPort::LineHigh(uint8_t opcode) const {
  auto it = lines_.find(opcode & 0xFE);
  // A line not set since the map was last cleared reads as low.
  return it != lines_.end() && it->second;
}

void GangPort::DebugPort(uint8_t opcode) {
  for (int p = 1; p <= kPorts; ++p) Debug(p).DebugPort(opcode);
}

void GangPort::InitLines() {
  lines_.clear();
  for (int p = 1; p <= kPorts; ++p) Debug(p).InitLines();
}

}  // namespace sim
