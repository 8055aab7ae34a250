// The target connector of a simulated adapter: the lines the adapter
// drives (RESET_N, the debug clock, the other interface lines), the debug
// port it attaches and detaches, and the CC debug-interface chip wired to
// it, if any. Debug bytes cost the adapter's time at the interface clock.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/adapter/adapter.h"
#include "sim/bench/flash_file.h"
#include "sim/cc/chip.h"
#include "sim/ports/debug_ports.h"

namespace sim {

class TargetPort final : public AdapterPart, public DebugPorts {
 public:
  explicit TargetPort(Adapter& adapter);

  // Wires a chip to the port (replacing any); nullptr leaves it empty.
  void Attach(std::unique_ptr<cc::CcChip> chip);
  cc::CcChip* chip() { return chip_.get(); }

  // The target's supply at a time, in mV. By default the higher of the
  // target's own supply (`ownSupplyMv`) and the adapter's supply.
  std::function<int(uint64_t nowUs)> supplyMv;
  int ownSupplyMv = 0;
  bool unpowered = false;  // fault: the target's supply line is broken
  bool described = false;  // a bench-file target line set this port up
  int number = 1;          // the connector's number (a gang adapter has 1 to 6)
  // Writes the chip's flash to `path` when the bench ends, or at the
  // process's normal exit for a bench that lives until then.
  void SaveFlashTo(const std::string& path);
  // Other targets on the connector that follow the RESET line (the SPI
  // port's chips), told of every change with the adapter's time.
  std::vector<std::function<void(bool active, uint64_t nowUs)>> resetFollowers;
  // The debug interface clock in kHz.
  std::function<uint32_t()> clockKhz;

  // Brings the chip's supply and time up to the adapter's time and
  // passes its breaches on to the adapter.
  void Sync();
  void SetReset(bool active) override;
  // A line command (56, 60/61, 73, 80/81, 88/89, 128..131).
  void SetLine(uint8_t opcode) override;
  bool LineHigh(uint8_t opcode) const;
  bool resetActive() const { return resetActive_; }
  // The debug port: attach is 69 then 64, detach 65 then 68.
  void DebugPort(uint8_t opcode) override;
  bool attached() const { return attached_; }
  void InitLines() override;

  // --- the single firmware's debug interface (DebugPorts): it drives this
  // port alone, every byte charged at its byte time. The answer is port 1's
  // byte, one reply byte for one answered byte.
  void Write(uint8_t b) override;
  PortBytes Read() override;
  PortBytes Instr(std::initializer_list<uint8_t> code) override;
  void MovDirect(uint8_t addr, const PortBytes& data) override;
  void MovxWrite(const PortBytes& data) override;
  void Answer(const PortBytes& bytes, bool reply, bool result) override;

  // One byte each way over the debug interface: 8 clocks and the adapter's
  // turnaround (sim/timing/timing.h). With `timed` false the caller has charged
  // the adapter's time and brought the port up to it already (the gang
  // firmware clocks six ports in one byte time).
  void Send(uint8_t b, bool timed = true);
  uint8_t Receive(bool timed = true);
  // Runs one instruction on the halted CPU; returns the accumulator.
  uint8_t RunInstr(std::initializer_list<uint8_t> code, bool timed = true);
  // The chip's debug status, as the adapter's status poll reads it (0
  // without a powered chip).
  uint8_t Status(bool timed = true);
  // Debug bytes the port has clocked out to its line.
  uint64_t debugBytesOut() const { return debugBytesOut_; }

  // State kept between the opening and closing commands of a memory access.
  struct Saved {
    uint8_t a = 0, r0 = 0, dpl = 0, dph = 0, dplAddr = 0x82;
  } saved;

 private:
  // Spends `ns` of the adapter's time, carrying what is left below a
  // microsecond over to the next byte.
  void SpendNs(uint64_t ns);

  Adapter& adapter_;
  uint64_t carryNs_ = 0;
  uint64_t debugBytesOut_ = 0;
  std::unique_ptr<cc::CcChip> chip_;
  std::unique_ptr<FlashSaver> saver_;  // after chip_: it saves while the chip is there
  std::map<uint8_t, bool> lines_;
  bool resetActive_ = false;
  bool attached_ = false;
  bool attachPending_ = false;
};

}  // namespace sim
