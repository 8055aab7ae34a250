// The gang adapter's six target ports. Adapter types 3 and 5 to 8 have six
// target connectors; each port's debug-data line is one bit of the
// adapter's line port (protocol/gang_opcodes.h). The RESET line and the
// target supply are shared; the debug clock and data lines are per port.
//
// Port 1 is the adapter's own connector (the TargetPort and SpiPort parts),
// which the single firmware drives alone; ports 2 to 6 are reached only
// through the gang firmware. The gang firmware clocks every port of the
// active mask together: one byte time moves one byte on every active line.
// A port outside the mask never sees a clock or a data byte.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>

#include "protocol/gang_opcodes.h"
#include "sim/adapter/adapter.h"
#include "sim/ports/debug_ports.h"
#include "sim/ports/spi_port.h"
#include "sim/ports/target_port.h"

namespace sim {

// Whether the adapter runs the gang firmware: a gang type (3, 5 to 8) whose
// loaded firmware is the gang images or tables.
bool RunsGangFirmware(Adapter& adapter);
// Whether an adapter type has six target ports.
bool IsGangType(int type);

class GangPort final : public AdapterPart, public DebugPorts {
 public:
  static constexpr int kPorts = protocol::kGangTargets;

  explicit GangPort(Adapter& adapter);
  void PowerCycle(uint64_t nowUs) override;

  // Port p (1..6).
  TargetPort& Debug(int p);
  SpiPort& Spi(int p);

  // The active line mask (line bits of protocol::kGangLineBits).
  uint8_t activeMask() const { return activeMask_; }
  void SetActiveMask(uint8_t mask) { activeMask_ = mask & protocol::kGangAllLines; }
  bool Active(int p) const { return (activeMask_ & protocol::GangLineBit(p - 1)) != 0; }

  // Brings every port's chip up to the adapter's time.
  void Sync();

  // --- the debug interface (DebugPorts), one byte time for all active
  // ports. Lines outside the active mask and lines no powered chip drives
  // read 1.
  void Write(uint8_t b) override;
  PortBytes Read() override;
  PortBytes Instr(std::initializer_list<uint8_t> code) override;
  void MovDirect(uint8_t addr, const PortBytes& data) override;
  void MovxWrite(const PortBytes& data) override;
  // Bit-parallel: every answered byte is eight reply bytes, most
  // significant bit first, reply byte k holding bit 7-k of every port on
  // that port's line bit.
  void Answer(const PortBytes& bytes, bool reply, bool result) override;
  // The level of `line` in every active port's debug status (a port whose
  // line no chip drives reads 1); true when all are at `high`.
  bool LinesAt(int line, bool high);
  // Spends one byte time for all ports.
  void ChargeBytes(int bytes);
  // Spends `us` of the adapter's time (a poll of the line wait).
  void ChargeUs(uint64_t us);

  // A line command shared by the ports (reset, debug port, the other lines);
  // the debug clock moves on the active ports only.
  void SetReset(bool active) override;
  void SetLine(uint8_t opcode) override;
  void DebugPort(uint8_t opcode) override;
  void InitLines() override;
  bool LineHigh(uint8_t opcode) const;

  // Whether a powered chip drives port p's data line in debug mode.
  bool Driven(int p);

  // Boot-loader commands the gang firmware has passed to port p's boot
  // channel (the debug bytes are counted by the port: debugBytesOut()).
  uint64_t bootCommandsOut(int p) const { return bootCommands_[p - 1]; }
  void CountBootCommand(int p) { ++bootCommands_[p - 1]; }

 private:
  // Port p brought up to the adapter's time, after the operation's time
  // was charged: the chips are halted while the adapter clocks their
  // instructions, so one sync an operation serves all its bytes.
  TargetPort& Ready(int p);

  Adapter& adapter_;
  std::array<std::unique_ptr<TargetPort>, kPorts> own_{};  // ports 2..6 (index 1..5)
  std::array<std::unique_ptr<SpiPort>, kPorts> ownSpi_{};
  uint8_t activeMask_ = protocol::kGangAllLines;
  std::array<uint64_t, kPorts> bootCommands_{};
  uint64_t carryNs_ = 0;
  std::map<uint8_t, bool> lines_;
};

}  // namespace sim
