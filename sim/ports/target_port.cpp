/*
 * Models the connector between the adapter and one debug chip: line states, the attach sequence
 * and byte transfers. A timed transfer first spends the adapter's time, then syncs the chip's
 * supply and clock to it, and only then moves the byte, so the chip sees it at the moment the
 * transfer ends. The DebugPorts methods are built on Send, Receive and RunInstr and use only
 * element 0 of PortBytes. Untimed calls skip both the charge and the sync, which the caller must
 * have done.
 */
#include "sim/ports/target_port.h"

#include <algorithm>
#include <initializer_list>

#include "protocol/ccdebug.h"
#include "sim/adapter/adapter_hardware.h"
#include "sim/timing/timing.h"

namespace sim {

TargetPort::TargetPort(Adapter& adapter) : adapter_(adapter) {
  // The target runs from its own supply or from the adapter's, whichever
  // is higher.
  supplyMv = [this](uint64_t nowUs) {
    return std::max(ownSupplyMv, adapter_.Part<AdapterHardware>().supply.VoltageMv(nowUs));
  };
  // A newer adapter runs the interface at the clock the host set; an older
  // one at the rate of the firmware configuration it runs.
  clockKhz = [this]() -> uint32_t {
    if (!adapter_.newer()) {
      return timing::DebugClockOlderKhz(adapter_.Part<AdapterHardware>().memory.FirmwareId());
    }
    const int set = adapter_.Part<AdapterHardware>().clock.kHz;
    // A clock that is 0 or negative counts as not set and falls back to the default.
    return set > 0 ? static_cast<uint32_t>(set) : timing::kDebugClockNewerDefaultKhz;
  };
}

void TargetPort::SaveFlashTo(const std::string& path) {
  saver_.reset();
  if (path.empty()) return;
  saver_ = std::make_unique<FlashSaver>(
      path, [this]() { return chip_ ? &chip_->Flash().main : nullptr; });
}

void TargetPort::Attach(std::unique_ptr<cc::CcChip> chip) {
  chip_ = std::move(chip);
}

// Supply is set before the chip is advanced, so it runs up to now under the present voltage.
// Breaches are cleared once recorded, or the next sync would report them again; ports above 1 put
// their number in the text.
void TargetPort::Sync() {
  if (!chip_) return;
  const uint64_t now = adapter_.NowUs();
  chip_->SetSupply(unpowered ? 0 : supplyMv(now), now);
  chip_->AdvanceTo(now);
  if (!chip_->Breaches().empty()) {
    for (const auto& b : chip_->Breaches()) {
      adapter_.Record("target-" + b.rule,
                      number > 1 ? "port " + std::to_string(number) + ": " + b.detail : b.detail);
    }
    chip_->ClearBreaches();
  }
}

void TargetPort::SetReset(bool active) {
  resetActive_ = active;
  // The sync comes before the level change, so the chip lives through the elapsed time under the
  // old reset level. The followers are told even when no debug chip is attached.
  Sync();
  if (chip_) chip_->SetReset(active, adapter_.NowUs());
  for (const auto& follower : resetFollowers) follower(active, adapter_.NowUs());
}

void TargetPort::SetLine(uint8_t opcode) {
  lines_[opcode & 0xFE] = opcode & 1;
  if ((opcode & 0xFE) == 60) {  // the debug clock
    Sync();
    if (chip_) chip_->SetDebugClock(opcode & 1, adapter_.NowUs());
  }
}

bool TargetPort::LineHigh(uint8_t opcode) const {
  auto it = lines_.find(opcode & 0xFE);
  // A line not set since InitLines reads low.
  return it != lines_.end() && it->second;
}

void TargetPort::DebugPort(uint8_t opcode) {
  switch (opcode) {
    case 69:
      attachPending_ = true;
      break;
    case 64:
      // A missing 69 is recorded, but the port attaches all the same, so the session goes on.
      if (!attachPending_) adapter_.Record("debug-port", "attach (64) without 69 before it");
      attached_ = true;
      attachPending_ = false;
      break;
    case 65:
      attached_ = false;
      break;
    case 68:
      break;
  }
}

void TargetPort::InitLines() {
  lines_.clear();
  attached_ = false;
  attachPending_ = false;
}

// Keeps the remainder so that short bytes don't lose time. Two charges of 1600 ns spend 1 us and
// carry 600, then spend 2 us and carry 200.
void TargetPort::SpendNs(uint64_t ns) {
  carryNs_ += ns;
  adapter_.Spend(carryNs_ / 1000);
  carryNs_ %= 1000;
}

void TargetPort::Send(uint8_t b, bool timed) {
  // A byte sent while detached is recorded as a breach, yet it is still counted and still reaches
  // the chip.
  if (!attached_) adapter_.Record("debug-port-detached", "debug byte with the port detached");
  ++debugBytesOut_;
  if (timed) {
    SpendNs(timing::DebugByteNs(adapter_.timingModel(), clockKhz()));
    Sync();
  }
  if (chip_) chip_->DebugWrite(b, adapter_.NowUs());
}

uint8_t TargetPort::Receive(bool timed) {
  if (timed) {
    SpendNs(timing::DebugByteNs(adapter_.timingModel(), clockKhz()));
    Sync();
  }
  return chip_ ? chip_->DebugRead(adapter_.NowUs()) : 0xFF;
}

// Sends the command byte holding the instruction length, then the instruction, then reads one byte
// back. A 3-byte instruction therefore takes five byte times when timed.
uint8_t TargetPort::RunInstr(std::initializer_list<uint8_t> code, bool timed) {
  const int n = static_cast<int>(code.size());
  Send(protocol::ccdebug::CommandByte(protocol::ccdebug::kDebugInstr, n), timed);
  for (uint8_t b : code) Send(b, timed);
  return Receive(timed);
}

void TargetPort::Write(uint8_t b) {
  Send(b);
}

PortBytes TargetPort::Read() {
  PortBytes out = Same(0xFF);
  out[0] = Receive();
  return out;
}

PortBytes TargetPort::Instr(std::initializer_list<uint8_t> code) {
  PortBytes out = Same(0xFF);
  out[0] = RunInstr(code);
  return out;
}

void TargetPort::MovDirect(uint8_t addr, const PortBytes& data) {
  RunInstr({0x75, addr, data[0]});
}

// Overwrites A and moves DPTR on by one, so the caller sets DPTR once and repeated calls fill
// successive addresses.
void TargetPort::MovxWrite(const PortBytes& data) {
  RunInstr({0x74, data[0]});  // MOV A,#data
  RunInstr({0xF0});           // MOVX @DPTR,A
  RunInstr({0xA3});           // INC DPTR
}

void TargetPort::Answer(const PortBytes& bytes, bool reply, bool result) {
  if (reply) adapter_.Answer(bytes[0]);
  if (result) adapter_.result().push_back(bytes[0]);
}

uint8_t TargetPort::Status(bool timed) {
  if (timed) {
    SpendNs(timing::WaitLinePollNs(adapter_.timingModel(), clockKhz()));
    Sync();
  }
  // The poll time is already spent by here, so polling an empty or unpowered port still moves the
  // clock and a wait on it can time out.
  if (!chip_ || !chip_->Powered() || !chip_->InDebug()) return 0;
  return chip_->Status(adapter_.NowUs());
}

}  // namespace sim
